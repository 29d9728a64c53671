#pragma once
#include "history/FileIdentity.h"
#include "history/SqliteDb.h"

#include <memory>
#include <string>

// A short read of the owner's file of recent rows on a connection of its own.
//
// A program that reads another program's database keeps such connections from one read to the
// next (at most kKeptReads, each with a page cache of at most kCacheKiB and no read
// transaction between reads): a new connection maps the index of the file's write-ahead log and
// reads its schema, and its close unmaps that index again, which costs more than the read. A
// kept connection serves only while the file, its log and the log's index are the ones it
// opened, so an owner that set the file aside, removed it or made it anew is followed. The
// owner keeps none: its writer renames, removes and salvages that file in the same process,
// where the engine shares one lock and one log index among the connections to a file.
class OwnersFileRead {
public:
    static constexpr int kKeptReads = 2;
    static constexpr int kCacheKiB = 1024;

    OwnersFileRead() = default;
    // A read that was not ended closes its connection.
    ~OwnersFileRead();
    OwnersFileRead(const OwnersFileRead&) = delete;
    OwnersFileRead& operator=(const OwnersFileRead&) = delete;

    // Starts a read of the file at `path`; false when there is none. Raises the engine's error.
    bool Begin(const std::string& path);
    CSqliteDb& Db() { return *m_db; }
    // Ends the read; its connection is kept when it may be.
    void End();

    // The file, its log and the log's index as they are at one path.
    struct Files {
        FileIdentity file;
        FileIdentity log;
        FileIdentity index;

        static Files At(const std::string& path);
        bool operator==(const Files& other) const;
    };

private:
    std::unique_ptr<CSqliteDb> m_db;
    std::string m_path;
    Files m_files;
    bool m_keepable = false;
};

// Closes the connections kept (the database is closed or opened anew).
void DropKeptOwnersFileReads();
