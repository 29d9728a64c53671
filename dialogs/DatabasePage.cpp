#include "dialogs/DatabasePage.h"

#include "framework/StringTable.h"
#include "history/HistoryDb.h"
#include "history/HistoryMaintenance.h"
#include "model/ChartSettings.h"
#include "model/TextHelpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string SystemReason(int code)
{
    return std::error_code(code, std::generic_category()).message();
}

// A new file beside `target`, made with the permissions a file of the user gets; its
// descriptor, with its path in `path`, or -1.
int CreateFileBeside(const std::string& target, std::string& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = target + ".part" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

bool CopyBytes(int in, int out)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                return false;
            }
            done += put;
        }
    }
}

// Copies `source` to a new file beside `target`, flushed to disk; the new file's path, or
// empty with `error` set.
std::string CopyBeside(const std::string& source, const std::string& target, std::string& error)
{
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = "cannot read " + source + ": " + SystemReason(errno);
        return {};
    }
    std::string path;
    const int out = CreateFileBeside(target, path);
    if (out < 0) {
        error = "cannot create a file beside " + target + ": " + SystemReason(errno);
        close(in);
        return {};
    }
    bool ok = CopyBytes(in, out) && fsync(out) == 0;
    const int code = errno;
    close(in);
    ok = close(out) == 0 && ok;
    if (!ok) {
        error = "cannot copy " + source + " to " + path + ": " + SystemReason(code);
        unlink(path.c_str());
        return {};
    }
    return path;
}

}  // namespace

DatabaseInfo ReadDatabaseInfo()
{
    DatabaseInfo info;
    info.path = GetDatabasePath();
    GetHistoryDbSize(info.sizeText);
    if (info.path.size() > 2) {
        info.hasDiskSpace = true;
        GetDiskSpaceText(fs::path(info.path).parent_path().string(), info.diskFreeText, info.diskTotalText);
    }
    CountHistoryRecords(info.historyCount);
    CountAlarmRecords(info.alarmCount);
    return info;
}

std::string DefaultBackupFileName(const std::tm& local)
{
    char name[64];
    std::snprintf(name, sizeof name, LoadString(10466).c_str(), local.tm_year + 1900u, local.tm_mon + 1u,
                  static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                  static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
    return name;
}

std::string WithDb3Extension(const std::string& path)
{
    return fs::path(path).has_extension() ? path : path + ".db3";
}

bool BackupHistoryDb(const std::string& target, std::string* error)
{
    const std::string db = GetDatabasePath();
    std::string failure;
    CloseHistoryDb();
    const std::string copy = CopyBeside(db, target, failure);
    bool ok = !copy.empty();
    if (ok) {
        std::error_code ec;
        fs::rename(copy, target, ec);
        if (ec) {
            failure = "cannot replace " + target + ": " + ec.message();
            fs::remove(copy, ec);
            ok = false;
        }
    }
    OpenHistoryDb();
    if (!ok && error) {
        *error = failure;
    }
    return ok;
}

bool ResetHistoryDb(std::string* reason)
{
    const std::string db = GetDatabasePath();
    CloseHistoryDb();
    const bool deleted = unlink(db.c_str()) == 0;
    const int code = errno;
    OpenHistoryDb();
    if (!deleted && reason) {
        *reason = SystemReason(code);
    }
    return deleted;
}
