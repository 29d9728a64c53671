#pragma once
#include "HistoryDbFixture.h"
#include "history/HistoryWriter.h"

#include <mutex>
#include <string>
#include <vector>

// The history database open, with what the store tells (HistoryNotices.h) collected and the
// logging pool stopped after each test.
class LoggingStoreFixture : public HistoryDbFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<std::string> Notices();
    // Keys (second, device, channel) that `history` holds more than once.
    std::string RowsTwice();
    // Commits `seconds` seconds of two devices from `from` on, one group each.
    static void CommitSeconds(CHistoryWriter& writer, int64_t from, int seconds);

private:
    std::mutex m_noticeLock;
    std::vector<std::string> m_notices;
};
