#pragma once
#include "PtyPair.h"

#include <atomic>
#include <cstdint>
#include <thread>

#include <modbus/modbus.h>

// libmodbus's RTU slave on the master side of a pseudo-terminal, as an independent peer
// for our master: it serves 1024 holding registers at one station until destroyed.
class LibmodbusSlave {
public:
    explicit LibmodbusSlave(uint8_t station);
    ~LibmodbusSlave();
    LibmodbusSlave(const LibmodbusSlave&) = delete;
    LibmodbusSlave& operator=(const LibmodbusSlave&) = delete;

    const std::string& PortPath() const { return m_pty.SlavePath(); }
    // The slave's registers; set them before a request, read them after one.
    uint16_t* Registers() { return m_mapping->tab_registers; }

private:
    void Serve();

    PtyPair m_pty;
    modbus_t* m_context = nullptr;
    modbus_mapping_t* m_mapping = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
