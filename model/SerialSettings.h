#pragma once

// The settings the COM port is opened with, process-wide. Written by the serial-port
// dialog, the start-up port choice, the project reader and the device profile reader.
extern int g_SerialPortNumber;   // COM number; -1 = no port chosen
extern int g_SerialBaudRate;     // 38400 at start
extern int g_SerialDataBits;     // 8
extern int g_SerialParity;       // 0 none, 1 odd, 2 even
extern int g_SerialStopBits;     // 0 one stop bit, 1 two stop bits
extern int g_SerialFlowControl;  // stored, not applied to the port
