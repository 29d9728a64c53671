#pragma once
#include <chrono>
#include <cstddef>
#include <string>

// Rows of the logging writer that wait only in memory: how many, for how long, and why.
struct RowsWaiting {
    size_t rows = 0;
    std::chrono::steady_clock::duration waited{};
    std::string reason;  // in Chinese; empty when the cause is not known
};

// What the status bar and a box say about rows waiting only in memory: the status bar from
// kStatusAfter on, and once they are written; one box once they waited kBoxAfter.
class CRowsWaitingNotice {
public:
    static constexpr std::chrono::seconds kStatusAfter{10};
    static constexpr std::chrono::seconds kBoxAfter{60};

    struct Told {
        std::string status;  // the status bar's new text; empty: leave it as it is
        std::string box;     // a box to show; empty: none
    };
    Told Update(const RowsWaiting& now);

private:
    bool m_statusShown = false;
    bool m_boxShown = false;
};
