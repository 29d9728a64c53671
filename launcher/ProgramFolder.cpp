/*
 * Lists the executable regular files of one folder, sorts their names, hashes each file and maps
 * each digest to a path. Later names overwrite earlier entries in the map, so files with the same
 * content resolve to the last name in byte order.
 */
#include "launcher/ProgramFolder.h"

#include "launcher/FileDigest.h"
#include "platform/PathJoin.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool IsExecutableFile(const fs::directory_entry& entry)
{
    std::error_code error;
    // status() follows symbolic links, so a link to an executable counts; any stat error leaves
    // the entry out.
    const fs::file_status status = entry.status(error);
    constexpr fs::perms anyExecute = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return !error && fs::is_regular_file(status) && (status.permissions() & anyExecute) != fs::perms::none;
}

std::vector<std::string> ExecutableFileNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // An error from opening or advancing the iterator ends the listing and keeps the names
    // gathered so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (IsExecutableFile(*it)) {
            names.push_back(it->path().filename().string());
        }
    }
    // Sorting fixes the hashing order, and that order decides which duplicate wins.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

DigestMap ScanProgramFolder(const std::string& folder)
{
    DigestMap digests;
    for (const std::string& name : ExecutableFileNames(folder)) {
        const std::string path = JoinPath(folder, name);
        const std::string digest = GetFileMD5(path);
        // Files that could not be read give an empty digest and are skipped.
        if (!digest.empty()) {
            digests[digest] = path;
        }
    }
    return digests;
}
