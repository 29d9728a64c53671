// A second program's reads of the owner's file of recent rows: the connection kept between
// them, and followed to whatever the owner makes of that file.
#include "LoggingStoreFixture.h"
#include "history/HistoryDb.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryQueries.h"
#include "history/RecentRows.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The owner's rows of `devices`, one second each, committed into its file (with a write-ahead
// log) by another process.
void OwnerLogs(const std::string& path, const std::vector<int>& devices)
{
    std::string sql = "PRAGMA page_size = 1024; PRAGMA journal_mode = WAL; CREATE TABLE IF NOT EXISTS history (id "
                      "INTEGER PRIMARY KEY AUTOINCREMENT, stime INTEGER, station INTEGER DEFAULT (0), deviceid "
                      "INTEGER DEFAULT (0), channelid INTEGER DEFAULT (0), pv DOUBLE DEFAULT (0));";
    for (const int device : devices) {
        sql += " INSERT INTO history (stime, station, deviceid, channelid, pv) VALUES (1600000000, 1, " +
               std::to_string(device) + ", 1, 20.5);";
    }
    RunSqlite3(path, sql);
}

// Lines of this process's memory map that map `path`.
int MappingsOf(const std::string& path)
{
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        count += line.ends_with(" " + path) ? 1 : 0;
    }
    return count;
}

// This process reads the database as a second program while "another" holds the owner's lock.
class SecondProgramReads : public LoggingStoreFixture {
protected:
    void SetUp() override
    {
        LoggingStoreFixture::SetUp();
        CloseHistoryDb();
        ReleaseHistoryDbOwnership();
        m_owner = open((DbPath() + "-owner").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(m_owner, 0);
        ASSERT_EQ(flock(m_owner, LOCK_EX | LOCK_NB), 0);
        OwnerLogs(RecentRowsPath(), {1, 2});
        std::string error;
        bool inUse = false;
        ASSERT_TRUE(OpenHistoryDb(&error, &inUse)) << error;
        ASSERT_TRUE(inUse);
    }

    void TearDown() override
    {
        close(m_owner);
        LoggingStoreFixture::TearDown();
    }

    static std::vector<int> Devices()
    {
        std::vector<int> ids;
        EXPECT_TRUE(ListHistoryDevices(ids));
        return ids;
    }

    int m_owner = -1;
};

TEST_F(SecondProgramReads, KeepTheOwnersLogIndexMappedBetweenReadsUntilTheClose)
{
    const std::string index = RecentRowsPath() + "-shm";
    for (int read = 0; read < 5; ++read) {
        EXPECT_EQ(Devices(), (std::vector<int>{1, 2}));
        EXPECT_EQ(MappingsOf(index), 1) << "read " << read;
    }
    CloseHistoryDb();
    EXPECT_EQ(MappingsOf(index), 0);
}

// What the owner may make of its file between two reads, and the devices a read then sees.
struct OwnersChange {
    const char* name;
    void (*make)(const std::string& path);
    std::vector<int> devices;
};

void SetAsideAndStartAnew(const std::string& path)
{
    std::error_code code;
    fs::rename(path, path + "-aside", code);
    fs::rename(path + "-wal", path + "-aside-wal", code);
    fs::remove(path + "-shm", code);
    OwnerLogs(path, {9});
}

void RemoveTheFile(const std::string& path)
{
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(path + suffix);
    }
}

// The file stays; its log (with a row of device 9) is set aside and the next row goes into a new one.
void SetAsideItsLog(const std::string& path)
{
    OwnerLogs(path, {9});
    std::error_code code;
    fs::rename(path + "-wal", path + "-aside-wal", code);
    fs::remove(path + "-shm", code);
    OwnerLogs(path, {7});
}

class OwnersFileChanged : public SecondProgramReads, public ::testing::WithParamInterface<OwnersChange> {};

TEST_P(OwnersFileChanged, TheNextReadFollowsIt)
{
    EXPECT_EQ(Devices(), (std::vector<int>{1, 2}));
    GetParam().make(RecentRowsPath());
    EXPECT_EQ(Devices(), GetParam().devices);
    EXPECT_EQ(Devices(), GetParam().devices);
}

INSTANTIATE_TEST_SUITE_P(Changes, OwnersFileChanged,
                         ::testing::Values(OwnersChange{"SetAsideAndStartedAnew", SetAsideAndStartAnew, {9}},
                                           OwnersChange{"Removed", RemoveTheFile, {}},
                                           OwnersChange{"ItsLogSetAside", SetAsideItsLog, {1, 2, 7}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
