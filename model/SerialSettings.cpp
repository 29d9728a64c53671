/*
 * Start-up values of the port settings; port -1 means none chosen.
 */
#include "model/SerialSettings.h"

std::atomic<int> g_SerialPortNumber{-1};
std::atomic<int> g_SerialBaudRate{38400};
std::atomic<int> g_SerialDataBits{8};
std::atomic<int> g_SerialParity{0};
std::atomic<int> g_SerialStopBits{0};
std::atomic<int> g_SerialFlowControl{0};
