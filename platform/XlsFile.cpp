#include "platform/XlsFile.h"

#include "platform/AtomicFile.h"
#include "platform/CompoundFile.h"
#include "platform/Workbook.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <string_view>

namespace {

// Bytes written between two looks at the cancel flag.
constexpr size_t kCancelChunk = 256 * 1024;

bool Cancelled(const XlsCancelCheck& cancel)
{
    return cancel && cancel();
}

// Writes the parts one after the other and flushes them, looking at the cancel flag before each
// chunk of kCancelChunk bytes and once the data is on disk: the rename that follows takes no
// time worth a look.
int WriteUnlessCancelled(int fd, std::initializer_list<std::string_view> parts, const XlsCancelCheck& cancel)
{
    size_t sinceLook = kCancelChunk;
    for (std::string_view bytes : parts) {
        while (!bytes.empty()) {
            if (sinceLook == kCancelChunk) {
                if (Cancelled(cancel)) {
                    return ECANCELED;
                }
                sinceLook = 0;
            }
            const ssize_t written = write(fd, bytes.data(), std::min(bytes.size(), kCancelChunk - sinceLook));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return written < 0 ? errno : ENOSPC;
            }
            bytes.remove_prefix(static_cast<size_t>(written));
            sinceLook += static_cast<size_t>(written);
        }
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
    // The workbook stream goes to the file as it is, between the compound file's head and tail.
    const std::string stream = workbook.ToBiff8();
    const CompoundFileFrame frame = FrameCompoundFile(u"Workbook", stream.size());
    return WriteFileAtomicallyWith(
        path, [&](int fd) { return WriteUnlessCancelled(fd, {frame.head, stream, frame.tail}, cancel); }, error);
}
