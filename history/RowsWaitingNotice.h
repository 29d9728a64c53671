#pragma once
#include <chrono>
#include <cstddef>
#include <string>

// Rows of the logging writer that wait only in memory: how many, for how long, and why.
struct RowsWaiting {
    size_t rows = 0;
    std::chrono::steady_clock::duration waited{};
    std::string reason;  // in Chinese; empty when the cause is not known
    bool busy = true;    // a reader or another program holds the file (a passing lock), not a failure
};

// What the status bar and a box say about rows waiting only in memory: the status bar from
// kStatusAfter on (at once when a failure, not a lock, keeps them out: its box said so), and
// once they are written; one box once they waited kBoxAfter.
class CRowsWaitingNotice {
public:
    static constexpr std::chrono::seconds kStatusAfter{10};
    static constexpr std::chrono::seconds kBoxAfter{60};
    // How long the status bar keeps saying that the rows were written.
    static constexpr std::chrono::seconds kWrittenShownFor{10};

    struct Told {
        std::string status;    // the status bar's new text; empty: leave it as it is
        bool written = false;  // the status says the rows were written
        std::string box;       // a box to show; empty: none
    };
    Told Update(const RowsWaiting& now);

private:
    bool m_statusShown = false;
    bool m_boxShown = false;
};
