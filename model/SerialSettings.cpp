#include "model/SerialSettings.h"

int g_SerialPortNumber = -1;
int g_SerialBaudRate = 38400;
int g_SerialDataBits = 8;
int g_SerialParity = 0;
int g_SerialStopBits = 0;
int g_SerialFlowControl = 0;
