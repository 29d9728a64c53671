#include "history/HistoryFileSteps.h"

#include "history/BackupMarks.h"
#include "history/HistoryDb.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryDbSharedRead.h"
#include "history/HistoryJobConnection.h"
#include "history/HistoryNotices.h"
#include "history/SQLTaskPool.h"
#include "history/StepProbe.h"
#include "model/ChartSettings.h"
#include "platform/AtomicFile.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace {

std::string SystemReason(int code)
{
    return std::error_code(code, std::generic_category()).message();
}

constexpr const char* kPartMark = ".part-";

// What a backup killed midway left in `folder`: part files (and their journals) that no
// backup has written for a minute.
void RemoveStalePartFiles(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    const auto stale = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        const size_t mark = name.rfind(kPartMark);
        if (mark == std::string::npos) {
            continue;
        }
        std::string tail = name.substr(mark + std::strlen(kPartMark));
        if (tail.ends_with("-journal")) {
            tail.resize(tail.size() - std::strlen("-journal"));
        }
        if (tail.size() == 6 && entry.last_write_time(ignored) < stale) {
            fs::remove(entry.path(), ignored);
        }
    }
}

// The mode a file newly written by the user gets: 0666 less the process's umask.
mode_t NewFileMode()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            std::string mask;
            status >> mask;
            return static_cast<mode_t>(0666 & ~std::stoul(mask, nullptr, 8));
        }
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0644;
}

}  // namespace

DatabaseStep BackupHistoryDb(const std::string& target)
{
    DatabaseStep step;
    step.reopened = true;  // the database stays as it is
    std::string file;
    int code = 0;
    if (!ResolveSaveTarget(target, file, code)) {
        step.reason = FailureText("无法写入备份文件 " + target, SystemReason(code));
        return step;
    }
    RemoveStalePartFiles(std::filesystem::path(file).parent_path());
    ReachStep();
    const BackupMark mark(file);  // the part file of a killed backup goes at the next start
    const std::string& part = mark.Part();
    if (part.empty()) {
        step.reason = FailureText("无法写入备份文件 " + file, SystemReason(errno));
        return step;
    }
    // The database and the rows not yet folded, read at one moment under shared locks: no fold
    // or commit changes either file while they are copied.
    try {
        ReachStep();
        CopyWithOwnersRows(part);
    } catch (const std::exception& e) {
        unlink(part.c_str());
        unlink((part + "-journal").c_str());
        const std::atomic<bool>* cancel = JobCancelFlag();
        step.cancelled = cancel != nullptr && cancel->load();
        step.reason = step.cancelled ? std::string() : FailureText("无法复制历史数据库", e);
        return step;
    }
    // The mode of the file it replaces, else that of a new file of the user's.
    struct stat replaced {};
    const mode_t mode = stat(file.c_str(), &replaced) == 0 ? (replaced.st_mode & 07777) : NewFileMode();
    ReachStep();
    const bool moded = chmod(part.c_str(), mode) == 0;
    ReachStep();
    if (!moded || rename(part.c_str(), file.c_str()) != 0) {
        step.reason = FailureText("无法写入备份文件 " + file, SystemReason(errno));
        unlink(part.c_str());
        return step;
    }
    ReachStep();
    step.done = true;
    return step;
}

DatabaseStep ResetHistoryDb()
{
    const std::string db = HistoryDbFile();
    DatabaseStep step;
    if (!OwnsHistoryDb(GetDatabasePath())) {
        step.reason = NotOwnerText(GetDatabasePath());
        step.reopened = g_bHistoryDbOpen;
        return step;
    }
    CloseHistoryDb();
    // The rows not yet folded go with the file: a new database holds none. The new file is
    // made while the writer is closed; the program's connection opens it once the writer has
    // let go, as every open takes the connection before the writer.
    step.done = GetSQLTaskPool().WithFilesClosed(
        [&] {
            if (unlink(db.c_str()) != 0) {
                step.reason = SystemReason(errno);
                return false;
            }
            // A log another program keeps open would be read into the new file.
            for (const char* companion : {"-wal", "-shm", "-journal"}) {
                unlink((db + companion).c_str());
            }
            try {
                CSqliteDb fresh;
                OpenHistoryDbFile(fresh, db);
            } catch (const std::exception&) {
                // the old file is gone all the same; the open below tries again and tells why
            }
            return true;
        },
        true);
    step.reopened = OpenHistoryDb();
    return step;
}
