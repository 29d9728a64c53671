#include "launcher/FileDigest.h"
#include "launcher/ProgramDigests.h"

#include <gtest/gtest.h>

#include <filesystem>

// The generated table names the programs of the edition table, in row order, and holds the
// digest of each program this build placed in the runtime folder (empty for the others).
TEST(ProgramDigests, FollowTheProgramsOfThisBuild)
{
    ASSERT_EQ(g_mapExpectedDigest.size(), size_t(kEditionCount));
    for (int row = 0; row < kEditionCount; ++row) {
        const ProgramDigest& entry = g_programDigests[row];
        EXPECT_EQ(entry.programFile, g_strProgramNames[row]);
        EXPECT_EQ(g_mapExpectedDigest.at(entry.programFile), entry.expectedDigest);

        const std::string built = std::string(TERVANA_RUNTIME_DIR) + "/" + entry.programFile;
        const bool isBuilt = std::filesystem::exists(built);
        EXPECT_EQ(entry.expectedDigest, isBuilt ? GetFileMD5(built) : "") << entry.programFile;
    }
}
