#pragma once
#include <optional>
#include <string>
#include <vector>

// The entries of the serial-port dialog's option boxes, in the order shown.
extern const std::vector<std::string> g_BaudRateList;
extern const std::vector<std::string> g_DataBitsList;
extern const std::vector<std::string> g_ParityList;
extern const std::vector<std::string> g_StopBitsList;

// The option texts that stand for the current settings.
std::string BaudRateOptionText(int baudRate);
std::string DataBitsOptionText(int dataBits);
std::string ParityOptionText(int parityCode);      // "None" 0, "Odd" 1, "Even" 2, else "None"
std::string StopBitsOptionText(int stopBitsCode);  // "1" 0, "2" 1, else "1"

// Index of the first entry equal to `text`, -1 when there is none.
int FindOptionEntry(const std::vector<std::string>& entries, const std::string& text);

// The entries chosen in the dialog's five boxes; no value where a box has no selection.
struct SerialSettingChoice {
    std::optional<std::string> port;  // the port's friendly name
    std::optional<std::string> baudRate;
    std::optional<std::string> dataBits;
    std::optional<std::string> parity;
    std::optional<std::string> stopBits;
};

enum class SerialSettingField { None, Port, BaudRate, DataBits, Parity, StopBits };

// Stores the choice into the serial settings box by box, in the order above, and stops at
// the first box without a usable value (a port needs a COM number in its name), which it
// returns; the values stored before it stay stored. None when everything was stored.
SerialSettingField StoreSerialSettings(const SerialSettingChoice& choice);

// The settings of the "默认" button: 38400 baud, 8 data bits, no parity, one stop bit, no
// flow control; the port stays.
void SetDefaultSerialSettings();
