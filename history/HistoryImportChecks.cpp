/*
 * Runs the checks that decide whether a staged import copy may replace the history database, each
 * on a connection to that copy, returning an empty string when the file passes or a sentence
 * naming the first problem found. Ownership and schema are judged against kHistoryTables and the
 * maker tag, damage through quick_check, and row acceptance by writing sample rows through the
 * program's own WriteHistoryRows and WriteAlarmRows in a transaction that is never committed.
 * Engine errors pass to the caller, except in ProbeRefusal, which turns them into refusals unless
 * they report a full disk or an I/O error.
 */
#include "history/HistoryImportChecks.h"

#include "history/HistoryDb.h"
#include "history/HistoryInserts.h"
#include "history/HistorySchema.h"
#include "history/SqliteException.h"
#include "history/SqliteTransaction.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <limits>
#include <vector>

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // The four-iterator std::equal is false when the lengths differ, so "abc" never equals "abcd".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// A CREATE statement without its spacing, letter case and closing semicolon.
std::string Normalized(std::string_view sql)
{
    std::string text;
    for (unsigned char c : sql) {
        // Every whitespace character and every semicolon is dropped, so "CREATE TABLE t (a INT);"
        // and "create table t(a int)" both become "createtablet(aint)".
        if (!std::isspace(c) && c != ';') {
            text += static_cast<char>(std::tolower(c));
        }
    }
    return text;
}

// Steps through every row and keeps column 0 as text; a query with no rows gives an empty vector.
std::vector<std::string> Column0(CSqliteDb& db, const std::string& query)
{
    CSqliteStatement rows = db.Prepare(query);
    std::vector<std::string> values;
    while (rows.Step()) {
        values.push_back(rows.ColumnText(0));
    }
    return values;
}

std::string TableRefusal(CSqliteDb& db, const HistoryTable& table)
{
    const auto sql = Column0(db, std::string("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '") +
                                     table.name + "';");
    // A count other than one covers a missing table; otherwise the file's CREATE text must match
    // createStatement once both are normalized.
    if (sql.size() != 1 || Normalized(sql[0]) != Normalized(table.createStatement)) {
        return std::string("the table ") + table.name + " is not made as the program makes it";
    }
    return {};
}

// Indexes that the program's rows pass: not unique, not partial, over plain columns only.
std::string IndexRefusal(CSqliteDb& db, const HistoryTable& table)
{
    CSqliteStatement indexes = db.Prepare(std::string("PRAGMA index_list(") + table.name + ");");
    while (indexes.Step()) {
        const std::string name = indexes.ColumnText(1);
        const bool unique = indexes.ColumnInt64(2) != 0;
        const std::string origin = indexes.ColumnText(3);
        const bool partial = indexes.ColumnInt64(4) != 0;
        // The index behind a primary key comes from the table's own definition, which TableRefusal
        // already compares.
        if (origin == "pk") {
            continue;
        }
        if (unique || partial) {
            return "the index " + name + " could refuse the program's rows";
        }
        CSqliteStatement columns = db.Prepare("PRAGMA index_info(\"" + name + "\");");
        while (columns.Step()) {
            // index_info gives column number -2 for an expression and -1 for the rowid, so any
            // negative number refuses the index.
            if (columns.ColumnInt64(1) < 0) {
                return "the index " + name + " is over an expression";
            }
        }
    }
    return {};
}

}  // namespace

std::string OwnershipRefusal(CSqliteDb& db)
{
    for (const HistoryTable& table : kHistoryTables) {
        if (db.ExecScalar(TableExistsQuery(table.name)) < 1) {
            return std::string("the table ") + table.name + " is missing";
        }
    }
    // Every author row is read, and any single match passes, so further author rows with other
    // text do not refuse the file.
    for (const std::string& author : Column0(db, "SELECT xdata FROM authorize where xname = 'author';")) {
        if (EqualsIgnoringCase(author, kHistoryDbAuthorTag)) {
            return {};
        }
    }
    return "the file was not made by this program";
}

std::string QuickCheckRefusal(CSqliteDb& db)
{
    std::string result;
    for (const std::string& line : Column0(db, "PRAGMA quick_check;")) {
        result += (result.empty() ? "" : "; ") + line;
    }
    // An undamaged file gives the single row "ok"; problems come as several rows joined by "; ",
    // and no rows at all also refuses, with an empty list.
    return result == "ok" ? std::string() : "the file is damaged: " + result;
}

std::string SchemaRefusal(CSqliteDb& db)
{
    if (db.ExecScalar("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('trigger', 'view');") > 0) {
        return "the file holds triggers or views";
    }
    for (const HistoryTable& table : kHistoryTables) {
        // For each table the definition is checked before its indexes, and the first refusal found
        // is returned.
        for (auto* check : {&TableRefusal, &IndexRefusal}) {
            if (std::string refusal = check(db, table); !refusal.empty()) {
                return refusal;
            }
        }
    }
    // AUTOINCREMENT refuses a row once the numbers have run out.
    constexpr int64_t kRoom = 1'000'000'000;
    const std::string highest = "SELECT MAX(COALESCE((SELECT MAX(seq) FROM sqlite_sequence), 0), "
                                "COALESCE((SELECT MAX(id) FROM history), 0), COALESCE((SELECT MAX(id) FROM alarm), 0));";
    // The highest number must stay at or below 9,223,372,035,854,775,807 (int64 maximum minus
    // kRoom); COALESCE counts an empty table as 0.
    if (db.ExecScalar(highest) > std::numeric_limits<int64_t>::max() - kRoom) {
        return "the file's row numbers have run out";
    }
    return {};
}

std::string ProbeRefusal(CSqliteDb& db)
{
    const int64_t now = std::time(nullptr);
    std::vector<HistorySample> samples;
    for (int64_t stime : {now, now + 1}) {
        // Two seconds × three device numbers × eight channels gives 48 samples; the station is the
        // low byte, so 0xFFFF gives 255.
        for (uint32_t deviceId : {0u, 1u, 0xFFFFu}) {
            for (uint32_t channelId = 1; channelId <= 8; ++channelId) {
                HistorySample sample;
                sample.stime = stime;
                sample.station = deviceId & 0xFF;
                sample.deviceId = deviceId;
                sample.channelId = channelId;
                sample.pv = -12.5;
                sample.decimals = 1;
                samples.push_back(sample);
            }
        }
    }
    std::vector<AlarmEntry> alarms;
    for (const HistorySample& sample : samples) {
        // Seven alarm types for each sample gives 336 alarm rows.
        for (uint32_t type = 1; type <= 7; ++type) {
            alarms.push_back(AlarmEntry{type, sample});
        }
    }
    try {
        // Commit is never called, so leaving this block ends the transaction without keeping the
        // rows.
        CSqliteTransaction transaction(db);
        WriteHistoryRows(db, samples);
        WriteAlarmRows(db, alarms);
    } catch (const CSqliteException& e) {
        // Only these two codes are rethrown; any other engine error becomes a refusal carrying the
        // engine's message.
        if (e.Code() == SQLITE_FULL || e.Code() == SQLITE_IOERR) {
            throw;  // no room for the journal: not the file's fault
        }
        return std::string("the file refuses the program's rows: ") + e.what();
    }
    return {};
}
