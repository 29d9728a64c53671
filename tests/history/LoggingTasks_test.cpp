#include "FakeTimeSource.h"
#include "FileSizeLimit.h"
#include "HistoryDbFixture.h"
#include "history/ChannelSnapshot.h"
#include "history/HistoryDbAccess.h"
#include "history/HistoryInserts.h"
#include "history/RecentRows.h"
#include "history/SQLTaskPool.h"
#include "history/SampleClock.h"
#include "history/SqliteDb.h"
#include "model/Device.h"
#include "model/Project.h"

#include <sqlite3.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <future>

namespace {

std::shared_ptr<CDevice> MakeDevice(int deviceId, uint32_t channels, bool online)
{
    auto device = std::make_shared<CDevice>();
    device->m_nDeviceId = deviceId;
    device->m_nChannelCount = channels;
    device->m_bOnline = online;
    device->NoteValuesRead(channels);  // as a cycle of this second
    return device;
}

// A history or alarm beat at `beat`, after a cycle has read every device of the project anew.
bool QueueBeatAfterRead(CSQLTaskPool& pool, std::chrono::system_clock::time_point beat, bool alarm = false)
{
    for (const auto& device : g_Project.Devices()) {
        device->NoteValuesRead(device->m_nChannelCount);
    }
    return alarm ? pool.QueueAddHisAlarmTask(beat) : pool.QueueAddHisChannelTask(beat);
}

TEST(ChannelSnapshot, TakesEveryUsedChannelOfEveryOnlineDevice)
{
    const CMainUnitTable unknownTable;  // nothing read yet: every channel counts
    auto first = MakeDevice(3, 3, true);
    first->m_channels[0].m_nPV = 25;
    first->m_channels[1].m_nPV = 253;
    first->m_decimals[1] = 1;
    first->m_channels[2].m_nStation = 4;
    auto offline = MakeDevice(5, 2, false);
    auto wide = MakeDevice(6, 8, true);
    wide->m_nChannelCount = 10;  // more than the 8 channel records

    const auto samples = SnapshotOnlineChannels({first, nullptr, offline, wide}, unknownTable, 1700000000);
    ASSERT_EQ(samples.size(), 11u);
    EXPECT_EQ(samples[0].pv, 25);
    EXPECT_EQ(samples[0].decimals, 0);
    EXPECT_EQ(FormatValueText(samples[1].pv, samples[1].decimals), "25.3");
    EXPECT_EQ(samples[1].decimals, 1);
    EXPECT_EQ(samples[2].station, 4u);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(samples[k].deviceId, 3u);
        EXPECT_EQ(samples[k].channelId, k + 1);
        EXPECT_EQ(samples[k].stime, 1700000000);
    }
    EXPECT_EQ(samples.back().deviceId, 6u);
    EXPECT_EQ(samples.back().channelId, 8u);
    EXPECT_TRUE(SnapshotOnlineChannels({offline}, unknownTable, 1700000000).empty());
}

// Values no cycle read in the three seconds before the beat (the cycles stalled behind a command
// that waits for its reply) are carried over, not measured: the device has no sample. A
// reading whose reply began 1.7 s before (15 devices at 9600 baud) is the newest there is, and
// 2.7 s before when the next reading came just after the beat.
TEST(ChannelSnapshot, TakesOnlyDevicesReadSinceTheLastSecond)
{
    const CMainUnitTable unknownTable;
    const auto beat = std::chrono::steady_clock::now();
    auto fresh = MakeDevice(1, 2, true);
    fresh->NoteValuesRead(2, beat - std::chrono::milliseconds(300));
    auto slowLine = MakeDevice(2, 1, true);
    slowLine->NoteValuesRead(1, beat - std::chrono::milliseconds(1700));
    auto stalled = MakeDevice(3, 2, true);
    stalled->NoteValuesRead(2, beat - std::chrono::milliseconds(3100));
    auto nextReadingLate = MakeDevice(6, 1, true);
    nextReadingLate->NoteValuesRead(1, beat - std::chrono::milliseconds(2700));
    auto rescaled = MakeDevice(4, 2, true);
    rescaled->ForgetValuesRead();
    auto neverRead = std::make_shared<CDevice>();
    neverRead->m_nDeviceId = 5;
    neverRead->m_nChannelCount = 2;
    neverRead->m_bOnline = true;

    const auto samples = SnapshotOnlineChannels({fresh, slowLine, stalled, rescaled, neverRead, nextReadingLate},
                                                unknownTable, 1, beat - kLoggedValuesMaxAge);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].deviceId, 1u);
    EXPECT_EQ(samples[1].deviceId, 1u);
    EXPECT_EQ(samples[2].deviceId, 2u);
    EXPECT_EQ(samples[3].deviceId, 6u);
}

// A cycle storing a new reading while the beat takes its snapshot: the channel is logged with
// the reading in force, never left out of its second.
TEST(ChannelSnapshot, AReadingStoredDuringTheSnapshotIsTakenNotSkipped)
{
    const CMainUnitTable unknownTable;
    auto device = MakeDevice(1, 8, true);
    std::atomic<bool> stop{false};
    std::thread cycles([&] {
        while (!stop) {
            device->NoteValuesRead(8);
        }
    });
    size_t fewest = 8;
    for (int beat = 0; beat < 500000; ++beat) {
        fewest = std::min(fewest, SnapshotOnlineChannels({device}, unknownTable, beat).size());
    }
    stop = true;
    cycles.join();
    EXPECT_EQ(fewest, 8u);
}

// A cycle finding a new decimal point while the beat takes its snapshot (the worker forgets
// the values, stores the scale, then the values read on it): the instrument reads 181 on either
// scale, and no sample pairs a value with decimal points it was not read under.
TEST(ChannelSnapshot, AScaleStoredDuringTheSnapshotIsNeverPairedWithAnOldValue)
{
    const CMainUnitTable unknownTable;
    auto device = MakeDevice(1, 8, true);
    for (uint32_t k = 0; k < 8; ++k) {
        device->m_channels[k].m_nPV = 181;
    }
    std::atomic<bool> stop{false};
    std::thread cycles([&] {
        for (uint16_t decimals = 1; !stop; decimals ^= 1) {
            device->ForgetValuesRead();
            for (uint32_t k = 0; k < 8; ++k) {
                device->m_decimals[k] = decimals;
                device->m_channels[k].m_nPV = static_cast<int16_t>(decimals == 1 ? 1810 : 181);
            }
            device->NoteValuesRead(8);
        }
    });
    int wrong = 0;
    for (int beat = 0; beat < 200000 && wrong == 0; ++beat) {
        for (const HistorySample& sample : SnapshotOnlineChannels({device}, unknownTable, beat)) {
            wrong += sample.pv != 181 ? 1 : 0;
        }
    }
    stop = true;
    cycles.join();
    EXPECT_EQ(wrong, 0);
}

// A table read from the main unit limits the snapshot to what it serves: device 1 listed with
// 4 of its 8 channels, device 2's entry empty, device 3 past the table.
TEST(ChannelSnapshot, TakesOnlyTheChannelsTheMainUnitServes)
{
    CMainUnitTable table;
    table.Set({MainUnitEntry{0x11, 4, 0}, MainUnitEntry{}});
    const auto samples =
        SnapshotOnlineChannels({MakeDevice(1, 8, true), MakeDevice(2, 8, true), MakeDevice(3, 4, true)}, table, 1);
    ASSERT_EQ(samples.size(), 4u);
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(samples[k].deviceId, 1u);
        EXPECT_EQ(samples[k].channelId, k + 1);
    }
}

// The table grew device 1's entry from 4 to 8 channels after its last read: the new channels
// are logged from their first read on, never with what their records held before.
TEST(ChannelSnapshot, AGrownEntryLogsItsNewChannelsFromTheirFirstRead)
{
    CMainUnitTable table;
    table.Set({MainUnitEntry{0x0608, 8, 0}});
    auto device = MakeDevice(1, 8, true);
    device->NoteValuesRead(4);  // the last cycle read the 4 channels the table served then
    EXPECT_EQ(SnapshotOnlineChannels({device}, table, 1).size(), 4u);
    device->NoteValuesRead(8);
    EXPECT_EQ(SnapshotOnlineChannels({device}, table, 2).size(), 8u);
}

TEST(ChannelSnapshot, AlarmRowsComeFromAlarmBitsZeroToSix)
{
    const CMainUnitTable unknownTable;
    auto device = MakeDevice(1, 3, true);
    device->m_channels[0].m_wStatusHigh = 0x4101 >> 8;  // status register 0x4101: bits 0 and 6
    device->m_channels[0].m_nPV = 215;
    device->m_decimals[0] = 1;
    device->m_channels[1].m_wStatusHigh = 0xFF80;  // bits 7..15 are not alarms
    const auto entries = AlarmEntriesOf(SnapshotOnlineChannels({device}, unknownTable, 1700000000));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type, 1u);
    EXPECT_EQ(entries[1].type, 7u);
    for (const AlarmEntry& e : entries) {
        EXPECT_EQ(e.sample.channelId, 1u);
        EXPECT_DOUBLE_EQ(e.sample.pv, 21.5);
    }
}

// A task that runs a function; `onDrop` runs when it is deleted without having run.
class FunctionTask : public CHistoryTask {
public:
    explicit FunctionTask(std::function<void()> run, std::function<void()> onDrop = {})
        : m_run(std::move(run)), m_onDrop(std::move(onDrop))
    {
    }
    ~FunctionTask() override
    {
        if (!m_ran && m_onDrop) {
            m_onDrop();
        }
    }
    void Run() override
    {
        m_ran = true;
        m_run();
    }

private:
    std::function<void()> m_run;
    std::function<void()> m_onDrop;
    bool m_ran = false;
};

// Queues a task that marks the point where every earlier task has run.
std::future<void> QueueMarker(CSQLTaskPool& pool)
{
    auto reached = std::make_shared<std::promise<void>>();
    pool.Enqueue(std::make_unique<FunctionTask>([reached] { reached->set_value(); }));
    return reached->get_future();
}

class LoggingTasksTest : public HistoryDbFixture {
protected:
    // Logging of one online device of two channels, started and past its first task; what the
    // worker tells of failed writes lands in `told` (read it after a marker).
    CSQLTaskPool& StartLoggingTelling(std::vector<std::string>& told)
    {
        g_Project.AddDevice(MakeDevice(2, 2, true));
        CSQLTaskPool& pool = GetSQLTaskPool();
        pool.SetWriteFailureHandler([&told](const std::string& reason, bool) { told.push_back(reason); });
        pool.m_bLogging = true;
        pool.Start();
        QueueMarker(pool).get();
        return pool;
    }

    void TearDown() override
    {
        GetSQLTaskPool().Stop();
        GetSQLTaskPool().m_bLogging = false;
        g_Project.ClearDevices();
        HistoryDbFixture::TearDown();
    }
};

TEST_F(LoggingTasksTest, EachBeatWritesOneSnapshotOfTheOnlineDevices)
{
    auto device = MakeDevice(2, 3, true);
    device->m_channels[1].m_wStatusHigh = 0x41;
    device->m_channels[1].m_nPV = -129;
    device->m_decimals[1] = 1;
    g_Project.AddDevice(device);
    g_Project.AddDevice(MakeDevice(3, 2, false));
    CSQLTaskPool& pool = GetSQLTaskPool();
    pool.m_bLogging = true;
    pool.Start();
    const auto now = std::chrono::system_clock::now();
    QueueBeatAfterRead(pool, now);
    QueueBeatAfterRead(pool, now, true);
    QueueBeatAfterRead(pool, now + std::chrono::seconds(1));
    QueueMarker(pool).get();

    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT deviceid, channelid, pv FROM history ORDER BY id;"),
              "2|1|0.0\n2|2|-12.9\n2|3|0.0\n2|1|0.0\n2|2|-12.9\n2|3|0.0\n");
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(DISTINCT stime) FROM history GROUP BY id / 4;"), "1\n1\n");
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT channelid, type, val FROM alarm ORDER BY id;"), "2|1|-12.9\n2|7|-12.9\n");
}

// A cycle that ends just after its beat (a busy machine): that beat finds only the reading the
// last beat logged, and logs it again, so the second has its rows; a reading older than the
// values' age limit is not logged any more.
TEST_F(LoggingTasksTest, ABeatBeforeItsCycleEndsLogsTheLastReadingAgain)
{
    auto device = MakeDevice(2, 2, true);
    device->m_channels[0].m_nPV = 215;
    device->m_decimals[0] = 1;
    g_Project.AddDevice(device);
    CSQLTaskPool& pool = GetSQLTaskPool();
    pool.m_bLogging = true;
    pool.Start();
    const auto now = std::chrono::system_clock::from_time_t(1600000000);  // a second no other test stamps
    ASSERT_TRUE(QueueBeatAfterRead(pool, now));
    ASSERT_TRUE(pool.QueueAddHisChannelTask(now + std::chrono::seconds(1)));
    device->NoteValuesRead(2, std::chrono::steady_clock::now() - kLoggedValuesMaxAge - std::chrono::milliseconds(1));
    pool.QueueAddHisChannelTask(now + std::chrono::seconds(2));
    QueueMarker(pool).get();

    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT MAX(stime) - MIN(stime), COUNT(DISTINCT stime), group_concat(pv) FROM "
                                   "history WHERE channelid = 1;"),
              "1|2|21.5,21.5\n");
}

// The clock fires five history beats while the writer is busy: each beat's rows carry its
// own time and its own values, one second apart, none doubled.
TEST_F(LoggingTasksTest, BeatsFiredWhileTheWriterIsBusyKeepTheirTimeAndValues)
{
    auto device = MakeDevice(2, 2, true);
    g_Project.AddDevice(device);
    CSQLTaskPool& pool = GetSQLTaskPool();
    pool.m_bLogging = true;
    pool.Start();
    QueueMarker(pool).get();
    std::promise<void> release;
    auto released = release.get_future().share();
    pool.Enqueue(std::make_unique<FunctionTask>([released] { released.wait(); }));

    FakeTimeSource time;
    CSampleClock clock(time);
    std::atomic<int> pv{0};
    ASSERT_TRUE(clock.Start([] { return true; }, [&](SampleBeat beat, std::stop_token) {
        if (beat == SampleBeat::History) {
            device->m_channels[0].m_nPV = static_cast<int16_t>(++pv);
            QueueBeatAfterRead(pool, SampleTickTime());
        }
    }));
    for (int second = 0; second < 5; ++second) {
        time.Advance(std::chrono::milliseconds(1000));
    }
    clock.Stop();
    release.set_value();
    QueueMarker(pool).get();

    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*), COUNT(DISTINCT stime), MAX(stime) - MIN(stime) FROM history "
                                   "WHERE channelid = 1;"),
              "5|5|4\n");
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT group_concat(pv) FROM (SELECT pv FROM history WHERE channelid = 1 "
                                   "ORDER BY stime);"),
              "1.0,2.0,3.0,4.0,5.0\n");
}

// Snapshots that reach no row of the file (here a full disk) are told once, and again only
// after rows were written in between; their rows wait and go in once the disk takes them.
TEST_F(LoggingTasksTest, AWriterThatCannotWriteTellsItOnce)
{
    std::vector<std::string> told;
    CSQLTaskPool& pool = StartLoggingTelling(told);
    const auto second = std::chrono::system_clock::from_time_t(1700000000);
    {
        const FileSizeLimit full(1);  // not even the journal can be written
        for (int beat = 0; beat < 3; ++beat) {
            QueueBeatAfterRead(pool, second + std::chrono::seconds(beat));
        }
        QueueMarker(pool).get();
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("disk"), std::string::npos) << told[0];
    QueueBeatAfterRead(pool, second + std::chrono::seconds(3));
    // The full disk failed the writer's open too (the database's log index could not be made):
    // it is tried again once its pause passed, with the next task.
    const auto deadline = std::chrono::steady_clock::now() + 4 * CHistoryWriter::kMaxOpenPause;
    do {
        QueueMarker(pool).get();
    } while (!pool.Writer().IsOpen() && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM history;"), "8\n");
    {
        const FileSizeLimit full(1);  // not even the journal can be written
        QueueBeatAfterRead(pool, second + std::chrono::seconds(100));
        QueueMarker(pool).get();
    }
    EXPECT_EQ(told.size(), 2u);
    pool.SetWriteFailureHandler({});
}

int64_t RecentHistoryRows()
{
    try {
        CSqliteDb recent;
        recent.Open(RecentRowsPath(), SQLITE_OPEN_READONLY);
        return recent.ExecScalar("SELECT COUNT(*) FROM history;");
    } catch (const std::exception&) {
        return -1;
    }
}

// Another connection holds the database as an index build over a large file does: each
// second's rows reach the file of recent rows all the same, a kill then loses none of them,
// and the next open moves them into `history`.
TEST_F(LoggingTasksTest, RowsReachTheFileWhileTheDatabaseIsHeldAndAKillKeepsThem)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        g_Project.AddDevice(MakeDevice(2, 2, true));
        CSQLTaskPool& pool = GetSQLTaskPool();
        pool.m_bLogging = true;
        pool.Start();
        CSqliteDb build;
        build.Open(DbPath(), SQLITE_OPEN_READWRITE);
        build.SetBusyTimeout(10000);  // the pool's own index build may hold it a moment
        build.ExecDml("BEGIN EXCLUSIVE;");
        const auto second = std::chrono::system_clock::from_time_t(1700000000);
        for (int beat = 0; beat < 3; ++beat) {
            QueueBeatAfterRead(pool, second + std::chrono::seconds(beat));
        }
        for (int wait = 0; wait < 500 && RecentHistoryRows() != 6; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (RecentHistoryRows() == 6) {
            raise(SIGKILL);  // nothing is stopped or closed
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the rows did not reach the file while the database was held";

    CloseHistoryDb();
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT stime, COUNT(*) FROM history GROUP BY stime;"),
              "1700000000|2\n1700000001|2\n1700000002|2\n");
    EXPECT_FALSE(std::filesystem::exists(RecentRowsPath()));
    EXPECT_EQ(RunSqlite3(DbPath(), "PRAGMA integrity_check;"), "ok\n");
}

// Stop while another program holds the database: the stop neither waits for it nor drops a
// snapshot; the rows wait in the file of recent rows and the next open moves them in.
TEST_F(LoggingTasksTest, StoppingWhileTheDatabaseIsLockedKeepsTheRowsForTheNextOpen)
{
    std::vector<std::string> told;
    CSQLTaskPool& pool = StartLoggingTelling(told);
    CSqliteDb other;
    other.Open(DbPath(), SQLITE_OPEN_READWRITE);
    other.SetBusyTimeout(10000);
    other.ExecDml("BEGIN EXCLUSIVE;");
    const auto second = std::chrono::system_clock::from_time_t(1700000000);
    for (int beat = 0; beat < 3; ++beat) {
        QueueBeatAfterRead(pool, second + std::chrono::seconds(beat));
    }
    pool.m_bLogging = false;
    const auto stopStart = std::chrono::steady_clock::now();
    pool.Stop();
    // The stop's bound: the fold waits only a moment for the held database.
    EXPECT_LT(std::chrono::steady_clock::now() - stopStart, std::chrono::seconds(3));
    EXPECT_TRUE(told.empty()) << told.front();
    EXPECT_EQ(RecentHistoryRows(), 6);
    other.ExecDml("COMMIT;");
    other.Close();

    CloseHistoryDb();
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*), COUNT(DISTINCT stime) FROM history;"), "6|3\n");
    pool.SetWriteFailureHandler({});
}

TEST_F(LoggingTasksTest, TasksWriteNothingWhileLoggingIsOff)
{
    g_Project.AddDevice(MakeDevice(2, 3, true));
    CSQLTaskPool& pool = GetSQLTaskPool();
    pool.Start();
    pool.QueueAddHisChannelTask();
    QueueMarker(pool).get();
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM history;"), "0\n");
}

TEST_F(LoggingTasksTest, TasksRunOneAfterAnotherInQueueOrder)
{
    CSQLTaskPool& pool = GetSQLTaskPool();
    pool.Start();
    std::vector<int> order;  // touched by the worker only until the marker is reached
    for (int i = 0; i < 5; ++i) {
        pool.Enqueue(std::make_unique<FunctionTask>([&order, i] { order.push_back(i); }));
    }
    QueueMarker(pool).get();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// A stop while the worker is busy writes the snapshots queued behind it, each with the time
// of its own beat, also when the worker cannot finish within the stop's time.
TEST_F(LoggingTasksTest, StoppingWritesTheQueuedSnapshots)
{
    std::vector<std::string> told;
    CSQLTaskPool& pool = StartLoggingTelling(told);
    // A busy writer: the stop comes while it runs, the beats queue behind it.
    std::promise<void> busy;
    pool.Enqueue(std::make_unique<FunctionTask>([&busy] {
        busy.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }));
    busy.get_future().wait();
    const auto second = std::chrono::system_clock::from_time_t(1700000000);
    for (int beat = 0; beat < 3; ++beat) {
        QueueBeatAfterRead(pool, second + std::chrono::seconds(beat));
    }
    pool.m_bLogging = false;
    pool.Stop();
    EXPECT_FALSE(pool.IsRunning());
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT stime, channelid FROM history ORDER BY id;"),
              "1700000000|1\n1700000000|2\n1700000001|1\n1700000001|2\n1700000002|1\n1700000002|2\n");
    EXPECT_TRUE(told.empty());

    pool.m_bLogging = true;
    pool.Start();
    QueueMarker(pool).get();
    std::promise<void> never;
    auto stuck = never.get_future().share();
    std::promise<void> running;
    pool.Enqueue(std::make_unique<FunctionTask>([&running, stuck] {
        running.set_value();
        stuck.wait_for(std::chrono::seconds(5));
    }));
    running.get_future().wait();
    QueueBeatAfterRead(pool, second + std::chrono::seconds(3));
    QueueBeatAfterRead(pool, second + std::chrono::seconds(3), true);
    pool.Stop(std::chrono::milliseconds(50));
    never.set_value();
    EXPECT_TRUE(told.empty()) << told.front();
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM history WHERE stime = 1700000003;"), "2\n");
    pool.SetWriteFailureHandler({});
}

TEST_F(LoggingTasksTest, StoppingInterruptsATaskWaitingForALockedFile)
{
    CSQLTaskPool& pool = GetSQLTaskPool();
    pool.Start();
    QueueMarker(pool).get();  // the worker's first task, the indexes, needs the file too
    CSqliteDb other;
    other.Open(DbPath(), SQLITE_OPEN_READWRITE);
    other.ExecDml("BEGIN EXCLUSIVE;");
    const auto write = [](CSqliteDb& db) { return db.ExecDml("DELETE FROM authorize WHERE xname = 'none';") >= 0; };
    std::promise<void> started;
    std::promise<bool> written;
    auto result = written.get_future();
    pool.Enqueue(std::make_unique<FunctionTask>([&] {
        started.set_value();
        written.set_value(WithHistoryDbWriter(write));
    }));
    started.get_future().wait();

    pool.Stop(std::chrono::milliseconds(50));  // the write would otherwise wait out the 60 s busy time-out
    ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_FALSE(result.get());
    other.ExecDml("COMMIT;");
    EXPECT_TRUE(WithHistoryDbWriter(write));
}

// A history dialog reads while monitoring stops during a long statement of the worker on the
// shared connection: only the worker's statement is interrupted, the dialog's query
// reads on to its end.
TEST_F(LoggingTasksTest, StoppingTheWorkerLeavesADialogsQueryRunning)
{
    ASSERT_TRUE(LogRows(std::vector<HistorySample>{
        MakeSample(1700000000, 1, 1, 20), MakeSample(1700000000, 1, 2, 21), MakeSample(1700000000, 1, 3, 22)}));
    std::promise<void> firstRowRead;
    std::promise<void> readOn;
    auto query = std::async(std::launch::async, [&] {
        int read = 0;
        const bool ok = WithHistoryDb([&](CSqliteDb& db) {
            CSqliteStatement rows = db.Prepare("SELECT pv FROM history;");
            while (rows.Step()) {
                if (++read == 1) {
                    firstRowRead.set_value();
                    readOn.get_future().wait();
                }
            }
            return true;
        });
        return ok ? read : -1;
    });
    firstRowRead.get_future().wait();

    CSQLTaskPool& pool = GetSQLTaskPool();
    pool.Start();
    QueueMarker(pool).get();
    std::promise<void> started;
    std::promise<bool> completed;
    pool.Enqueue(std::make_unique<FunctionTask>([&] {
        started.set_value();
        completed.set_value(WithHistoryDbWriter([](CSqliteDb& db) {
            db.ExecScalar("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000) "
                          "SELECT MAX(i) FROM n;");
            return true;
        }));
    }));
    started.get_future().wait();
    pool.Stop(std::chrono::milliseconds(50));
    EXPECT_FALSE(completed.get_future().get());

    readOn.set_value();
    EXPECT_EQ(query.get(), 3);
}

}  // namespace
