/*
 * Decides whether malloc should be told to use transparent huge pages, and if so starts the
 * program anew with that setting. TunablesForHugePages makes the decision without side effects: it
 * needs madvise mode and no hugetlb item already set. RestartWithHugePages reads the kernel's mode
 * line, asks TunablesForHugePages, and re-executes its own file with the new GLIBC_TUNABLES value
 * and QT_XCB_NO_MITSHM. When execv returns, it failed, so both variables are put back as they were
 * and the current process goes on unchanged.
 */
#include "shell/AppHugePages.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

constexpr char kTunablesVariable[] = "GLIBC_TUNABLES";
constexpr std::string_view kHugePagesTunable = "glibc.malloc.hugetlb";
// Under X11 Qt's window surface is otherwise a segment shared with the X server, in 4 KiB pages.
constexpr char kNoSharedSurfaceVariable[] = "QT_XCB_NO_MITSHM";
constexpr char kThpModesFile[] = "/sys/kernel/mm/transparent_hugepage/enabled";

// "name=value" items separated by colons.
bool NamesTunable(std::string_view tunables, std::string_view name)
{
    while (!tunables.empty()) {
        // find gives npos for the last item, so min turns end into the remaining length; in
        // "a=1:b=2" the first pass sees "a=1" (end 3) and the second "b=2".
        const size_t end = std::min(tunables.find(':'), tunables.size());
        const std::string_view item = tunables.substr(0, end);
        // An item without '=' is compared whole, so a bare name also counts as set.
        if (item.substr(0, item.find('=')) == name) {
            return true;
        }
        tunables.remove_prefix(std::min(end + 1, tunables.size()));
    }
    return false;
}

}  // namespace

std::optional<std::string> TunablesForHugePages(const char* tunables, std::string_view thpModes)
{
    const std::string_view present = tunables ? tunables : "";
    if (thpModes.find("[madvise]") == std::string_view::npos || NamesTunable(present, kHugePagesTunable)) {
        return std::nullopt;
    }
    const std::string added = std::string(kHugePagesTunable) + "=1";
    // Example: "glibc.malloc.check=1" becomes "glibc.malloc.check=1:glibc.malloc.hugetlb=1"; an
    // unset or empty variable gives "glibc.malloc.hugetlb=1" alone.
    return present.empty() ? added : std::string(present) + ":" + added;
}

void RestartWithHugePages(char** argv)
{
    std::string modes;
    // A missing or unreadable file leaves modes empty, which holds no "[madvise]", so nothing
    // changes.
    std::getline(std::ifstream(kThpModesFile), modes);
    const char* before = std::getenv(kTunablesVariable);
    const std::optional<std::string> tunables = TunablesForHugePages(before, modes);
    if (!tunables) {
        return;
    }
    // The program's own file by its name, which becomes the process's name.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return;
    }
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    const bool surfaceChosen = std::getenv(kNoSharedSurfaceVariable) != nullptr;
    setenv(kTunablesVariable, tunables->c_str(), 1);
    // The last argument 0 keeps a value that is already set.
    setenv(kNoSharedSurfaceVariable, "1", 0);
    execv(program.c_str(), argv);
    if (kept) {
        setenv(kTunablesVariable, kept->c_str(), 1);
    } else {
        unsetenv(kTunablesVariable);
    }
    if (!surfaceChosen) {
        unsetenv(kNoSharedSurfaceVariable);
    }
}
