#include "LibmodbusSlave.h"

#include <stdexcept>

namespace {

constexpr uint32_t kPollMicroseconds = 50000;

}  // namespace

LibmodbusSlave::LibmodbusSlave(uint8_t station)
{
    m_context = modbus_new_rtu(m_pty.SlavePath().c_str(), 38400, 'N', 8, 1);
    m_mapping = modbus_mapping_new(0, 0, 1024, 0);
    if (!m_context || !m_mapping) {
        throw std::runtime_error("cannot set up the libmodbus slave");
    }
    modbus_set_slave(m_context, station);
    // The pseudo-terminal's master has no path to open, so it is handed over as it is.
    modbus_set_socket(m_context, m_pty.MasterFd());
    modbus_set_indication_timeout(m_context, 0, kPollMicroseconds);
    m_thread = std::thread(&LibmodbusSlave::Serve, this);
}

LibmodbusSlave::~LibmodbusSlave()
{
    m_stop = true;
    m_thread.join();
    modbus_mapping_free(m_mapping);
    modbus_free(m_context);  // the descriptor belongs to the pseudo-terminal
}

void LibmodbusSlave::Serve()
{
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!m_stop) {
        const int length = modbus_receive(m_context, query);
        if (length > 0) {
            modbus_reply(m_context, query, length, m_mapping);
        }
    }
}
