#pragma once
#include <array>
#include <string>

// The tables of the history database, created with exactly these statements.
inline constexpr const char* kCreateHistoryTable =
    "CREATE TABLE history (id INTEGER PRIMARY KEY AUTOINCREMENT, stime INTEGER, station INTEGER DEFAULT (0), "
    "deviceid INTEGER DEFAULT (0), channelid INTEGER DEFAULT (0), pv  DOUBLE DEFAULT (0) );";
inline constexpr const char* kCreateAlarmTable =
    "CREATE TABLE alarm (id INTEGER PRIMARY KEY AUTOINCREMENT, stime INTEGER, station INTEGER DEFAULT (0), "
    "deviceid INTEGER DEFAULT (0), channelid INTEGER DEFAULT (0), type INTEGER DEFAULT (0), val DOUBLE  DEFAULT (0) );";
inline constexpr const char* kCreateAuthorizeTable =
    "CREATE TABLE authorize (xname VARCHAR (32)  PRIMARY KEY, xdata VARCHAR (128) );";

struct HistoryTable {
    const char* name;
    const char* createStatement;
};
inline constexpr std::array<HistoryTable, 3> kHistoryTables{{
    {"history", kCreateHistoryTable},
    {"alarm", kCreateAlarmTable},
    {"authorize", kCreateAuthorizeTable},
}};

// Counts the tables of that name: 1 when it exists.
inline std::string TableExistsQuery(const char* table)
{
    return std::string("select count(*) from sqlite_master where type='table' and name='") + table + "'";
}

// Indexes for the queries of the history and alarm dialogs, an optimisation the logging
// worker adds when it can (CreateHistoryIndexes); the queries work without them. The history
// index holds every column a curve query reads, so a series is read from the index alone.
inline constexpr std::array<const char*, 3> kHistoryIndexes{
    "CREATE INDEX IF NOT EXISTS tervana_idx_history_series ON history (deviceid, channelid, stime, station, pv);",
    "CREATE INDEX IF NOT EXISTS tervana_idx_alarm_device_time ON alarm (deviceid, stime);",
    "CREATE INDEX IF NOT EXISTS tervana_idx_alarm_time ON alarm (stime);",
};

// The indexes that earlier releases made (the history index without the values, under two
// names); dropped when the new ones are added, so a file keeps one set. A table of such a name
// stays.
inline constexpr std::array<const char*, 4> kEarlierHistoryIndexes{
    "DROP INDEX IF EXISTS history_device_channel_time;",
    "DROP INDEX IF EXISTS tervana_idx_history_device_channel_time;",
    "DROP INDEX IF EXISTS alarm_device_time;",
    "DROP INDEX IF EXISTS alarm_time;",
};

inline constexpr unsigned kHistoryDbVersion = 20230501;

// The owner's write-ahead log is cut back to this size whenever it starts over; a fold waits
// while the log has grown past kMaxWalBytes because a reader keeps it from starting over.
inline constexpr long long kWalKeptBytes = 16LL << 20;
inline constexpr long long kMaxWalBytes = 64LL << 20;

// How long a statement waits for a file that another program has locked.
inline constexpr int kHistoryDbBusyTimeoutMs = 60000;
