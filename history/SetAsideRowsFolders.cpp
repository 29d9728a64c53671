/*
 * Lists the folders a spill may go to, and makes a folder on demand. Outside the database's
 * folder, each name carries a hexadecimal hash of the database's normalized absolute path, so
 * spills of different databases that share a folder stay apart.
 */
#include "history/SetAsideRowsFolders.h"

#include "history/RecentRows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSpillWord = "-spill-";

// FNV-1a of the database's absolute path: the same for every run on the same file.
std::string DatabaseKey()
{
    std::error_code ignored;
    // Normalizing the absolute path makes a relative path, or one with '.' segments, give the same
    // key as the plain absolute path.
    const std::string path = fs::absolute(RecentRowsPath(), ignored).lexically_normal().string();
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : path) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    return key;
}

std::string EnvFolder(const char* name)
{
    const char* value = std::getenv(name);
    // Only an absolute value counts. An unset, empty or relative variable yields the empty string.
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string UserDataFolder()
{
    std::string base = EnvFolder("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = EnvFolder("HOME");
        if (home.empty()) {
            // An empty result makes SpillPrefixes leave this folder out.
            return {};
        }
        base = home + "/.local/share";
    }
    return base + "/TervanaQM6";
}

std::string TemporaryFolder()
{
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    // Falls back to /tmp when the system reports no temporary folder.
    return error ? std::string("/tmp") : folder.string();
}

}  // namespace

std::vector<std::string> SpillPrefixes()
{
    const std::string name = fs::path(RecentRowsPath()).filename().string();
    const std::string elsewhere = "/" + name + "-" + DatabaseKey() + kSpillWord;
    // For a recent-rows file /d/x, the prefixes are /d/x-spill-, then <data>/x-<key>-spill-, then
    // <tmp>/x-<key>-spill-.
    std::vector<std::string> prefixes{RecentRowsPath() + kSpillWord};
    for (const std::string& folder : {UserDataFolder(), TemporaryFolder()}) {
        if (!folder.empty()) {
            prefixes.push_back(folder + elsewhere);
        }
    }
    return prefixes;
}

bool MakeSpillFolder(const std::string& prefix)
{
    std::error_code error;
    const fs::path folder = fs::path(prefix).parent_path();
    fs::create_directories(folder, error);
    // Also true when the folder already existed; the result rests on is_directory, not on whether
    // the creation succeeded.
    return fs::is_directory(folder, error);
}
