#include "history/HistoryImport.h"

#include "history/HistoryDb.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryImportChecks.h"
#include "history/SQLTaskPool.h"
#include "history/SqliteException.h"
#include "model/ChartSettings.h"
#include "model/TextHelpers.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The files the engine keeps beside a database while it is used or after a crash.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};
// An import's folder is the database file's name with this and six characters after it.
constexpr const char* kFolderInfix = ".import-";
constexpr const char* kStagedName = "import.db3";
constexpr const char* kPreviousName = "previous.db3";

std::mutex g_hookLock;
std::function<void(const char*)> g_stepHook;

void StepDone(const char* step)
{
    std::lock_guard lock(g_hookLock);
    if (g_stepHook) {
        g_stepHook(step);
    }
}

std::string SystemError(const std::string& what, int code)
{
    return what + ": " + std::strerror(code);
}

ImportCheck Refuse(ImportProblem problem, const std::string& reason)
{
    return ImportCheck{problem, reason};
}

// Engine errors that say the copy could not be worked on, not that the file is bad.
bool IsStagingError(const CSqliteException& e)
{
    return e.Code() == SQLITE_FULL || e.Code() == SQLITE_IOERR || e.Code() == SQLITE_CANTOPEN ||
           e.Code() == SQLITE_READONLY || e.Code() == SQLITE_NOMEM;
}

// Copies the user's file (links followed) and the log or journal the engine needs to read its
// committed state.
void CopyWithCompanions(const std::string& source, const std::string& copy)
{
    const std::string real = fs::canonical(source).string();
    fs::copy_file(real, copy);
    for (const char* suffix : {"-wal", "-journal"}) {
        std::error_code ec;
        if (fs::exists(real + suffix, ec)) {
            fs::copy_file(real + suffix, copy + suffix);
        }
    }
}

// The room a staged copy takes: the file and the log or journal copied with it, and the log
// once more when the engine folds it into the copy.
uint64_t StagingSpaceNeeded(const std::string& source)
{
    std::error_code ec;
    const std::string real = fs::canonical(source, ec).string();
    auto size = [&ec](const std::string& file) -> uint64_t {
        const uintmax_t bytes = fs::file_size(file, ec);
        return ec ? 0 : bytes;
    };
    return size(real) + 2 * size(real + "-wal") + size(real + "-journal");
}

// Opens the copy, takes its committed state into the file itself and checks it.
std::string CheckedCopyRefusal(const std::string& staged)
{
    CSqliteDb db;
    db.Open(staged, SQLITE_OPEN_READWRITE);
    if (std::string refusal = OwnershipRefusal(db); !refusal.empty()) {
        return refusal;
    }
    // A file in write-ahead-log mode is folded into one rollback-journal file.
    db.ExecDml("PRAGMA journal_mode = DELETE;");
    for (auto* check : {&QuickCheckRefusal, &SchemaRefusal}) {
        if (std::string refusal = check(db); !refusal.empty()) {
            return refusal;
        }
    }
    db.Close();
    OpenHistoryDbFile(db, staged);
    return ProbeRefusal(db);
}

// Renames `from` over `to`; the errno value of a failure, or 0.
int RenameOver(const std::string& from, const std::string& to)
{
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves the live file's companions (a journal left by a crash) to go with the file set aside.
void MoveCompanions(const std::string& from, const std::string& to)
{
    for (const char* suffix : kCompanionSuffixes) {
        std::error_code ec;
        fs::remove(to + suffix, ec);
        if (fs::exists(from + suffix, ec)) {
            fs::rename(from + suffix, to + suffix, ec);
        }
    }
}

// Keeps the live file at `aside` as well: a second name for it, or a copy where the file
// system has none.
int SetAside(const std::string& live, const std::string& aside)
{
    std::error_code ec;
    if (!fs::exists(live, ec)) {
        return 0;
    }
    if (link(live.c_str(), aside.c_str()) != 0) {
        fs::copy_file(live, aside, ec);
        if (ec) {
            return ec.value();
        }
    }
    MoveCompanions(live, aside);
    return 0;
}

}  // namespace

std::string CHistoryImport::NoRoomOr(const std::string& reason) const
{
    const uint64_t needed = StagingSpaceNeeded(m_source);
    if (m_roomBefore >= needed) {
        return reason;
    }
    return "磁盘空间不足：导入需要约 " + FormatByteSize(needed) + " 的空间，数据库所在磁盘只剩 " +
           FormatByteSize(m_roomBefore) + "。";
}

CHistoryImport::~CHistoryImport()
{
    if (!m_keepFolder) {
        RemoveFolder();
    }
}

void CHistoryImport::RemoveFolder()
{
    if (!m_folder.empty()) {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
        m_folder.clear();
    }
}

ImportCheck CHistoryImport::Stage()
{
    ImportCheck check = StageInFolder();
    if (check.problem != ImportProblem::None) {
        RemoveFolder();
    }
    return check;
}

ImportCheck CHistoryImport::StageInFolder()
{
    if (!OwnsHistoryDb(GetDatabasePath())) {
        return Refuse(ImportProblem::NotOwner, NotOwnerText(GetDatabasePath()));
    }
    if (m_source.empty()) {
        return Refuse(ImportProblem::Refused, "no file given");
    }
    std::error_code ec;
    if (!fs::is_regular_file(m_source, ec)) {
        return Refuse(ImportProblem::Refused, m_source + ": no such file");
    }
    const std::string live = HistoryDbFile();
    std::string pattern = live + kFolderInfix + "XXXXXX";
    if (!mkdtemp(pattern.data())) {
        return Refuse(ImportProblem::Staging, SystemError("cannot create a folder beside " + live, errno));
    }
    m_folder = pattern;
    const fs::space_info space = fs::space(m_folder, ec);
    m_roomBefore = ec ? UINTMAX_MAX : space.available;
    const std::string staged = m_folder + "/" + kStagedName;
    try {
        CopyWithCompanions(m_source, staged);
    } catch (const fs::filesystem_error& e) {
        return Refuse(ImportProblem::Staging, NoRoomOr("cannot copy " + m_source + ": " + e.code().message()));
    }
    try {
        if (std::string refusal = CheckedCopyRefusal(staged); !refusal.empty()) {
            return Refuse(ImportProblem::Refused, m_source + ": " + refusal);
        }
    } catch (const CSqliteException& e) {
        if (IsStagingError(e)) {
            return Refuse(ImportProblem::Staging, NoRoomOr(m_source + ": " + e.what()));
        }
        return Refuse(ImportProblem::Refused, m_source + ": " + e.what());
    }
    m_staged = true;
    return {};
}

bool CHistoryImport::Replace(std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    if (!m_staged) {
        return fail("the file was not checked");
    }
    if (!OwnsHistoryDb(GetDatabasePath())) {
        return fail(NotOwnerText(GetDatabasePath()));
    }
    const std::string live = HistoryDbFile();
    const std::string aside = m_folder + "/" + kPreviousName;
    // Rows logged into the old database go with it, not into the imported one.
    if (std::string why; !GetSQLTaskPool().FoldRecentRows(&why)) {
        return fail(why);
    }
    CloseHistoryDb();
    if (const int code = SetAside(live, aside); code != 0) {
        OpenHistoryDb();
        return fail(SystemError("cannot keep " + live + " aside", code));
    }
    StepDone("aside");
    if (const int code = RenameOver(m_folder + "/" + kStagedName, live); code != 0) {
        OpenHistoryDb();
        return fail(SystemError("cannot put the file in place of " + live, code));
    }
    StepDone("swapped");
    std::string openError;
    if (OpenHistoryDb(&openError)) {
        // Confirmed: the old file goes now, so a crash from here on keeps the imported one.
        RemoveFolder();
        m_staged = false;
        StepDone("confirmed");
        return true;
    }
    if (const int code = RenameOver(aside, live); code != 0) {
        // The folder holds the only copy of the old file: the next start puts it back.
        m_keepFolder = true;
        return fail(openError + "; " + SystemError("cannot put " + live + " back", code));
    }
    MoveCompanions(aside, live);
    OpenHistoryDb();
    return fail(openError);
}

bool ValidateHistoryDbFile(const std::string& path, std::string* error)
{
    CHistoryImport import(path);
    const ImportCheck check = import.Stage();
    if (error) {
        *error = check.reason;
    }
    return check.problem == ImportProblem::None;
}

bool ReplaceHistoryDb(const std::string& path, std::string* error)
{
    CHistoryImport import(path);
    const ImportCheck check = import.Stage();
    if (check.problem != ImportProblem::None) {
        if (error) {
            *error = check.reason;
        }
        return false;
    }
    return import.Replace(error);
}

void RecoverInterruptedImports()
{
    const fs::path live = HistoryDbFile();
    const std::string prefix = live.filename().string() + kFolderInfix;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(live.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || !entry.is_directory(ec)) {
            continue;
        }
        const fs::path aside = entry.path() / kPreviousName;
        // Set aside and the new file no longer staged: it was renamed in place but never
        // reported open. The old file goes back.
        if (fs::exists(aside, ec) && !fs::exists(entry.path() / kStagedName, ec)) {
            if (RenameOver(aside.string(), live.string()) != 0) {
                continue;  // kept for the next start
            }
            MoveCompanions(aside.string(), live.string());
        }
        fs::remove_all(entry.path(), ec);
    }
}

void SetImportStepHook(std::function<void(const char* step)> hook)
{
    std::lock_guard lock(g_hookLock);
    g_stepHook = std::move(hook);
}
