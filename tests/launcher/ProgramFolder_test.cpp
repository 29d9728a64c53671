#include "launcher/FileDigest.h"
#include "launcher/ProgramFolder.h"

#include "LauncherFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ProgramFolder, HashesEveryExecutableFileAndNothingElse)
{
    LauncherFolder folder;
    const std::string program = folder.AddFile("TervanaQM6", folder.FakeProgram("monitor"));
    const std::string groupOnly = folder.AddFile("group-only", folder.FakeProgram("group"), 0610);
    folder.AddFile("setting.ini", "[Chart]\n", 0644);
    std::filesystem::create_directory(folder.File("db"));  // folders carry an x bit too

    const DigestMap digests = ScanProgramFolder(folder.Path());
    const DigestMap expected = {{GetFileMD5(program), program}, {GetFileMD5(groupOnly), groupOnly}};
    EXPECT_EQ(digests, expected);
}

// Of files with one content, the last in order of file name is kept, whatever order they
// were written in; a link to a program counts as a program under its own name.
TEST(ProgramFolder, LaterFileNameWinsForTheSameContent)
{
    LauncherFolder folder;
    const std::string content = folder.FakeProgram("same");
    folder.AddFile("zz-copy", content);
    folder.AddFile("TervanaQM6", content);
    folder.AddFile("mm-copy", content);
    const DigestMap digests = ScanProgramFolder(folder.Path());
    ASSERT_EQ(digests.size(), 1u);
    EXPECT_EQ(digests.begin()->second, folder.File("zz-copy"));

    std::filesystem::create_symlink(folder.File("TervanaQM6"), folder.File("zzz-link"));
    EXPECT_EQ(ScanProgramFolder(folder.Path()).begin()->second, folder.File("zzz-link"));
}

TEST(ProgramFolder, MissingFolderGivesNothing)
{
    LauncherFolder folder;
    EXPECT_TRUE(ScanProgramFolder(folder.File("no-such-folder")).empty());
}
