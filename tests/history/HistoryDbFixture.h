#pragma once
#include "TempDir.h"
#include "history/HistorySample.h"
#include "history/SqliteDb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The program's folder moved to a fresh temporary folder, with the history database open in
// its "db" folder.
class HistoryDbFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string DbPath() const;

    TempDir m_dir;
};

// Opens `other` on the database at `path` and locks the whole file as a program that keeps it to
// itself does (the write-ahead log lets readers beside a mere write transaction): nothing reads
// or writes it until `other` closes.
void LockWholeDatabase(CSqliteDb& other, const std::string& path);

// The standard output of the sqlite3 command-line tool running `sql` on `file`.
std::string RunSqlite3(const std::string& file, const std::string& sql);

HistorySample MakeSample(int64_t stime, uint32_t deviceId, uint32_t channelId, double pv, int decimals = 1);
// One second of two devices of three channels.
std::vector<HistorySample> SecondOfTwoDevices(int64_t stime);

// Sets or clears the file's immutable flag, which keeps even root from writing it; false
// where the file system or the user cannot.
bool SetImmutable(const std::string& path, bool on);
