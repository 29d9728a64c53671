#include "history/HistoryImport.h"

#include "history/HistoryDb.h"
#include "history/HistoryInserts.h"
#include "history/HistorySchema.h"
#include "history/SqliteTransaction.h"
#include "model/ChartSettings.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The files the engine keeps beside a database while it is used or after a crash.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// A private folder beside the database for an import's files, removed with them.
class ImportFolder {
public:
    ImportFolder()
    {
        std::string pattern = GetDatabasePath() + ".import-XXXXXX";
        if (mkdtemp(pattern.data())) {
            m_path = pattern;
        } else {
            m_error = "cannot create a folder beside " + GetDatabasePath() + ": " + std::strerror(errno);
        }
    }
    ~ImportFolder()
    {
        if (!m_path.empty()) {
            std::error_code ignored;
            fs::remove_all(m_path, ignored);
        }
    }
    ImportFolder(const ImportFolder&) = delete;
    ImportFolder& operator=(const ImportFolder&) = delete;

    // Why the folder could not be made; empty once it exists.
    const std::string& Error() const { return m_error; }
    std::string File(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    std::string m_error;
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// Why the open file is not a history database of this system; empty when it is one.
std::string OwnershipRefusal(CSqliteDb& db)
{
    for (const HistoryTable& table : kHistoryTables) {
        if (db.ExecScalar(TableExistsQuery(table.name)) < 1) {
            return std::string("the table ") + table.name + " is missing";
        }
    }
    if (db.ExecScalar("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('trigger', 'view');") > 0) {
        return "the file holds triggers or views";
    }
    CSqliteStatement authors = db.Prepare("SELECT xdata FROM authorize where xname = 'author';");
    while (authors.Step()) {
        if (EqualsIgnoringCase(authors.ColumnText(0), kHistoryDbAuthorTag)) {
            return {};
        }
    }
    return "the file was not made by this program";
}

std::string QuickCheckRefusal(CSqliteDb& db)
{
    CSqliteStatement check = db.Prepare("PRAGMA quick_check;");
    std::string result;
    while (check.Step()) {
        result += (result.empty() ? "" : "; ") + check.ColumnText(0);
    }
    return result == "ok" ? std::string() : "the file is damaged: " + result;
}

// Every column of `table`: name, type, NOT NULL, default and key.
std::string ColumnsOf(CSqliteDb& db, const char* table)
{
    CSqliteStatement columns = db.Prepare(std::string("PRAGMA table_info(") + table + ");");
    std::string text;
    while (columns.Step()) {
        for (int i = 1; i < columns.ColumnCount(); ++i) {
            text += columns.ColumnText(i) + "|";
        }
        text += "\n";
    }
    return text;
}

std::string ColumnRefusal(CSqliteDb& db)
{
    CSqliteDb program;
    program.Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    for (const HistoryTable& table : kHistoryTables) {
        program.ExecDml(table.createStatement);
        if (ColumnsOf(db, table.name) != ColumnsOf(program, table.name)) {
            return std::string("the table ") + table.name + " has other columns than the program's";
        }
    }
    return {};
}

// One row of each of the program's inserts, rolled back: raises the engine's refusal.
void ProbeInserts(CSqliteDb& db)
{
    CSqliteTransaction transaction(db);
    HistorySample sample;
    sample.stime = 1;
    sample.station = 1;
    sample.deviceId = 1;
    sample.channelId = 1;
    WriteHistoryRows(db, std::span(&sample, 1));
    const AlarmEntry alarm{1, sample};
    WriteAlarmRows(db, std::span(&alarm, 1));
    db.ExecDml("INSERT INTO authorize (xname, xdata) VALUES ('import', '');");
}

// Copies the user's file and the journal or write-ahead log the engine may need to read its
// committed state; the engine then works on the copies only.
void CopyWithCompanions(const std::string& source, const std::string& copy)
{
    fs::copy_file(source, copy);
    for (const char* suffix : {"-wal", "-journal"}) {
        std::error_code ec;
        if (fs::exists(source + suffix, ec)) {
            fs::copy_file(source + suffix, copy + suffix);
        }
    }
}

// Checks the staged file; why it cannot replace the database, or empty.
std::string StagedRefusal(const std::string& staged)
{
    CSqliteDb db;
    db.Open(staged, SQLITE_OPEN_READWRITE);
    for (auto* check : {&QuickCheckRefusal, &ColumnRefusal}) {
        if (std::string refusal = check(db); !refusal.empty()) {
            return refusal;
        }
    }
    db.Close();
    OpenHistoryDbFile(db, staged);
    ProbeInserts(db);
    return {};
}

// Takes the committed state of `source` into a rollback-journal database at `staged` in
// `folder` and checks it; why it cannot replace the database, or empty.
std::string StageImport(const std::string& source, const ImportFolder& folder, const std::string& staged)
{
    try {
        const std::string copy = folder.File("source.db3");
        CopyWithCompanions(source, copy);
        CSqliteDb from;
        from.Open(copy, SQLITE_OPEN_READWRITE);
        if (std::string refusal = OwnershipRefusal(from); !refusal.empty()) {
            return refusal;
        }
        CSqliteDb to;
        to.Open(staged, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        from.BackupTo(to);
        // The copy took the source's header; a source in write-ahead-log mode leaves it in
        // that mode until it is switched back.
        to.Close();
        to.Open(staged, SQLITE_OPEN_READWRITE);
        to.ExecDml("PRAGMA journal_mode = DELETE;");
        to.Close();
        return StagedRefusal(staged);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Moves a closed database file with its companions from `from` to `to`; companions that `to`
// has of its own go. A missing `from` moves nothing.
std::string MoveDatabaseFile(const std::string& from, const std::string& to)
{
    std::error_code ec;
    if (!fs::exists(from, ec)) {
        return {};
    }
    for (const char* suffix : kCompanionSuffixes) {
        fs::remove(to + suffix, ec);
        if (fs::exists(from + suffix, ec)) {
            fs::rename(from + suffix, to + suffix, ec);
        }
    }
    fs::rename(from, to, ec);
    return ec ? "cannot move " + from + " to " + to + ": " + ec.message() : std::string();
}

// Puts the checked file in place of the database and opens it; the old file waits at
// `aside` until then and is put back and opened again when that fails.
std::string PutInPlace(const std::string& staged, const std::string& aside)
{
    const std::string live = GetDatabasePath();
    CloseHistoryDb();
    std::string failure = MoveDatabaseFile(live, aside);
    if (failure.empty()) {
        failure = MoveDatabaseFile(staged, live);
        if (failure.empty() && OpenHistoryDb(&failure)) {
            return {};
        }
        MoveDatabaseFile(aside, live);
    }
    OpenHistoryDb();
    return failure;
}

bool Report(const std::string& failure, std::string* error)
{
    if (error) {
        *error = failure;
    }
    return failure.empty();
}

}  // namespace

bool ValidateHistoryDbFile(const std::string& path, std::string* error)
{
    ImportFolder folder;
    if (!folder.Error().empty()) {
        return Report(folder.Error(), error);
    }
    const std::string refusal = StageImport(path, folder, folder.File("import.db3"));
    return Report(refusal.empty() ? refusal : path + ": " + refusal, error);
}

bool ReplaceHistoryDb(const std::string& path, std::string* error)
{
    if (path.empty()) {
        return Report("no file given", error);
    }
    ImportFolder folder;
    if (!folder.Error().empty()) {
        return Report(folder.Error(), error);
    }
    const std::string staged = folder.File("import.db3");
    if (const std::string refusal = StageImport(path, folder, staged); !refusal.empty()) {
        return Report(path + ": " + refusal, error);
    }
    return Report(PutInPlace(staged, folder.File("previous.db3")), error);
}
