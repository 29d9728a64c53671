/*
 * Holds one exclusive flock on the database's "-owner" file for this process, so one program per
 * folder owns the database, and stores one file name in that same file. Take, check and release
 * share a descriptor and path under one mutex. The recorded name is written only while the lock is
 * held and is read back without it.
 */
#include "history/HistoryDbOwner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

namespace {

std::mutex g_ownerLock;
// Closing this descriptor gives the lock up; it is -1 while nothing is owned.
int g_ownerFd = -1;
std::string g_ownedPath;

void ReleaseLocked()
{
    if (g_ownerFd >= 0) {
        close(g_ownerFd);  // ends the lock
        g_ownerFd = -1;
    }
    g_ownedPath.clear();
}

}  // namespace

bool TakeHistoryDbOwnership(const std::string& dbPath, std::string* error, bool* heldByOther)
{
    std::lock_guard lock(g_ownerLock);
    if (heldByOther) {
        *heldByOther = false;
    }
    // The same path again keeps its lock; any other path releases the old one first, so a failed
    // take leaves nothing owned.
    if (g_ownerFd >= 0 && g_ownedPath == dbPath) {
        return true;
    }
    ReleaseLocked();
    const std::string lockPath = dbPath + "-owner";
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        // flock needs only a readable descriptor, but a record cannot then be written.
        fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);  // a lock needs no write access
    }
    if (fd < 0) {
        if (error) {
            *error = "无法在数据库目录中建立文件 " + lockPath + "（" +
                     std::error_code(errno, std::generic_category()).message() + "）";
        }
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        close(fd);
        // Only EWOULDBLOCK counts as another holder; other flock errors are plain failures.
        if (heldByOther) {
            *heldByOther = code == EWOULDBLOCK;
        }
        if (error) {
            *error = code == EWOULDBLOCK
                         ? "历史数据库已由同一目录中运行的另一个程序使用（" + lockPath + "）"
                         : "无法锁定 " + lockPath + "（" + std::error_code(code, std::generic_category()).message() + "）";
        }
        return false;
    }
    g_ownerFd = fd;
    g_ownedPath = dbPath;
    return true;
}

bool OwnsHistoryDb(const std::string& dbPath)
{
    std::lock_guard lock(g_ownerLock);
    return g_ownerFd >= 0 && g_ownedPath == dbPath;
}

std::string NotOwnerText(const std::string& dbPath)
{
    return "历史数据库 " + dbPath + " 正由同一目录中运行的另一个程序使用，本程序只能读取，不能修改。";
}

bool RecordRecentFileName(const std::string& name)
{
    std::lock_guard lock(g_ownerLock);
    if (g_ownerFd < 0) {
        return false;
    }
    // One write of the whole record: a reader sees the old name or the new one, and a record
    // without its newline as none.
    const std::string record = name.empty() ? std::string() : name + "\n";
    struct stat info {};
    if (record.empty() && fstat(g_ownerFd, &info) == 0 && info.st_size == 0) {
        return true;  // nothing recorded: a lock file opened only for reading serves as well
    }
    if (pwrite(g_ownerFd, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size())) {
        return false;
    }
    // Truncating drops an older, longer name's tail: writing "ab\n" over "abcd\n" briefly leaves
    // "ab\nd\n", which is rejected for its inner newline, then "ab\n".
    return ftruncate(g_ownerFd, static_cast<off_t>(record.size())) == 0;
}

std::string RecordedRecentFileName(const std::string& dbPath)
{
    std::ifstream file(dbPath + "-owner", std::ios::binary);
    std::string record((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (record.empty() || record.back() != '\n') {
        return {};
    }
    record.pop_back();
    // Any slash or inner newline makes the record count as none.
    if (record.find('/') != std::string::npos || record.find('\n') != std::string::npos) {
        return {};
    }
    return record;
}

void ReleaseHistoryDbOwnership()
{
    std::lock_guard lock(g_ownerLock);
    ReleaseLocked();
}
