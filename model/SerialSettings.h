#pragma once
#include <atomic>

// The settings the COM port is opened with, process-wide. Written by the serial-port
// dialog, the start-up port choice, the project reader and the device profile reader on the
// UI thread, and by the profile reader on the serial worker during a scan; read when a port opens.
extern std::atomic<int> g_SerialPortNumber;   // COM number; -1 = no port chosen
extern std::atomic<int> g_SerialBaudRate;     // 38400 at start
extern std::atomic<int> g_SerialDataBits;     // 8
extern std::atomic<int> g_SerialParity;       // 0 none, 1 odd, 2 even
extern std::atomic<int> g_SerialStopBits;     // 0 one stop bit, 1 two stop bits
extern std::atomic<int> g_SerialFlowControl;  // stored, not applied to the port
