// A second program in the folder of a program that logs (bench/shell/second_program_run.sh):
//     bench_shell_SecondProgramReader FOLDER read SECONDS_BEFORE SECONDS_AFTER
// opens FOLDER's history database as a second program does and watches the owner's newest
// committed second (the largest stime of its file of recent rows and of the database) every
// 100 ms. It watches SECONDS_BEFORE seconds without reading, then reads as the history dialog
// does, again and again: the device list, then device 1's eight channels over every logged
// second; it goes on until the owner has ended and SECONDS_AFTER more seconds passed. Prints
// each read's time and the lag (now less the newest committed second) at most while idle and
// while reading.
//     bench_shell_SecondProgramReader FOLDER count FROM
// opens the database as its owner (the next start: what waits beside it is folded in) and prints
// the seconds from FROM on that hold rows, the rows, and the rows held twice.
#include "history/HistoryDb.h"
#include "history/HistoryDbAccess.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryQueries.h"
#include "history/RecentRows.h"
#include "history/SqliteDb.h"
#include "model/ChartSettings.h"
#include "platform/ModuleDir.h"

#include <sqlite3.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The newest second the owner committed, with the moment it was so: its file of recent rows is
// read first and the moment taken right after; the database (slower to read, its rows older but
// after a fold) is read afterwards, so the time its reads take never counts as lag.
struct Newest {
    int64_t second = 0;
    double at = 0;
};

double Now()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Newest NewestCommittedSecond()
{
    Newest newest;
    auto largest = [&](const std::string& path, const std::string& sql) {
        try {
            CSqliteDb db;
            db.Open(path, SQLITE_OPEN_READONLY);
            db.SetBusyTimeout(5000);
            newest.second = std::max(newest.second, db.ExecScalar(sql));
        } catch (const std::exception&) {
        }
    };
    largest(OwnersRecentRowsPath(), "SELECT IFNULL(MAX(stime), 0) FROM history;");
    newest.at = Now();
    for (int device = 1; device <= 15; ++device) {
        largest(GetDatabasePath(), "SELECT IFNULL(MAX(stime), 0) FROM history WHERE deviceid = " +
                                       std::to_string(device) + " AND channelid = 1;");
    }
    return newest;
}

// True while a program holds the database's owner lock.
bool OwnerRuns()
{
    const int fd = open((GetDatabasePath() + "-owner").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

int Read(int secondsBefore, int secondsAfter)
{
    std::string error;
    bool inUse = false;
    if (!OpenHistoryDb(&error, &inUse) || !inUse) {
        std::printf("failed: not a second program (%s)\n", error.c_str());
        return 1;
    }
    std::atomic<bool> reading{false};
    std::atomic<bool> done{false};
    std::atomic<double> idleLag{0};
    std::atomic<double> readingLag{0};
    const int64_t started = std::time(nullptr);
    std::thread watch([&] {
        while (!done) {
            const Newest newest = NewestCommittedSecond();
            const double lag = newest.at - static_cast<double>(newest.second);
            std::atomic<double>& worst = reading ? readingLag : idleLag;
            // From the owner's first second of this run on, while it runs.
            if (newest.second >= started && OwnerRuns() && lag > worst) {
                worst = lag;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(secondsBefore));
    reading = true;
    std::optional<Clock::time_point> ownerEnded;
    int reads = 0;
    while (!ownerEnded || Since(*ownerEnded) < secondsAfter) {
        const Clock::time_point listStart = Clock::now();
        std::vector<int> devices;
        const bool listed = ListHistoryDevices(devices);
        const double listSeconds = Since(listStart);
        HistorySeriesList list;
        for (uint32_t channel = 1; channel <= 8; ++channel) {
            auto series = std::make_unique<HistorySeries>();
            series->deviceId = 1;
            series->channelId = channel;
            list.push_back(std::move(series));
        }
        const Clock::time_point queryStart = Clock::now();
        const bool queried = QueryHistorySeriesList(list, 1, std::time(nullptr));
        uint64_t rows = 0;
        for (const auto& series : list) {
            rows += series->rows;
        }
        std::printf("read %d: device list %.3f s (%zu devices%s), device 1 over all seconds %.3f s (%llu rows%s)%s\n",
                    ++reads, listSeconds, devices.size(), listed ? "" : ", failed", Since(queryStart),
                    static_cast<unsigned long long>(rows), queried ? "" : ", failed",
                    ownerEnded ? ", the owner has ended" : "");
        std::fflush(stdout);
        if (!ownerEnded && !OwnerRuns()) {
            ownerEnded = Clock::now();
        }
    }
    done = true;
    watch.join();
    std::printf("owner's lag (now less the start of its newest committed second) at most: %.2f s while the "
                "second program was idle, %.2f s while it read\n",
                idleLag.load(), readingLag.load());
    CloseHistoryDb();
    return 0;
}

int Count(int64_t from)
{
    std::string error;
    bool inUse = false;
    if (!OpenHistoryDb(&error, &inUse) || inUse) {
        std::printf("failed: not the owner (%s)\n", error.c_str());
        return 1;
    }
    CloseHistoryDb();  // what waited beside the database is folded in
    CSqliteDb db;
    db.Open(GetDatabasePath(), SQLITE_OPEN_READONLY);
    const std::string range = " FROM history WHERE stime >= " + std::to_string(from);
    std::printf("after the restart: %lld seconds from %lld to %lld hold %lld rows; %lld keys held twice; "
                "integrity %s\n",
                static_cast<long long>(db.ExecScalar("SELECT COUNT(DISTINCT stime)" + range + ";")),
                static_cast<long long>(db.ExecScalar("SELECT IFNULL(MIN(stime), 0)" + range + ";")),
                static_cast<long long>(db.ExecScalar("SELECT IFNULL(MAX(stime), 0)" + range + ";")),
                static_cast<long long>(db.ExecScalar("SELECT COUNT(*)" + range + ";")),
                static_cast<long long>(db.ExecScalar("SELECT COUNT(*) FROM (SELECT 1" + range +
                                                     " GROUP BY stime, deviceid, channelid HAVING COUNT(*) > 1);")),
                db.ExecScalar("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok';") == 1
                    ? "ok"
                    : "NOT ok");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FOLDER read SECONDS_BEFORE SECONDS_AFTER | FOLDER count FROM\n", argv[0]);
        return 2;
    }
    SetModuleDirOverride(argv[1]);
    ResetDatabasePathForTests();
    const std::string mode = argv[2];
    if (mode == "count") {
        return Count(std::atoll(argv[3]));
    }
    return Read(std::atoi(argv[3]), argc > 4 ? std::atoi(argv[4]) : 5);
}
