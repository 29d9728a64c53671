#include "launcher/FileDigest.h"
#include "launcher/ProgramScan.h"

#include "LauncherFolder.h"

#include <gtest/gtest.h>

// A lookup made as soon as the scan starts waits for its end: the program is hashed last,
// after several megabytes of other programs.
TEST(ProgramScan, LookupWaitsForTheScan)
{
    LauncherFolder folder;
    for (char c = 'a'; c <= 'h'; ++c) {
        folder.AddFile(std::string("big-") + c, std::string(1 << 20, c));
    }
    const std::string program = folder.AddFile("zz-TervanaQM6", folder.FakeProgram("monitor"));
    const std::string digest = GetFileMD5(program);

    ProgramScan scan(folder.Path());
    std::string path;
    ASSERT_TRUE(scan.FindProgramByDigest(digest, path));
    EXPECT_EQ(path, program);
    EXPECT_FALSE(scan.FindProgramByDigest("0123456789abcdef0123456789abcdef", path));
    EXPECT_FALSE(scan.FindProgramByDigest("", path));
    EXPECT_EQ(path, program);  // a failed lookup leaves the path alone
}
