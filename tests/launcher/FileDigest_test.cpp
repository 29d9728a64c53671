/*
 * Checks that GetFileMD5 gives the hex digest of a file's whole content, for empty, short and
 * multi-block files, and empty text when the path is missing or a folder.
 */
#include "launcher/FileDigest.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(FileDigest, DigestOfTheWholeContent)
{
    TempDir dir;
    const struct {
        std::string content;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},  // many read blocks
    };
    for (const auto& c : cases) {
        // The file is truncated on each pass so that a shorter case keeps no bytes of the one
        // before.
        std::ofstream(dir.File("file"), std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_EQ(GetFileMD5(dir.File("file")), c.digest) << c.content.size() << " bytes";
    }
}

TEST(FileDigest, UnreadableGivesEmptyText)
{
    TempDir dir;
    EXPECT_EQ(GetFileMD5(dir.File("missing")), "");
    EXPECT_EQ(GetFileMD5(dir.Path()), "");  // a folder opens but cannot be read
}
