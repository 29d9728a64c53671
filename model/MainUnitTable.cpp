/*
 * Holds the main unit's device table behind one mutex, in three states: unknown (no entries),
 * current, and stale (entries kept until read again). Every public method takes the lock.
 * EntryLocked relies on its caller already holding it.
 */
#include "model/MainUnitTable.h"

#include <algorithm>

void CMainUnitTable::Set(std::vector<MainUnitEntry> entries)
{
    std::lock_guard lock(m_mutex);
    m_entries = std::move(entries);
    // A new table also clears any stale mark.
    m_bStale = false;
}

void CMainUnitTable::Forget()
{
    std::lock_guard lock(m_mutex);
    m_entries.reset();
    // Forgetting clears the stale mark too, so IsCurrent stays false only because the table is
    // unknown.
    m_bStale = false;
}

void CMainUnitTable::MarkStale()
{
    std::lock_guard lock(m_mutex);
    m_bStale = true;
}

bool CMainUnitTable::IsKnown() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.has_value();
}

bool CMainUnitTable::IsCurrent() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.has_value() && !m_bStale;
}

int CMainUnitTable::Size() const
{
    std::lock_guard lock(m_mutex);
    // -1 separates an unknown table from a known empty one.
    return m_entries ? static_cast<int>(m_entries->size()) : -1;
}

std::vector<MainUnitEntry> CMainUnitTable::Entries() const
{
    std::lock_guard lock(m_mutex);
    // An unknown table returns an empty list, just like a known empty one; IsKnown tells them
    // apart.
    return m_entries.value_or(std::vector<MainUnitEntry>{});
}

// This does not lock: the mutex is not recursive, so it is called only from methods that already
// hold it.
std::optional<MainUnitEntry> CMainUnitTable::EntryLocked(int deviceNumber) const
{
    const int place = PlaceOf(deviceNumber);
    // Device number 0 maps to place -1 and gives no entry.
    if (!m_entries || place < 0 || place >= static_cast<int>(m_entries->size())) {
        return std::nullopt;
    }
    return (*m_entries)[static_cast<size_t>(place)];
}

uint32_t CMainUnitTable::ServedChannels(int deviceNumber, uint32_t projectChannels) const
{
    std::lock_guard lock(m_mutex);
    if (!m_entries) {
        return projectChannels;
    }
    const std::optional<MainUnitEntry> entry = EntryLocked(deviceNumber);
    // With 8 project channels, an entry of 4 serves 4, and an entry of 1 serves 0.
    if (!entry || entry->IsEmpty()) {
        return 0;
    }
    return std::min<uint32_t>(projectChannels, entry->channels);
}
