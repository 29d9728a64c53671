#pragma once
#include <cstdint>
#include <string>

// Result of a bus transaction, a device operation or a command. The user sees string
// 34664 + code formatted with the COM number.
enum COMM_RESULT : int {
    COMM_PORT_BUSY = 0,      // no exchange took place: no port record, or the port is not open
    COMM_OK = 1,
    COMM_TIMEOUT = 2,        // no reply of the expected length within the time-out
    COMM_PORT_NOT_OPEN = 3,  // the port record holds no open handle
    COMM_CRC_ERROR = 4,      // reply of the expected length with a wrong CRC
    COMM_SAME_FIRMWARE = 5,  // defined, never returned
    COMM_WRITE_ERROR = 6,    // the request was not written completely
    COMM_READ_ERROR = 7,     // bulk reply with a wrong function byte; any failed device read
    COMM_UNKNOWN_ERROR = 8,  // defined, never returned
};

// A user action's request that failed for good: its station and register, what happened, and
// the Modbus exception code when the instrument refused it (0: none).
struct CommFailure {
    uint8_t station = 0;
    uint16_t address = 0;
    COMM_RESULT result = COMM_OK;
    uint8_t exceptionCode = 0;
};

constexpr unsigned kCommResultFirstStringId = 34664;

// The string-table id of a result's text (34664 + code).
unsigned CommResultStringId(int code);

// The text of a result ("(COM%d)通讯错误, 通讯超时") formatted with the COM number; a code
// outside 0..8 reads as COMM_UNKNOWN_ERROR.
std::string FormatCommResult(int code, int comNumber);

// The same, followed by what a Modbus exception reply said ("非法数据地址") when the
// instruments refused the request with one (`exceptionCode` not 0).
std::string FormatCommResult(int code, int comNumber, uint8_t exceptionCode);

// The same for a user action, followed by the request that failed for good, when one did:
// "(站号 3, 寄存器 0105H: 通讯超时)".
std::string FormatCommResult(int code, int comNumber, const CommFailure& failure);
