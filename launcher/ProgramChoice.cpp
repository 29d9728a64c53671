/*
 * Turns the edition list's state into a row, then a row into a program path through the
 * expected-digest table and the folder scan.
 */
#include "launcher/ProgramChoice.h"

#include "launcher/EditionTable.h"
#include "launcher/ProgramScan.h"

int ChosenEditionRow(int currentIndex, std::string_view editText)
{
    // Example: index 2 with text "QM-3" gives row 2, while the same index with text "QM-3x" gives
    // -1.
    if (currentIndex < 0 || currentIndex >= kEditionCount || editText != g_strEditionNames[currentIndex]) {
        return -1;
    }
    return currentIndex;
}

std::optional<std::string> FindProgramForRow(int row, const std::map<std::string, std::string>& expectedDigests,
                                             ProgramScan& scan)
{
    if (row < 0 || row >= kEditionCount) {
        return std::nullopt;
    }
    const auto expected = expectedDigests.find(std::string(g_strProgramNames[row]));
    // An empty expected digest stops here, so the scan is never asked for it.
    if (expected == expectedDigests.end() || expected->second.empty()) {
        return std::nullopt;
    }
    std::string path;
    // Blocks until the scan thread has finished.
    if (!scan.FindProgramByDigest(expected->second, path)) {
        return std::nullopt;
    }
    return path;
}
