#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Importing a database file in place of the history database. The user's file is only read:
// it is copied once, with its write-ahead log and journal, into a private folder beside the
// database file, where the copy takes its committed state, becomes a rollback-journal file
// and is checked before anything is replaced.

enum class ImportProblem {
    None,
    Refused,  // the file is no history database that the program can write to
    Staging,  // the copy could not be made or checked (no room, no access): the file may be good
    NotOwner,  // another program owns the database: this one changes nothing
};

struct ImportCheck {
    ImportProblem problem = ImportProblem::None;
    std::string reason;  // empty with ImportProblem::None
};

// One import: Stage copies and checks the file (on any thread; it may take a while for a
// large file), Replace puts the checked copy in place (on the thread that owns the
// database). The folder goes with the object, unless it holds the only copy of the old file.
class CHistoryImport {
public:
    explicit CHistoryImport(std::string source) : m_source(std::move(source)) {}
    ~CHistoryImport();
    CHistoryImport(const CHistoryImport&) = delete;
    CHistoryImport& operator=(const CHistoryImport&) = delete;

    // Accepts a history database of this system (the three tables made as the program makes
    // them, an `author` row equal to our maker tag ignoring case, no triggers or views, only
    // non-unique indexes over plain columns) that is undamaged (quick_check), opens as the
    // program opens its database and takes rows like the program's own.
    ImportCheck Stage();
    // Closes the database and puts the staged file in its place with one rename; the old file
    // is kept aside until the new one is open, then removed, so the import is final when this
    // returns true; when the open fails it is put back and opened again (false, `error`
    // saying why).
    bool Replace(std::string* error = nullptr);

private:
    ImportCheck StageInFolder();
    // `reason`, or that the disk has no room for the staged copy when it has too little.
    std::string NoRoomOr(const std::string& reason) const;
    void RemoveFolder();

    std::string m_source;
    std::string m_folder;
    bool m_staged = false;
    bool m_keepFolder = false;
    uintmax_t m_roomBefore = 0;  // free bytes beside the database before staging
};

// True when the file at `path` can be imported (CHistoryImport::Stage); `error` says why not.
bool ValidateHistoryDbFile(const std::string& path, std::string* error = nullptr);
// Stages and checks the file, then replaces the database with it (CHistoryImport).
bool ReplaceHistoryDb(const std::string& path, std::string* error = nullptr);

// Puts right what an import that was killed left beside the database file: an old file that
// was set aside goes back in place, and the import's folders go. Called by the owner's first
// open, before the database is opened.
void RecoverInterruptedImports();

// Test seam: called with the name of each step of Replace ("aside", "swapped", "confirmed")
// once it is done.
void SetImportStepHook(std::function<void(const char* step)> hook);
