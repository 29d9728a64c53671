#pragma once
#include "HistoryDbFixture.h"
#include "history/HistoryWriter.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Runs `prepare` and then `work` in a child process that is killed (SIGKILL) at the `step`-th
// step `work` reaches (history/StepProbe.h; never when 0); true when it was killed there or,
// with 0, ended on its own.
bool RunKilledAtStep(int step, const std::function<void()>& work, const std::function<void()>& prepare);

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
