#include "platform/XlsFile.h"

#include "platform/AtomicFile.h"
#include "platform/CompoundFile.h"
#include "platform/Workbook.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace {

// Bytes written between two looks at the cancel flag.
constexpr size_t kCancelChunk = 256 * 1024;

bool Cancelled(const XlsCancelCheck& cancel)
{
    return cancel && cancel();
}

// Writes the bytes in chunks and flushes them, looking at the cancel flag between the chunks
// and once the data is on disk: the rename that follows takes no time worth a look.
int WriteUnlessCancelled(int fd, std::string_view bytes, const XlsCancelCheck& cancel)
{
    while (!bytes.empty()) {
        if (Cancelled(cancel)) {
            return ECANCELED;
        }
        const ssize_t written = write(fd, bytes.data(), std::min(bytes.size(), kCancelChunk));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return written < 0 ? errno : ENOSPC;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    if (fsync(fd) != 0) {
        return errno;
    }
    return Cancelled(cancel) ? ECANCELED : 0;
}

}  // namespace

bool WriteXlsFile(const Workbook& workbook, const std::string& path, std::string* error,
                  const XlsCancelCheck& cancel)
{
    if (Cancelled(cancel)) {
        return false;
    }
    const std::string file = BuildCompoundFile(u"Workbook", workbook.ToBiff8());
    return WriteFileAtomicallyWith(path, [&](int fd) { return WriteUnlessCancelled(fd, file, cancel); }, error);
}
