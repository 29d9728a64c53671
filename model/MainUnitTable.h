#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

// One entry of the main unit's device table: model code, channel count and a third word.
struct MainUnitEntry {
    uint16_t modelCode = 0;
    uint16_t channels = 0;
    uint16_t word = 0;

    // An entry of fewer than 2 channels lists no device a scan builds.
    bool IsEmpty() const { return channels < 2; }
};

// The main unit's device table as last read from the bus, and the mapping every part of the
// program shares: device number n sits at table place n - 1, its entry at registers
// 3(n - 1) + 1 .. 3(n - 1) + 3 of station 1, its own registers from (n AND 0xF) << 8, and its
// block of a bulk reply at 48 (n - 1). The serial worker writes it, the user interface and
// the logging worker read it, so it is guarded.
class CMainUnitTable {
public:
    static constexpr int kMaxDevices = 15;  // block 0 is the table itself: a 16th would share one
    static constexpr size_t kBlockSize = 48;
    static constexpr uint16_t kCountRegister = 0;
    static constexpr uint16_t kEntryWords = 3;

    // Whether a count read from register 0 (an unsigned value) names a table of 0 to 15 devices.
    static constexpr bool IsServableCount(int count) { return count >= 0 && count <= kMaxDevices; }
    static constexpr int PlaceOf(int deviceNumber) { return deviceNumber - 1; }
    static constexpr uint16_t EntryRegister(int place) { return static_cast<uint16_t>(kEntryWords * place + 1); }
    static constexpr uint16_t RegisterBaseOf(int deviceNumber)
    {
        return static_cast<uint16_t>((deviceNumber & 0xF) << 8);
    }
    static constexpr size_t BlockOffsetOf(int deviceNumber)
    {
        return kBlockSize * static_cast<size_t>(PlaceOf(deviceNumber));
    }

    CMainUnitTable() = default;
    CMainUnitTable(const CMainUnitTable&) = delete;
    CMainUnitTable& operator=(const CMainUnitTable&) = delete;

    // The whole table as read; it is known and current from now on.
    void Set(std::vector<MainUnitEntry> entries);
    // The table is unknown (a new or opened project): the next connect reads it.
    void Forget();
    // The table may have changed (a bulk reply did not come as its size foretold): the next
    // cycle reads it again. Its entries stay in use until then.
    void MarkStale();

    bool IsKnown() const;
    // Known and not marked stale.
    bool IsCurrent() const;
    // Entries read; -1 while unknown.
    int Size() const;
    std::vector<MainUnitEntry> Entries() const;
    // How many of a device's `projectChannels` the main unit serves: 0 when its entry is empty
    // or past the table, at most the entry's count, all of them while the table is unknown.
    uint32_t ServedChannels(int deviceNumber, uint32_t projectChannels) const;

private:
    std::optional<MainUnitEntry> EntryLocked(int deviceNumber) const;

    mutable std::mutex m_mutex;
    std::optional<std::vector<MainUnitEntry>> m_entries;
    bool m_bStale = false;
};
