/*
 * Replaces files without leaving a partial one. A save resolves symbolic links to the real target,
 * creates a unique temporary file with mkstemp in the target's folder, copies the target's
 * permissions onto it, and fills it through a caller's callback. The file is then fsynced, closed
 * and renamed over the target. Keeping the temporary file beside the target keeps the rename
 * within one filesystem. Any failure removes the temporary file and reports the failed step
 * together with the strerror text.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Links followed before a chain counts as a loop, as the kernel counts them.
constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // The folder keeps its trailing slash, so "/a/b.xml" gives "/a/"; a bare name gives "./", so
    // callers can append a name directly.
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Fail(std::string* error, const std::string& what, int code)
{
    // Always returns false, so a caller can return its result directly.
    if (error) {
        *error = what + ": " + std::strerror(code);
    }
    return false;
}

// The permissions of the file being replaced; a new file gets the usual 0666 less umask.
void TakePermissions(int fd, const std::string& target)
{
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0) {
        // mkstemp creates the file as 0600; the 07777 mask also carries the setuid, setgid and
        // sticky bits.
        fchmod(fd, existing.st_mode & 07777);
    } else {
        // umask can be read only by setting it, so it is set to 0 and restored at once.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
}

int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes is reported as ENOSPC so the loop cannot spin.
        if (written <= 0) {
            return written < 0 ? errno : ENOSPC;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

}  // namespace

bool ResolveSaveTarget(const std::string& path, std::string& target, int& code)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = current;  // a file, or none yet: the save creates it
            return true;
        }
        // One byte more than st_size lets a truncated read show up as length == size; an st_size
        // of 0 falls back to 4096.
        std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const ssize_t length = readlink(current.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<size_t>(length) >= link.size()) {
            code = length < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        link.resize(static_cast<size_t>(length));
        // A relative link is resolved from the link's own folder, so "/d/x.xml" pointing to
        // "../y.xml" gives "/d/../y.xml".
        current = link.starts_with('/') ? link : FolderOf(current) + link;
    }
    code = ELOOP;
    return false;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error)
{
    return WriteFileAtomicallyWith(path, [bytes](int fd) { return WriteAll(fd, bytes); }, error);
}

bool WriteFileAtomicallyWith(const std::string& path, const FileContentWriter& writeContent, std::string* error)
{
    std::string target;
    int code = 0;
    if (!ResolveSaveTarget(path, target, code)) {
        return Fail(error, "cannot follow the link " + path, code);
    }
    std::string temp = FolderOf(target) + "." + NameOf(target) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        return Fail(error, "cannot create a temporary file beside " + target, errno);
    }
    TakePermissions(fd, target);
    const char* failed = nullptr;
    // Only the first failure is kept, and the descriptor is still closed after a write or flush
    // failure.
    if ((code = writeContent(fd)) != 0) {
        failed = "cannot write ";
    } else if (fsync(fd) != 0) {
        code = errno;
        failed = "cannot flush ";
    }
    if (close(fd) != 0 && !failed) {
        code = errno;
        failed = "cannot close ";
    }
    if (!failed && rename(temp.c_str(), target.c_str()) != 0) {
        code = errno;
        failed = "cannot replace ";
    }
    // Only the rename touches the target, so on any failure it is left as it was.
    if (failed) {
        unlink(temp.c_str());
        return Fail(error, failed + target, code);
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // bad() reports a read error.
    if (in.bad()) {
        return false;
    }
    bytes = std::move(buffer).str();
    return true;
}
