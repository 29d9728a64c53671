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

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

bool Fail(std::string* error, const std::string& what, int code)
{
    if (error) {
        *error = what + ": " + std::strerror(code);
    }
    return false;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error)
{
    std::string temp = FolderOf(path);
    if (temp.back() != '/') {
        temp += '/';
    }
    const size_t slash = path.find_last_of('/');
    temp += "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        return Fail(error, "cannot create a temporary file beside " + path, errno);
    }
    // Keep the permissions of the file being replaced; a new file gets the usual 0644 less umask.
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) {
        fchmod(fd, existing.st_mode & 07777);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            const int code = written < 0 ? errno : ENOSPC;
            close(fd);
            unlink(temp.c_str());
            return Fail(error, "cannot write " + path, code);
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (fsync(fd) != 0) {
        const int code = errno;
        close(fd);
        unlink(temp.c_str());
        return Fail(error, "cannot flush " + path, code);
    }
    if (close(fd) != 0) {
        const int code = errno;
        unlink(temp.c_str());
        return Fail(error, "cannot close " + path, code);
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        unlink(temp.c_str());
        return Fail(error, "cannot replace " + path, code);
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
    if (in.bad()) {
        return false;
    }
    bytes = std::move(buffer).str();
    return true;
}
