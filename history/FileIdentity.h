#pragma once
#include <sys/stat.h>

#include <string>

// Which file a path names (device and inode): a file deleted, or another renamed in its place,
// has another identity at that path.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;

    static FileIdentity Of(const std::string& path)
    {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) {
            return {};
        }
        return {info.st_dev, info.st_ino, true};
    }
    // True when `path` names this file (or when this file is not known).
    bool IsAt(const std::string& path) const
    {
        if (!known) {
            return true;
        }
        const FileIdentity now = Of(path);
        return now.known && now.device == device && now.inode == inode;
    }
};
