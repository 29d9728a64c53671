/*
 * Checks how the launcher turns the edition list's state into a row, and a row into a program path
 * that is found by content in a scan of a temporary folder.
 */
#include "launcher/FileDigest.h"
#include "launcher/ProgramChoice.h"
#include "launcher/ProgramScan.h"

#include "LauncherFolder.h"

#include <gtest/gtest.h>

TEST(ProgramChoice, RowIsTheSelectedItemUnlessTextWasTyped)
{
    const struct {
        int currentIndex;
        const char* editText;
        int row;
    } cases[] = {
        {0, "QM-2(Client)", 0},
        {3, "QM-6", 3},
        {-1, "", -1},      // nothing selected
        {3, "QM-6x", -1},  // typed over the selected item
        {2, "QM-6", -1},
        {1, "", -1},
        {4, "QM-6", -1},
    };
    for (const auto& c : cases) {
        // A row counts only when the edit text equals that row's item: index 2 with "QM-6", which
        // is the text of row 3, gives -1, and so does index 4, past the four items.
        EXPECT_EQ(ChosenEditionRow(c.currentIndex, c.editText), c.row) << c.currentIndex << " " << c.editText;
    }
}

TEST(ProgramChoice, ProgramIsFoundByTheRowsExpectedDigest)
{
    LauncherFolder folder;
    const std::string monitor = folder.AddFile("renamed-monitor", folder.FakeProgram("monitor"));
    const std::string sibling = folder.AddFile("TervanaQM3", folder.FakeProgram("qm3"));
    const std::map<std::string, std::string> expected = {
        {"TervanaQM6", GetFileMD5(monitor)},
        {"TervanaQM3", ""},  // not shipped with this build: matches no file
    };
    ProgramScan scan(folder.Path());

    // Row 3 is TervanaQM6, whose digest names the renamed file. Row 2's empty digest matches
    // nothing, even though a file named TervanaQM3 is there.
    EXPECT_EQ(FindProgramForRow(3, expected, scan), monitor);
    EXPECT_EQ(FindProgramForRow(2, expected, scan), std::nullopt);
    EXPECT_EQ(FindProgramForRow(0, expected, scan), std::nullopt);  // no expected digest at all
    EXPECT_EQ(FindProgramForRow(-1, expected, scan), std::nullopt);
}
