#include "history/BackupMarks.h"

#include "history/StepProbe.h"
#include "model/ChartSettings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarkInfix = "-backup-";
constexpr const char* kPartInfix = ".part-";
constexpr size_t kSuffixLength = 6;  // mkstemp's XXXXXX

std::string MarkPrefix()
{
    return GetDatabasePath() + kMarkInfix;
}

// True when `path` names a part file of a backup: only such a file is removed for a mark.
bool IsPartFile(const std::string& path)
{
    const size_t at = path.rfind(kPartInfix);
    return at != std::string::npos && path.size() == at + std::strlen(kPartInfix) + kSuffixLength;
}

// A new part file beside `target` of mkstemp's own name; empty (errno set) when none can be made.
std::string UnmarkedPart(const std::string& target)
{
    std::string part = target + kPartInfix + "XXXXXX";
    const int fd = mkostemp(part.data(), O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    close(fd);
    return part;
}

}  // namespace

BackupMark::BackupMark(const std::string& target)
{
    if (!MakeMarkedPart(target)) {
        // No mark: the part file is removed by the next backup into its folder.
        ReleaseMark();
        m_part = UnmarkedPart(target);
    }
}

bool BackupMark::MakeMarkedPart(const std::string& target)
{
    std::string mark = MarkPrefix() + "XXXXXX";
    // Close-on-exec: a program started during the backup must not inherit the mark's lock.
    m_fd = mkostemp(mark.data(), O_CLOEXEC);
    if (m_fd < 0) {
        return false;
    }
    m_mark = mark;
    if (flock(m_fd, LOCK_EX) != 0) {
        return false;
    }
    // The mark names the part file before the part file exists.
    const std::string part = target + kPartInfix + mark.substr(mark.size() - kSuffixLength);
    if (write(m_fd, part.data(), part.size()) != static_cast<ssize_t>(part.size())) {
        return false;
    }
    ReachStep();
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    close(fd);
    m_part = part;
    return true;
}

void BackupMark::ReleaseMark()
{
    if (!m_mark.empty()) {
        unlink(m_mark.c_str());
        m_mark.clear();
    }
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

BackupMark::~BackupMark()
{
    ReleaseMark();
}

void RemoveKilledBackupParts()
{
    const fs::path folder = fs::path(GetDatabasePath()).parent_path();
    const std::string prefix = fs::path(MarkPrefix()).filename().string();
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || name.size() != prefix.size() + kSuffixLength) {
            continue;
        }
        const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {  // no backup holds it: one was killed
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string part((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (IsPartFile(part)) {
                fs::remove(part + "-journal", ignored);
                fs::remove(part, ignored);
            }
            fs::remove(entry.path(), ignored);
        }
        close(fd);
    }
}
