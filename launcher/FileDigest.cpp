/*
 * Hashes a file with MD5 in 64 KiB blocks and returns the hex digest only when reading reached end
 * of file.
 */
#include "launcher/FileDigest.h"

#include "platform/Md5.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::string GetFileMD5(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    Md5 md5;
    char block[65536];
    bool complete = false;
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got > 0) {
            md5.Update(block, size_t(got));
        } else if (got == 0) {
            complete = true;
            break;
        } else if (errno != EINTR) {
            break;
        }
    }
    close(fd);
    return complete ? Md5Hex(md5.Finish()) : std::string();
}
