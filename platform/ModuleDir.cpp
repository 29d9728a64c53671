/*
 * Finds the executable's folder from the /proc/self/exe link unless an override was set, and gives
 * an empty text when the link cannot be read; the mutex guards only the override.
 */
#include "platform/ModuleDir.h"

#include <filesystem>
#include <mutex>

namespace {
std::mutex g_overrideMutex;
std::string g_override;
}  // namespace

std::string GetModuleDir()
{
    {
        std::lock_guard lock(g_overrideMutex);
        if (!g_override.empty()) {
            return g_override;
        }
    }
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return exe.parent_path().string();
}

void SetModuleDirOverride(const std::string& folder)
{
    std::lock_guard lock(g_overrideMutex);
    g_override = folder;
}
