/*
 * Tests WriteFileAtomically and WriteFileAtomicallyWith. A save follows symbolic links to the file
 * at the end of the chain, and it replaces that file only when the whole write succeeds, leaving
 * no temporary file behind. The fixture keeps links and data in separate folders of a TempDir, so
 * counting each folder's entries shows whether an extra file was left.
 */
#include "platform/AtomicFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir.File("links"));
        fs::create_directories(m_dir.File("data"));
    }

    std::string Read(const std::string& path) const
    {
        std::string bytes;
        // A failed read is recorded with EXPECT and returns an empty string, so the test goes on.
        EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
        return bytes;
    }

    size_t FilesIn(const char* folder) const
    {
        // A symbolic link counts as one entry here, whatever it points at.
        return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir.File(folder)), fs::directory_iterator()));
    }

    TempDir m_dir;
};

// A save through a link (or a chain of them, relative or absolute, even one that names no
// file yet) replaces the file at the end of the chain, writing beside it; the links stay.
TEST_F(AtomicFileTest, SavesThroughLinksReplaceTheFileTheyName)
{
    const std::string target = m_dir.File("data/project.tvn");
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    // A relative link target resolves from the link's own folder, hence "../data".
    fs::create_symlink("../data/project.tvn", m_dir.File("links/relative.tvn"));
    fs::create_symlink(m_dir.File("links/relative.tvn"), m_dir.File("links/chain.tvn"));
    fs::create_symlink(m_dir.File("data/new.tvn"), m_dir.File("links/dangling.tvn"));

    for (const char* link : {"links/relative.tvn", "links/chain.tvn", "links/dangling.tvn"}) {
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(m_dir.File(link), link, &error)) << link << ": " << error;
        EXPECT_TRUE(fs::is_symlink(m_dir.File(link))) << link;
        EXPECT_EQ(Read(m_dir.File(link)), link);
    }
    // Both relative.tvn and chain.tvn lead to project.tvn, so the later of the two writes wins.
    EXPECT_EQ(Read(target), "links/chain.tvn");
    EXPECT_EQ(Read(m_dir.File("data/new.tvn")), "links/dangling.tvn");
    // Three links and two data files mean that no temporary file remains in either folder.
    EXPECT_EQ(FilesIn("links"), 3u);
    EXPECT_EQ(FilesIn("data"), 2u);
}

TEST_F(AtomicFileTest, ALinkThatLoopsIsRefused)
{
    fs::create_symlink("b", m_dir.File("links/a"));
    fs::create_symlink("a", m_dir.File("links/b"));
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(m_dir.File("links/a"), "x", &error));
    // The error text carries the system message for ELOOP, and the looping links are left as they
    // were.
    EXPECT_NE(error.find(std::strerror(ELOOP)), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(m_dir.File("links/a")));
    EXPECT_EQ(FilesIn("links"), 2u);
}

TEST_F(AtomicFileTest, AFailedWriteKeepsThePreviousFileAndLeavesNoTemporaryFile)
{
    const std::string target = m_dir.File("data/setting.ini");
    ASSERT_TRUE(WriteFileAtomically(target, "previous"));
    std::string error;
    // The writer callback returns an errno value; ENOSPC makes the save fail as a full disk would.
    EXPECT_FALSE(WriteFileAtomicallyWith(target, [](int) { return ENOSPC; }, &error));
    EXPECT_EQ(error, "cannot write " + target + ": " + std::strerror(ENOSPC));
    EXPECT_EQ(Read(target), "previous");
    EXPECT_EQ(FilesIn("data"), 1u);
}

}  // namespace
