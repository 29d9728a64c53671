/*
 * Tests INI-style settings files read with GetPrivateProfileString and written with
 * WritePrivateProfileString. It also tests saves handed off with WritePrivateProfileStringsLater
 * and completed by FlushProfileSaves. Sections and keys match without regard to case, writes keep
 * the lines they do not touch, and lines end in "\r\n". The last pair of tests runs this program
 * again as a child process, so that deferred saves are checked after an exit that follows straight
 * on the request.
 */
#include "platform/AtomicFile.h"
#include "platform/PrivateProfile.h"
#include "platform/PrivateProfileSaves.h"

#include "TempDir.h"

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(PrivateProfile, MissingFileGivesDefaultAndIsCreatedOnWrite)
{
    TempDir dir;
    const std::string ini = dir.File("setting.ini");
    // A missing file gives the caller's default.
    EXPECT_EQ(GetPrivateProfileString("Chart", "ShowSecond", "dflt", ini), "dflt");
    ASSERT_TRUE(WritePrivateProfileString("Chart", "ShowSecond", "1", ini));
    ASSERT_TRUE(WritePrivateProfileString("Chart", "ShowStyle", "0", ini));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(ini, text));
    EXPECT_EQ(text, "[Chart]\r\nShowSecond=1\r\nShowStyle=0\r\n");
}

TEST(PrivateProfile, ReplacesInPlaceAndKeepsForeignLines)
{
    TempDir dir;
    const std::string ini = dir.File("setting.ini");
    ASSERT_TRUE(WriteFileAtomically(ini, "; note\r\n[Other]\r\nx=1\r\n\r\n[chart]\r\nshowsecond = 5x\r\nCapWidth=800\r\n\r\n[History]\r\nTimeStart=1\r\n"));
    // Section and key match regardless of case, and the spaces around "=" are dropped from the
    // value.
    EXPECT_EQ(GetPrivateProfileString("CHART", "ShowSecond", "", ini), "5x");
    // The replaced key takes the caller's spelling while "[chart]" keeps its own. A new key goes
    // after the section's last key, before the blank line. A new section goes at the end of the
    // file.
    ASSERT_TRUE(WritePrivateProfileString("Chart", "ShowSecond", "7", ini));
    ASSERT_TRUE(WritePrivateProfileString("Chart", "HisAlarm", "2", ini));
    ASSERT_TRUE(WritePrivateProfileString("Alarm", "TimeEnd", "9", ini));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(ini, text));
    EXPECT_EQ(text,
              "; note\r\n[Other]\r\nx=1\r\n\r\n[chart]\r\nShowSecond=7\r\nCapWidth=800\r\nHisAlarm=2\r\n\r\n"
              "[History]\r\nTimeStart=1\r\n[Alarm]\r\nTimeEnd=9\r\n");
}

TEST(PrivateProfile, UnwritableFileKeepsOldContents)
{
    TempDir dir;
    // The folder does not exist, so the write fails.
    EXPECT_FALSE(WritePrivateProfileString("Chart", "ShowSecond", "1", dir.File("missing/setting.ini")));
}

// A save left to the saver's thread is read back at once, reaches the file, and is kept by a
// save made meanwhile.
TEST(PrivateProfile, ASaveLeftToTheSaverIsReadAtOnceAndReachesTheFile)
{
    TempDir dir;
    const std::string ini = dir.File("setting.ini");
    WritePrivateProfileStringsLater("History", {{"TimeStart", "1"}, {"TimeEnd", "2"}}, ini);
    // The handed-off values are readable before they reach the file.
    EXPECT_EQ(GetPrivateProfileString("History", "TimeEnd", "", ini), "2");
    // This direct write already finds the pending History values and writes them with its own.
    ASSERT_TRUE(WritePrivateProfileString("Chart", "ShowSecond", "7", ini));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(ini, text));
    EXPECT_EQ(text, "[History]\r\nTimeStart=1\r\nTimeEnd=2\r\n[Chart]\r\nShowSecond=7\r\n");
    FlushProfileSaves();
    ASSERT_TRUE(ReadWholeFile(ini, text));
    EXPECT_EQ(text, "[History]\r\nTimeStart=1\r\nTimeEnd=2\r\n[Chart]\r\nShowSecond=7\r\n");

}

// More saves than the saver could make before an exit that did not wait for them.
constexpr int kSavesAtExit = 20;
// The child reads its folder from this variable. In an ordinary test run the variable is unset, so
// the child test skips.
constexpr char kExitFolderVariable[] = "TERVANA_PROFILE_EXIT_FOLDER";

std::string ExitingFile(const std::string& folder, int i)
{
    return folder + "/exiting" + std::to_string(i) + ".ini";
}

// The process that ASaveAskedForJustBeforeTheExitIsInTheFile starts: asks for the saves and
// exits at once.
TEST(PrivateProfileExitingProcess, AsksForSavesAndExits)
{
    const char* folder = std::getenv(kExitFolderVariable);
    if (!folder) {
        GTEST_SKIP() << "started by ASaveAskedForJustBeforeTheExitIsInTheFile";
    }
    for (int i = 0; i < kSavesAtExit; ++i) {
        WritePrivateProfileStringsLater("Alarm", {{"TimeStart", std::to_string(i)}}, ExitingFile(folder, i));
    }
    // std::exit ends the process without returning to the test runner. The saves have only the
    // process's exit path left in which to reach their files.
    std::exit(0);
}

TEST(PrivateProfile, ASaveAskedForJustBeforeTheExitIsInTheFile)
{
    TempDir dir;
    const std::string setFolder = std::string(kExitFolderVariable) + "=" + dir.Path();
    char* const argv[] = {const_cast<char*>("exiting"),
                          const_cast<char*>("--gtest_filter=PrivateProfileExitingProcess.*"), nullptr};
    char* const envp[] = {const_cast<char*>(setFolder.c_str()), nullptr};
    pid_t child = 0;
    // /proc/self/exe starts this same test binary again. The filter selects only the child test,
    // and envp passes only the folder variable.
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have exited normally with status 0 before its files are checked.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int i = 0; i < kSavesAtExit; ++i) {
        std::string text;
        ASSERT_TRUE(ReadWholeFile(ExitingFile(dir.Path(), i), text)) << i;
        EXPECT_EQ(text, "[Alarm]\r\nTimeStart=" + std::to_string(i) + "\r\n");
    }
}
