/*
 * Runs ScanProgramFolder on a thread started by the constructor and publishes the result under the
 * mutex with a done flag. Lookups block on the condition variable until that flag is set.
 */
#include "launcher/ProgramScan.h"

ProgramScan::ProgramScan(const std::string& folder)
    : m_thread(&ProgramScan::ScanThreadProc, this, folder)
{
}

ProgramScan::~ProgramScan()
{
    // Joining keeps the thread from outliving the members it writes.
    m_thread.join();
}

void ProgramScan::ScanThreadProc(const std::string& folder)
{
    DigestMap found = ScanProgramFolder(folder);
    {
        // Map and flag change together under the lock, so a waiter that sees the flag also sees
        // the whole map.
        std::lock_guard lock(m_mutexScan);
        m_mapDigestToPath = std::move(found);
        m_bScanDone = true;
    }
    m_scanEnded.notify_all();
}

bool ProgramScan::FindProgramByDigest(const std::string& digest, std::string& path)
{
    std::unique_lock lock(m_mutexScan);
    m_scanEnded.wait(lock, [this] { return m_bScanDone; });
    const auto it = m_mapDigestToPath.find(digest);
    if (it == m_mapDigestToPath.end()) {
        return false;
    }
    path = it->second;
    return true;
}
