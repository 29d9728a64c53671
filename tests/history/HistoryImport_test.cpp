#include "FileSizeLimit.h"
#include "HistoryDbFixture.h"
#include "history/HistoryDb.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryImport.h"
#include "history/HistoryInserts.h"
#include "history/HistoryMaintenance.h"
#include "history/SqliteDb.h"
#include "platform/AtomicFile.h"

#include <array>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kT0 = 1700000000;

class HistoryImportTest : public HistoryDbFixture {
protected:
    void SetUp() override
    {
        HistoryDbFixture::SetUp();
        fs::create_directory(m_dir.File("user"));
        ASSERT_TRUE(LogRows(std::array{MakeSample(kT0, 1, 1, 20)}));
    }

    // A closed copy of a fresh database of ours in the user's folder, changed by `sql` with
    // the sqlite3 tool.
    std::string MakeCandidate(const std::string& name, const std::string& sql)
    {
        const std::string path = m_dir.File("user/" + name);
        CSqliteDb fresh;
        OpenHistoryDbFile(fresh, path);
        fresh.Close();
        if (!sql.empty()) {
            RunSqlite3(path, sql);
        }
        return path;
    }

    std::set<std::string> UserFiles() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.File("user"))) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // The import was refused: the live database holds its one row, is open and alone.
    void ExpectLiveDatabaseKept(const std::string& context)
    {
        EXPECT_TRUE(g_bHistoryDbOpen) << context;
        EXPECT_EQ(RunSqlite3(DbPath(), "SELECT stime, pv FROM history;"), "1700000000|20.0\n") << context;
        std::set<std::string> inDbFolder;
        for (const auto& entry : fs::directory_iterator(m_dir.File("db"))) {
            inDbFolder.insert(entry.path().filename().string());
        }
        // Beside it only the lock of the program that owns it and the open file's log.
        inDbFolder.erase("db_qm6.db3-wal");
        inDbFolder.erase("db_qm6.db3-shm");
        EXPECT_EQ(inDbFolder, (std::set<std::string>{"db_qm6.db3", "db_qm6.db3-owner"})) << context;
        EXPECT_TRUE(LogRows(std::array{MakeSample(kT0 + 1, 1, 1, 21)})) << context;
        RunSqlite3(DbPath(), "DELETE FROM history WHERE stime > 1700000000;");
    }
};

TEST_F(HistoryImportTest, ValidationAcceptsOurFilesOnly)
{
    const struct {
        const char* name;
        const char* sql;
        bool accepted;
    } cases[] = {
        {"own.db3", "", true},
        {"upper.db3", "UPDATE authorize SET xdata = 'TVANA' WHERE xname = 'author';", true},
        {"earlier-indexes.db3", "CREATE INDEX history_device_channel_time ON history (deviceid, channelid, stime); "
                                "CREATE INDEX alarm_time ON alarm (stime);", true},
        {"no-alarm.db3", "DROP TABLE alarm;", false},
        {"no-authorize.db3", "DROP TABLE authorize;", false},
        {"no-author.db3", "DELETE FROM authorize WHERE xname = 'author';", false},
        {"null-author.db3", "UPDATE authorize SET xdata = NULL WHERE xname = 'author';", false},
        {"part-of-tag.db3", "UPDATE authorize SET xdata = 'tva' WHERE xname = 'author';", false},
        {"other-author.db3", "UPDATE authorize SET xdata = 'other' WHERE xname = 'author';", false},
        {"trigger.db3", "CREATE TRIGGER t AFTER INSERT ON history BEGIN DELETE FROM alarm; END;", false},
        {"view.db3", "CREATE VIEW v AS SELECT * FROM history;", false},
    };
    for (const auto& c : cases) {
        const std::string path = MakeCandidate(c.name, c.sql);
        std::string error;
        EXPECT_EQ(ValidateHistoryDbFile(path, &error), c.accepted) << c.name << ": " << error;
        EXPECT_EQ(error.empty(), c.accepted) << c.name;
    }
}

TEST_F(HistoryImportTest, AFileThatIsNoDatabaseOrIsMissingIsRefusedAndNothingIsCreated)
{
    const std::string junk = m_dir.File("user/junk.db3");
    ASSERT_TRUE(WriteFileAtomically(junk, std::string(2048, 'j')));
    const std::string missing = m_dir.File("user/missing.db3");
    std::string error;
    EXPECT_FALSE(ValidateHistoryDbFile(junk, &error));
    EXPECT_NE(error.find("file is not a database"), std::string::npos) << error;
    EXPECT_FALSE(ValidateHistoryDbFile(missing, &error));
    EXPECT_FALSE(ReplaceHistoryDb(missing, &error));
    EXPECT_NE(error.find("missing.db3"), std::string::npos) << error;
    EXPECT_FALSE(ReplaceHistoryDb(junk, &error));
    EXPECT_NE(error.find("junk.db3"), std::string::npos) << error;
    EXPECT_FALSE(ReplaceHistoryDb(""));
    EXPECT_EQ(UserFiles(), std::set<std::string>{"junk.db3"});
    ExpectLiveDatabaseKept("junk and missing");
}

TEST_F(HistoryImportTest, ReplacePutsTheImportedFileInPlaceAndOpensIt)
{
    const std::string import = MakeCandidate("import.db3", "INSERT INTO history (stime, pv) VALUES (5, 1.5);");
    std::string error;
    ASSERT_TRUE(ReplaceHistoryDb(import, &error)) << error;
    EXPECT_TRUE(g_bHistoryDbOpen);
    int64_t count = 0;
    ASSERT_TRUE(CountHistoryRecords(count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT stime, pv FROM history;"), "5|1.5\n");
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM authorize WHERE xname = 'import';"), "0\n");
    EXPECT_EQ(fs::directory_iterator(m_dir.File("db"))->path().filename(), "db_qm6.db3");
    EXPECT_EQ(UserFiles(), std::set<std::string>{"import.db3"});
}

// Files that pass the ownership check but whose schema would refuse the program's rows:
// each is refused before anything is replaced, and the database stays as it was, open.
TEST_F(HistoryImportTest, FilesTheProgramCannotUseAreRefusedBeforeAnythingIsReplaced)
{
    const struct {
        const char* name;
        const char* sql;
        const char* reason;
    } cases[] = {
        {"columns.db3", "DROP TABLE history; CREATE TABLE history (id INTEGER PRIMARY KEY, stime INTEGER, value REAL);",
         "the table history is not made as the program makes it"},
        {"check-stime.db3", "DROP TABLE history; CREATE TABLE history (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "stime INTEGER CHECK (stime < 1000000), station INTEGER DEFAULT (0), deviceid INTEGER "
                            "DEFAULT (0), channelid INTEGER DEFAULT (0), pv  DOUBLE DEFAULT (0) );",
         "the table history is not made"},
        {"check-device.db3", "DROP TABLE alarm; CREATE TABLE alarm (id INTEGER PRIMARY KEY AUTOINCREMENT, stime "
                             "INTEGER, station INTEGER DEFAULT (0), deviceid INTEGER DEFAULT (0) CHECK (deviceid < 2), "
                             "channelid INTEGER DEFAULT (0), type INTEGER DEFAULT (0), val DOUBLE  DEFAULT (0) );",
         "the table alarm is not made"},
        {"generated.db3", "DROP TABLE history; CREATE TABLE history (id INTEGER PRIMARY KEY AUTOINCREMENT, stime "
                          "INTEGER, station INTEGER DEFAULT (0), deviceid INTEGER DEFAULT (0), channelid INTEGER "
                          "DEFAULT (0), pv  DOUBLE DEFAULT (0), g INTEGER AS (NULLIF(deviceid, 0)) STORED NOT NULL);",
         "the table history is not made"},
        {"unique-time.db3", "CREATE UNIQUE INDEX t ON history (stime);", "the index t could refuse"},
        {"unique-channel.db3", "CREATE UNIQUE INDEX dc ON history (deviceid, channelid);", "the index dc could refuse"},
        {"expression.db3", "CREATE INDEX e ON alarm (abs(val));", "the index e is over an expression"},
        {"sequence.db3", "INSERT INTO sqlite_sequence (name, seq) VALUES ('history', 9223372036854775807);",
         "row numbers have run out"},
    };
    for (const auto& c : cases) {
        const std::string path = MakeCandidate(c.name, c.sql);
        std::string error;
        EXPECT_FALSE(ValidateHistoryDbFile(path, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(ReplaceHistoryDb(path, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        ExpectLiveDatabaseKept(c.name);
    }
}

TEST_F(HistoryImportTest, ADamagedFileIsRefused)
{
    const std::string path = MakeCandidate(
        "damaged.db3", "PRAGMA page_size = 1024; VACUUM; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                       "FROM n WHERE i < 2000) INSERT INTO history (stime, pv) SELECT i, i FROM n;");
    // A page in the middle of the history table's tree: garbage where its cells were.
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    const size_t page = std::stoul(RunSqlite3(path, "SELECT pageno FROM dbstat WHERE name = 'history' AND "
                                                    "pagetype = 'leaf' LIMIT 1 OFFSET 10;"));
    bytes.replace((page - 1) * 1024 + 8, 900, std::string(900, '\x5a'));
    ASSERT_TRUE(WriteFileAtomically(path, bytes));

    std::string error;
    EXPECT_FALSE(ValidateHistoryDbFile(path, &error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    EXPECT_FALSE(ReplaceHistoryDb(path, &error));
    ExpectLiveDatabaseKept("damaged");
}

// A file of a program that left its last rows in the write-ahead log: the import takes them,
// puts the file in place without that log (the owner keeps a log of its own) and leaves the
// user's folder as it was.
TEST_F(HistoryImportTest, AFileInWalModeIsImportedWithWhatOnlyItsLogHolds)
{
    const std::string running = MakeCandidate("running.db3", "PRAGMA journal_mode = WAL;");
    const std::string path = m_dir.File("user/copied.db3");
    {
        CSqliteDb writer;
        writer.Open(running, SQLITE_OPEN_READWRITE);
        writer.ExecDml("PRAGMA wal_autocheckpoint = 0;");
        writer.ExecDml("INSERT INTO history (stime, pv) VALUES (7, 7.5);");
        fs::copy_file(running, path);
        fs::copy_file(running + "-wal", path + "-wal");
    }
    fs::copy_file(path, m_dir.File("main-file-only.db3"));
    ASSERT_EQ(RunSqlite3(m_dir.File("main-file-only.db3"), "SELECT COUNT(*) FROM history;"), "0\n");
    const std::set<std::string> before = UserFiles();

    std::string error;
    ASSERT_TRUE(ValidateHistoryDbFile(path, &error)) << error;
    ASSERT_TRUE(ReplaceHistoryDb(path, &error)) << error;
    EXPECT_EQ(UserFiles(), before);
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT stime, pv FROM history;"), "7|7.5\n");
    EXPECT_TRUE(LogRows(std::array{MakeSample(kT0, 1, 1, 20)}));
}

// The import killed after each of its steps: the next start finds the old database in place
// with all its rows, and no folder of the import is left.
TEST_F(HistoryImportTest, AKilledImportLeavesTheOldDatabaseAtTheNextStart)
{
    const std::string import = MakeCandidate("import.db3", "INSERT INTO history (stime, pv) VALUES (5, 1.5);");
    for (const char* step : {"aside", "swapped"}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SetImportStepHook([step](const char* done) {
                if (std::string_view(done) == step) {
                    _exit(0);
                }
            });
            ReplaceHistoryDb(import);
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(WEXITSTATUS(status), 0) << step;

        CloseHistoryDb();  // the program ended with the child
        RecoverInterruptedImports();
        ASSERT_TRUE(OpenHistoryDb()) << step;
        ExpectLiveDatabaseKept(step);
    }
}

// Only the owner puts right what a killed import left: a second program started meanwhile
// leaves it as it is, and the owner's next start puts the old file back.
TEST_F(HistoryImportTest, OnlyTheOwnerPutsRightAKilledImport)
{
    const std::string import = MakeCandidate("import.db3", "INSERT INTO history (stime, pv) VALUES (5, 1.5);");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetImportStepHook([](const char* done) {
            if (std::string_view(done) == "swapped") {
                _exit(0);
            }
        });
        ReplaceHistoryDb(import);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    CloseHistoryDb();
    ReleaseHistoryDbOwnership();

    const int other = open((DbPath() + "-owner").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_TRUE(HistoryDbIsReadOnly());
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT stime, pv FROM history;"), "5|1.5\n");
    CloseHistoryDb();
    close(other);

    ASSERT_TRUE(OpenHistoryDb());
    ExpectLiveDatabaseKept("swapped");
}

// Killed once Replace said the import succeeded (while its box is open): the next start keeps
// the imported file.
TEST_F(HistoryImportTest, AnImportKilledAfterItsSuccessKeepsTheImportedFile)
{
    const std::string import = MakeCandidate("import.db3", "INSERT INTO history (stime, pv) VALUES (5, 1.5);");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CHistoryImport staged(import);
        const bool replaced = staged.Stage().problem == ImportProblem::None && staged.Replace();
        _exit(replaced ? 0 : 1);  // the import object is never destroyed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);

    CloseHistoryDb();
    RecoverInterruptedImports();
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT stime, pv FROM history;"), "5|1.5\n");
}

// The new file is in place but does not open: the old one goes back and opens again.
TEST_F(HistoryImportTest, AnImportedFileThatDoesNotOpenIsReplacedByTheOldOne)
{
    const std::string import = MakeCandidate("import.db3", "");
    SetImportStepHook([this](const char* done) {
        if (std::string_view(done) == "swapped") {
            WriteFileAtomically(DbPath(), std::string(4096, 'x'));
        }
    });
    std::string error;
    EXPECT_FALSE(ReplaceHistoryDb(import, &error));
    SetImportStepHook({});
    EXPECT_NE(error.find("not a database"), std::string::npos) << error;
    ExpectLiveDatabaseKept("put back");
}

// A database path that is a link keeps its link: the file it names is replaced. A source
// reached through a link brings the log beside the file the link names.
TEST_F(HistoryImportTest, LinksAreFollowedOnBothSides)
{
    CloseHistoryDb();
    fs::create_directory(m_dir.File("real"));
    fs::rename(DbPath(), m_dir.File("real/history.db3"));
    fs::create_symlink(m_dir.File("real/history.db3"), DbPath());
    ASSERT_TRUE(OpenHistoryDb());

    const std::string running = MakeCandidate("running.db3", "PRAGMA journal_mode = WAL;");
    CSqliteDb writer;
    writer.Open(running, SQLITE_OPEN_READWRITE);
    writer.ExecDml("PRAGMA wal_autocheckpoint = 0;");
    writer.ExecDml("INSERT INTO history (stime, pv) VALUES (7, 7.5);");
    const std::string link = m_dir.File("user/link.db3");
    fs::create_symlink(running, link);

    std::string error;
    ASSERT_TRUE(ReplaceHistoryDb(link, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(DbPath()));
    EXPECT_EQ(RunSqlite3(m_dir.File("real/history.db3"), "SELECT stime, pv FROM history;"), "7|7.5\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.File("real")), fs::directory_iterator()), 1);
}

// No room to stage the copy is no fault of the file, and is said as such.
TEST_F(HistoryImportTest, AStagingFailureIsToldApartFromARefusedFile)
{
    const std::string import = MakeCandidate("import.db3", "");
    CHistoryImport staged(import);
    ImportCheck check;
    {
        const FileSizeLimit full(1024);
        check = staged.Stage();
    }
    EXPECT_EQ(check.problem, ImportProblem::Staging);
    EXPECT_NE(check.reason.find("cannot copy"), std::string::npos) << check.reason;
    EXPECT_FALSE(staged.Replace());
    ExpectLiveDatabaseKept("no room");
}

}  // namespace
