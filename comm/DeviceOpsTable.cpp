/*
 * Reads the main unit's device table over Modbus and keeps it in the project. ReadMainUnitTable
 * reads the count register, checks the count, then reads all entries in one request and takes
 * three words from each. ConnectMainUnitTable stores them and fills the optional report.
 * CheckMainUnitTable rereads the stored table's span and compares it with the table.
 */
#include "comm/DeviceOps.h"

#include "comm/DeviceOpsPort.h"
#include "comm/SerialCommandPool.h"
#include "comm/TableDifferences.h"
#include "model/Device.h"
#include "model/Project.h"

#include <array>

COMM_RESULT ReadMainUnitTable(std::vector<MainUnitEntry>& entries, TableReport* report)
{
    // Cleared first, so every failure below leaves the caller an empty list.
    entries.clear();
    uint16_t countWord = 0;
    const COMM_RESULT countRead =
        ReadRegistersIfUsable(kMainUnitStation, CMainUnitTable::kCountRegister, 1, &countWord, COMM_READ_ERROR);
    if (countRead != COMM_OK) {
        return countRead;
    }
    const int count = countWord;
    // A count refused here goes into the report and never sizes the entry read below.
    if (!CMainUnitTable::IsServableCount(count)) {
        if (report != nullptr) {
            report->refusedCount = count;
        }
        return COMM_READ_ERROR;
    }
    if (count == 0) {
        return COMM_OK;
    }
    std::array<uint16_t, CMainUnitTable::kEntryWords * CMainUnitTable::kMaxDevices> words{};
    // For example, 4 devices read 4 * kEntryWords words starting at the first entry register.
    const auto wordCount = static_cast<uint16_t>(CMainUnitTable::kEntryWords * count);
    const COMM_RESULT entriesRead = ReadRegistersIfUsable(kMainUnitStation, CMainUnitTable::EntryRegister(0), wordCount,
                                                          words.data(), COMM_READ_ERROR);
    if (entriesRead != COMM_OK) {
        return entriesRead;
    }
    for (int place = 0; place < count; ++place) {
        const uint16_t* entry = words.data() + CMainUnitTable::kEntryWords * place;
        entries.push_back({entry[0], entry[1], entry[2]});
    }
    return COMM_OK;
}

COMM_RESULT ConnectMainUnitTable(TableReport* report)
{
    std::vector<MainUnitEntry> entries;
    const COMM_RESULT result = ReadMainUnitTable(entries, report);
    if (result != COMM_OK) {
        return result;
    }
    const auto devices = g_Project.Devices();
    if (report != nullptr) {
        report->read = true;
        // The differences are computed before entries is moved into the table below, after which
        // it no longer holds them.
        report->differences = TableDifferences(entries, devices);
    }
    g_Project.m_table.Set(std::move(entries));
    for (const auto& device : devices) {
        // Only devices with no served channel are set offline; the others keep their flag as it
        // was.
        if (g_Project.ServedChannelsOf(*device) == 0) {
            device->m_bOnline = false;
        }
    }
    return COMM_OK;
}

COMM_RESULT CheckMainUnitTable(bool& unchanged)
{
    // Set false first, so a failed read never reports the table as unchanged.
    unchanged = false;
    const std::vector<MainUnitEntry> held = g_Project.m_table.Entries();
    std::array<uint16_t, 1 + CMainUnitTable::kEntryWords * CMainUnitTable::kMaxDevices> words{};
    const auto wordCount = static_cast<uint16_t>(1 + CMainUnitTable::kEntryWords * held.size());
    const COMM_RESULT result = ReadRegistersIfUsable(kMainUnitStation, CMainUnitTable::kCountRegister, wordCount,
                                                     words.data(), COMM_READ_ERROR);
    if (result != COMM_OK) {
        return result;
    }
    // A count that differs from the held size ends the comparison at once; held entry `place` sits
    // at word 1 + kEntryWords * place, after the count.
    unchanged = words[0] == held.size();
    for (size_t place = 0; unchanged && place < held.size(); ++place) {
        const uint16_t* entry = words.data() + 1 + CMainUnitTable::kEntryWords * place;
        unchanged = entry[0] == held[place].modelCode && entry[1] == held[place].channels && entry[2] == held[place].word;
    }
    return COMM_OK;
}
