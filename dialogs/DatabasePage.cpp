#include "dialogs/DatabasePage.h"

#include "framework/StringTable.h"
#include "history/HistoryDb.h"
#include "history/HistoryMaintenance.h"
#include "model/ChartSettings.h"
#include "model/TextHelpers.h"
#include "platform/AtomicFile.h"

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

// Copies what remains of `in` to `out`; 0, or the errno value of the failure.
int CopyBytes(int in, int out)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0) {
            return 0;
        }
        if (got < 0) {
            return errno;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                return errno;
            }
            done += put;
        }
    }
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

DatabaseStep BackupHistoryDb(const std::string& target)
{
    const std::string db = GetDatabasePath();
    DatabaseStep step;
    CloseHistoryDb();
    const int in = open(db.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        step.reason = "cannot read " + db + ": " + SystemReason(errno);
    } else {
        step.done = WriteFileAtomicallyWith(target, [in](int out) { return CopyBytes(in, out); }, &step.reason);
        close(in);
    }
    step.reopened = OpenHistoryDb();
    return step;
}

DatabaseStep ResetHistoryDb()
{
    const std::string db = HistoryDbFile();
    DatabaseStep step;
    CloseHistoryDb();
    step.done = unlink(db.c_str()) == 0;
    if (!step.done) {
        step.reason = SystemReason(errno);
    }
    step.reopened = OpenHistoryDb();
    return step;
}
