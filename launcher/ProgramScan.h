#pragma once
#include "launcher/ProgramFolder.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// The scan of the launcher's folder, run on a thread of its own from construction. Lookups
// wait until the scan has ended; destruction waits for it too (the thread is never abandoned).
class ProgramScan {
public:
    explicit ProgramScan(const std::string& folder);
    ~ProgramScan();
    ProgramScan(const ProgramScan&) = delete;
    ProgramScan& operator=(const ProgramScan&) = delete;

    // Waits for the scan, then gives the path of the file with `digest`.
    bool FindProgramByDigest(const std::string& digest, std::string& path);

private:
    void ScanThreadProc(const std::string& folder);

    std::mutex m_mutexScan;
    std::condition_variable m_scanEnded;
    bool m_bScanDone = false;
    DigestMap m_mapDigestToPath;
    std::thread m_thread;  // declared last: it starts once the members above exist
};
