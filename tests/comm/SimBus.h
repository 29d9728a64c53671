#pragma once
#include "comm/CommResult.h"

#include <string>
#include <sys/types.h>
#include <vector>

// A simulated bus for tests: starts the qm6sim program on a pseudo-terminal, maps that
// pseudo-terminal as COM `comNumber` for this process (TERVANA_COM_MAP) and talks to the
// simulator's control input. Errors throw std::runtime_error, which fails the test.
//
//     SimBus bus({"--devices", "2", "--channels", "4,1", "--model", "0x1234,0x0100",
//                 "--words", "7,0", "--frozen"});
//     ASSERT_EQ(bus.OpenPort(), COMM_OK);        // g_pComPort now talks to the simulator
//     bus.Expect("fault crc");                    // the next reply has a bad CRC
//     ... ModbusReadRegisters(...) ...
//     bus.ClosePort();                            // also done by the destructor
//
// For code that opens the port itself, SelectPort() only sets the serial settings.
// `qm6sim --help` (tools/qm6sim/SimOptions.cpp) lists the options and control commands;
// tools/qm6sim/SimRegisters.h gives the register layout.
class SimBus {
public:
    static constexpr int kDefaultComNumber = 9;

    explicit SimBus(const std::vector<std::string>& options = {}, int comNumber = kDefaultComNumber);
    ~SimBus();
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    const std::string& PtyPath() const { return m_ptyPath; }
    int ComNumber() const { return m_comNumber; }

    // Sends one control command and returns the simulator's answer line.
    std::string Command(const std::string& line);
    // Sends a command that must be answered "ok..."; throws otherwise.
    void Expect(const std::string& line);
    // Requests the simulator has received so far, and the last one as "01 03 00 ...".
    int RequestCount();
    std::string LastRequest();

    // Points the serial settings at this bus: COM number and `baudRate`, 8N1. Code that
    // opens the port itself (a command's Execute) then reaches the simulator.
    void SelectPort(int baudRate = 38400);
    // SelectPort, then opens g_pComPort; returns OpenSharedComPort's result.
    COMM_RESULT OpenPort(int baudRate = 38400);
    // Closes g_pComPort when it is open.
    void ClosePort();

private:
    std::string ReadLine();

    pid_t m_pid = -1;
    int m_toSim = -1;
    int m_fromSim = -1;
    std::string m_pending;
    std::string m_ptyPath;
    int m_comNumber;
};

// Sets COM `number` to `path` in TERVANA_COM_MAP, keeping the other entries.
void MapComPort(int number, const std::string& path);

// The path of a program built into the runtime folder, e.g. qm6sim.
std::string RuntimeProgram(const std::string& name);
