#include "history/HistoryMaintenance.h"

#include "history/HistoryDbAccess.h"
#include "history/HistorySchema.h"
#include "history/SqliteTransaction.h"
#include "model/ChartSettings.h"
#include "model/TextHelpers.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

bool CountRows(const char* table, int64_t& count)
{
    return WithHistoryDb([&](CSqliteDb& db) {
        count = db.ExecScalar(std::string("SELECT COUNT(*) FROM ") + table + ";");
        return true;
    });
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// Why the open file is not an importable history database; empty when it is one.
std::string RefusalOf(CSqliteDb& db)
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

// Opens the file read-only on a connection of its own: why it may not be imported, or empty.
std::string RefusalOfFile(const std::string& path)
{
    try {
        CSqliteDb db;
        db.Open(path, SQLITE_OPEN_READONLY);
        db.SetBusyTimeout(kHistoryDbBusyTimeoutMs);
        return RefusalOf(db);
    } catch (const std::exception& e) {
        return e.what();
    }
}

bool SyncToDisk(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    const bool synced = fsync(fd) == 0;
    return close(fd) == 0 && synced;
}

// Copies `source` next to `target` and renames the copy over it once it is complete, on
// disk and a database of ours; otherwise `target` is left as it was.
bool CopyOver(const std::string& source, const std::string& target, std::string& error)
{
    const std::string partial = target + ".import";
    std::error_code ec;
    if (!std::filesystem::copy_file(source, partial, std::filesystem::copy_options::overwrite_existing, ec)) {
        error = "cannot copy " + source + ": " + ec.message();
    } else if (!SyncToDisk(partial)) {
        error = "cannot write " + partial;
    } else if (const std::string refusal = RefusalOfFile(partial); !refusal.empty()) {
        error = source + ": " + refusal;
    } else {
        std::filesystem::rename(partial, target, ec);
        if (!ec) {
            return true;
        }
        error = "cannot replace " + target + ": " + ec.message();
    }
    std::filesystem::remove(partial, ec);
    return false;
}

}  // namespace

bool GetHistoryDbSize(std::string& sizeText)
{
    sizeText.clear();
    struct stat info {};
    if (stat(GetDatabasePath().c_str(), &info) != 0) {
        return false;
    }
    sizeText = FormatByteSize(static_cast<uint64_t>(info.st_size));
    return true;
}

bool CountHistoryRecords(int64_t& count)
{
    return CountRows("history", count);
}

bool CountAlarmRecords(int64_t& count)
{
    return CountRows("alarm", count);
}

bool ClearHistoryTable(std::string_view table)
{
    if (table != "history" && table != "alarm") {
        return false;
    }
    const std::string name(table);
    return WithHistoryDbWriter([&](CSqliteDb& db) {
        CSqliteTransaction transaction(db);
        db.ExecDml("DELETE FROM " + name + ";");
        db.ExecDml("DELETE FROM sqlite_sequence WHERE name = '" + name + "';");
        transaction.Commit();
        return true;
    });
}

bool ValidateHistoryDbFile(const std::string& path, std::string* error)
{
    const std::string refusal = RefusalOfFile(path);
    if (error) {
        *error = refusal.empty() ? std::string() : path + ": " + refusal;
    }
    return refusal.empty();
}

bool ReplaceHistoryDb(const std::string& path, std::string* error)
{
    if (path.empty()) {
        if (error) {
            *error = "no file given";
        }
        return false;
    }
    CloseHistoryDb();
    std::string copyError;
    const bool copied = CopyOver(path, GetDatabasePath(), copyError);
    const bool opened = OpenHistoryDb(error);
    if (!copied && error) {
        *error = copyError;
    }
    return copied && opened;
}
