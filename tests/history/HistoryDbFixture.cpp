/*
 * Puts each history test inside a temporary program folder, with the database open in its db
 * folder. Free helpers build samples, run SQL through the sqlite3 tool, lock a database from a
 * second connection, and set or clear a file's immutable flag.
 */
#include "HistoryDbFixture.h"

#include "history/HistoryDb.h"
#include "model/ChartSettings.h"
#include "platform/ModuleDir.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

void HistoryDbFixture::SetUp()
{
    SetModuleDirOverride(m_dir.Path());
    ResetDatabasePathForTests();
    std::string error;
    ASSERT_TRUE(OpenHistoryDb(&error)) << error;
}

void HistoryDbFixture::TearDown()
{
    CloseHistoryDb();
    SetModuleDirOverride("");
    ResetDatabasePathForTests();
}

std::string HistoryDbFixture::DbPath() const
{
    return m_dir.File("db/db_qm6.db3");
}

void LockWholeDatabase(CSqliteDb& other, const std::string& path)
{
    other.Open(path, SQLITE_OPEN_READWRITE);
    // The locking mode comes first so that the locks BEGIN EXCLUSIVE takes stay held until the
    // connection closes, rather than being released at the end of the transaction.
    other.ExecDml("PRAGMA locking_mode = EXCLUSIVE;");
    other.ExecDml("BEGIN EXCLUSIVE;");
}

std::string RunSqlite3(const std::string& file, const std::string& sql)
{
    const std::string script = file + ".sql";
    std::ofstream(script) << sql << "\n";
    std::string output;
    // Standard error is merged into the output, so a failing statement shows its message in the
    // compared text; if the tool cannot be started, the result is an empty string.
    if (FILE* pipe = popen(("sqlite3 -batch '" + file + "' < '" + script + "' 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, n);
        }
        pclose(pipe);
    }
    std::remove(script.c_str());
    return output;
}

HistorySample MakeSample(int64_t stime, uint32_t deviceId, uint32_t channelId, double pv, int decimals)
{
    HistorySample sample;
    sample.stime = stime;
    sample.station = 1;
    sample.deviceId = deviceId;
    sample.channelId = channelId;
    sample.pv = pv;
    sample.decimals = decimals;
    return sample;
}

// Sets or clears the file's immutable flag, which keeps even root from writing it; false
// where the file system or the user cannot.
bool SetImmutable(const std::string& path, bool on)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // The other flags read from the file are kept; only the immutable bit changes.
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return done;
}

std::vector<HistorySample> SecondOfTwoDevices(int64_t stime)
{
    std::vector<HistorySample> rows;
    for (uint32_t device = 1; device <= 2; ++device) {
        for (uint32_t channel = 1; channel <= 3; ++channel) {
            // pv is 21, 22 and 23 by channel, giving six rows with one time.
            rows.push_back(MakeSample(stime, device, channel, 20 + channel));
        }
    }
    return rows;
}
