/*
 * Defines the name tables. A name's position is the value stored in the model, so reordering
 * entries changes the meaning of stored indices.
 */
#include "model/PLCNames.h"

const std::array<std::string_view, 4> g_DataFormatNames{"OCT", "DEC", "HEX", "DEC_SIGN"};
const std::array<std::string_view, 3> g_PortTypeNames{"RS232", "RS422", "RS485"};
const std::array<std::string_view, 3> g_ParityNames{"NONE", "ODD", "EVEN"};
const std::array<std::string_view, 2> g_StopBitsNames{"1", "2"};
const std::array<std::string_view, 2> g_DataBitsNames{"7", "8"};
const std::array<std::string_view, 4> g_AccessModeNames{"OM_READ", "OM_WRITE", "OM_READWRITE", "OM_ALL"};
