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

// Writes bytes to the file in turn, looking at the cancel flag before each chunk of
// kCancelChunk bytes; the first failure (an errno value, ECANCELED for a cancel) stops it.
class CancellableWrites {
public:
    CancellableWrites(int fd, const XlsCancelCheck& cancel) : m_fd(fd), m_cancel(cancel) {}

    bool Write(std::string_view bytes)
    {
        while (!bytes.empty() && m_error == 0) {
            if (m_sinceLook == kCancelChunk) {
                if (Cancelled(m_cancel)) {
                    m_error = ECANCELED;
                    break;
                }
                m_sinceLook = 0;
            }
            const ssize_t written = write(m_fd, bytes.data(), std::min(bytes.size(), kCancelChunk - m_sinceLook));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                m_error = written < 0 ? errno : ENOSPC;
                break;
            }
            bytes.remove_prefix(static_cast<size_t>(written));
            m_sinceLook += static_cast<size_t>(written);
        }
        return m_error == 0;
    }

    // Flushes what was written and looks at the cancel flag a last time: the rename that
    // follows takes no time worth a look.
    int Finish()
    {
        if (m_error == 0 && fsync(m_fd) != 0) {
            m_error = errno;
        }
        if (m_error == 0 && Cancelled(m_cancel)) {
            m_error = ECANCELED;
        }
        return m_error;
    }

private:
    int m_fd;
    const XlsCancelCheck& m_cancel;
    size_t m_sinceLook = kCancelChunk;
    int m_error = 0;
};

}  // namespace

bool WriteXlsFile(const Workbook& workbook, const std::string& path, std::string* error,
                  const XlsCancelCheck& cancel)
{
    if (Cancelled(cancel)) {
        return false;
    }
    // The workbook stream goes to the file as it is built, between the compound file's head and
    // tail, which its size alone decides.
    const Biff8Layout layout = workbook.LayOutBiff8();
    const CompoundFileFrame frame = FrameCompoundFile(u"Workbook", layout.size);
    return WriteFileAtomicallyWith(
        path,
        [&](int fd) {
            CancellableWrites file(fd, cancel);
            file.Write(frame.head);
            const bool whole =
                workbook.WriteBiff8(layout, [&file](std::string_view chunk) { return file.Write(chunk); });
            file.Write(frame.tail);
            const int failure = file.Finish();
            return failure != 0 ? failure : whole ? 0 : EIO;
        },
        error);
}
