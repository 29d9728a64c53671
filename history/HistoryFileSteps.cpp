#include "history/HistoryFileSteps.h"

#include "history/HistoryDb.h"
#include "history/HistoryNotices.h"
#include "history/SQLTaskPool.h"
#include "model/ChartSettings.h"
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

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

DatabaseStep BackupHistoryDb(const std::string& target)
{
    const std::string db = GetDatabasePath();
    DatabaseStep step;
    CloseHistoryDb();
    // Every logged row goes into the copy, and no fold changes the file while it is copied.
    auto copy = [&] {
        const int in = open(db.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            step.reason = FailureText("无法读取 " + db, SystemReason(errno));
            return false;
        }
        std::string why;
        const bool copied = WriteFileAtomicallyWith(target, [in](int out) { return CopyBytes(in, out); }, &why);
        close(in);
        if (!copied) {
            step.reason = FailureText("无法写入备份文件", why);
        }
        return copied;
    };
    step.done = GetSQLTaskPool().WithRowsFolded(copy, &step.reason);
    step.reopened = OpenHistoryDb();
    return step;
}

DatabaseStep ResetHistoryDb()
{
    const std::string db = HistoryDbFile();
    DatabaseStep step;
    CloseHistoryDb();
    // The rows not yet folded go with the file: a new database holds none.
    step.done = GetSQLTaskPool().WithFilesClosed(
        [&] {
            const bool removed = unlink(db.c_str()) == 0;
            if (!removed) {
                step.reason = SystemReason(errno);
            }
            step.reopened = OpenHistoryDb();
            return removed;
        },
        true);
    return step;
}
