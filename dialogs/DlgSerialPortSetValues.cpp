/*
 * Holds the fixed option lists of the serial dialog and converts both ways between the stored
 * serial settings and option texts. The dialog picks entries with the Text functions and
 * FindOptionEntry, and StoreSerialSettings parses the chosen texts back into the global settings.
 */
#include "dialogs/DlgSerialPortSetValues.h"

#include "dialogs/SerialPortChoice.h"
#include "model/SerialSettings.h"
#include "model/TextHelpers.h"
#include "platform/Win32Number.h"

#include <algorithm>

const std::vector<std::string> g_BaudRateList = {"115200", "57600", "56000", "38400", "19200", "14400", "9600",
                                                 "4800",   "2400",  "1200",  "600",   "300",   "110"};
const std::vector<std::string> g_DataBitsList = {"6", "7", "8"};
const std::vector<std::string> g_ParityList = {"None", "Even", "Odd"};
const std::vector<std::string> g_StopBitsList = {"1", "1.5", "2"};

std::string BaudRateOptionText(int baudRate)
{
    return std::to_string(baudRate);
}

std::string DataBitsOptionText(int dataBits)
{
    return std::to_string(dataBits);
}

std::string ParityOptionText(int parityCode)
{
    switch (parityCode) {
    case 1: return "Odd";
    case 2: return "Even";
    default: return "None";
    }
}

std::string StopBitsOptionText(int stopBitsCode)
{
    return stopBitsCode == 1 ? "2" : "1";
}

// FindOptionEntry(g_DataBitsList, "8") returns 2; "9" returns -1.
int FindOptionEntry(const std::vector<std::string>& entries, const std::string& text)
{
    const auto found = std::find(entries.begin(), entries.end(), text);
    return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

SerialSettingField StoreSerialSettings(const SerialSettingChoice& choice)
{
    // A port without a selection, or whose name gives ExtractComNumber no number, is refused
    // before anything is stored.
    const std::string number = choice.port ? ExtractComNumber(*choice.port) : std::string();
    if (number.empty()) {
        return SerialSettingField::Port;
    }
    // Each setting is stored as soon as its box is checked, which is why an earlier box stays
    // stored when a later one is refused.
    g_SerialPortNumber = AtoI32(number.c_str());
    if (!choice.baudRate) {
        return SerialSettingField::BaudRate;
    }
    g_SerialBaudRate = AtoI32(choice.baudRate->c_str());
    if (!choice.dataBits) {
        return SerialSettingField::DataBits;
    }
    g_SerialDataBits = AtoI32(choice.dataBits->c_str());
    if (!choice.parity) {
        return SerialSettingField::Parity;
    }
    // Parity and stop bits go through name parsers because their entries, such as "None" or "1.5",
    // are not plain numbers.
    g_SerialParity = ParseParityName(*choice.parity);
    if (!choice.stopBits) {
        return SerialSettingField::StopBits;
    }
    g_SerialStopBits = ParseStopBitsName(*choice.stopBits);
    return SerialSettingField::None;
}

// Flow control is reset here although the dialog has no box for it; g_SerialPortNumber is left as
// it is.
void SetDefaultSerialSettings()
{
    g_SerialBaudRate = 38400;
    g_SerialDataBits = 8;
    g_SerialParity = 0;
    g_SerialStopBits = 0;
    g_SerialFlowControl = 0;
}
