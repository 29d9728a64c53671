/*
 * Tests loading and saving of CXmlDoc text files. LoadFromFile reads the raw bytes and unscrambles
 * text that lacks the declaration mark. It converts UTF-8 text to code page 936 when the
 * declaration names UTF-8 or names no encoding. SaveToFile reverses that conversion and writes
 * through WriteFileAtomically. GetResult reports the byte count after success or the system error
 * text after failure.
 */
#include "model/XmlDoc.h"
#include "platform/AtomicFile.h"
#include "FileSizeLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>


namespace {

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // A failed ASSERT in a helper returns only from the helper, not from the calling test, so the
    // test's later reads are the ones that fail.
    ASSERT_TRUE(WriteFileAtomically(path, bytes));
}

std::string Scramble(std::string bytes)
{
    for (char& c : bytes) {
        // XOR with one fixed key is its own inverse, so scrambling twice gives back the original
        // bytes.
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kXmlScrambleKey);
    }
    return bytes;
}

// The declared gb2312 is not UTF-8, so this text is stored and saved unconverted, byte for byte.
const std::string kGbDoc = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<R>\xC9\xE8\xB1\xB8</R>\r\n";

}  // namespace

TEST(XmlFile, DeclaredEncoding)
{
    // ReadDeclaredEncoding looks only inside an "<?xml" declaration, which may follow leading
    // spaces. It returns the value with its case kept. An element attribute, or a declaration that
    // never reaches "?>", gives an empty string.
    EXPECT_EQ(ReadDeclaredEncoding(kGbDoc), "gb2312");
    EXPECT_EQ(ReadDeclaredEncoding("  <?xml version='1.0' encoding = 'Utf-8' ?><R/>"), "Utf-8");
    EXPECT_EQ(ReadDeclaredEncoding("<?xml version=\"1.0\"?><R/>"), "");
    EXPECT_EQ(ReadDeclaredEncoding("<R encoding='x'/>"), "");
    EXPECT_EQ(ReadDeclaredEncoding("<?xml encoding='x'"), "");
    // A text with no declaration at all counts as UTF-8.
    EXPECT_TRUE(DeclaresUtf8("<R/>"));
    EXPECT_TRUE(DeclaresUtf8("<?xml version='1.0' encoding='utf-8'?><R/>"));
    EXPECT_FALSE(DeclaresUtf8(kGbDoc));
}

TEST(XmlFile, Gb2312DocumentRoundTripsByteForByte)
{
    TempDir dir;
    CXmlDoc doc;
    doc.SetDocText(kGbDoc);
    ASSERT_TRUE(doc.SaveToFile(dir.File("a.xml")));
    // On success the result is the number of bytes written.
    EXPECT_EQ(doc.GetResult(), std::to_string(kGbDoc.size()) + " bytes");
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(dir.File("a.xml"), bytes));
    EXPECT_EQ(bytes, kGbDoc);
    CXmlDoc loaded;
    ASSERT_TRUE(loaded.LoadFromFile(dir.File("a.xml")));
    EXPECT_EQ(loaded.GetDocText(), kGbDoc);
    EXPECT_EQ(loaded.GetResult(), std::to_string(kGbDoc.size()) + " bytes");
}

TEST(XmlFile, Utf8FilesAreConvertedBothWays)
{
    TempDir dir;
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<R>设备</R>\r\n";
    const std::string cp936 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<R>\xC9\xE8\xB1\xB8</R>\r\n";
    WriteBytes(dir.File("u.xml"), utf8);
    CXmlDoc doc;
    ASSERT_TRUE(doc.LoadFromFile(dir.File("u.xml")));
    EXPECT_EQ(doc.GetDocText(), cp936);
    ASSERT_TRUE(doc.SaveToFile(dir.File("v.xml")));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(dir.File("v.xml"), bytes));
    EXPECT_EQ(bytes, utf8);

    WriteBytes(dir.File("noenc.xml"), "<?xml version=\"1.0\"?><R>设备</R>");  // no encoding: UTF-8
    ASSERT_TRUE(doc.LoadFromFile(dir.File("noenc.xml")));
    // The declaration itself is kept as written; only the characters after it are converted.
    EXPECT_EQ(doc.GetDocText(), "<?xml version=\"1.0\"?><R>\xC9\xE8\xB1\xB8</R>");
}

TEST(XmlFile, ScrambledFilesAreUnscrambled)
{
    TempDir dir;
    WriteBytes(dir.File("s.dat"), Scramble(kGbDoc));
    CXmlDoc doc;
    ASSERT_TRUE(doc.LoadFromFile(dir.File("s.dat")));
    EXPECT_EQ(doc.GetDocText(), kGbDoc);
    // The unscrambled text also parses, so it came back well formed.
    ASSERT_TRUE(doc.ParseDocument());

    // The mark anywhere, in any case, even in a comment, means plain text.
    const std::string plain = "<!-- <?XML VERSION= --><R/>";
    WriteBytes(dir.File("p.xml"), plain);
    ASSERT_TRUE(doc.LoadFromFile(dir.File("p.xml")));
    EXPECT_EQ(doc.GetDocText(), plain);
}

TEST(XmlFile, EmptyAndMissingFiles)
{
    TempDir dir;
    CXmlDoc doc;
    ASSERT_TRUE(doc.SaveToFile(dir.File("empty.xml")));
    EXPECT_EQ(doc.GetResult(), "0 bytes");
    ASSERT_TRUE(doc.LoadFromFile(dir.File("empty.xml")));
    EXPECT_EQ(doc.GetDocText(), "");

    doc.SetDocText("<R/>");
    // The failed open reports the system error text in the result.
    EXPECT_FALSE(doc.LoadFromFile(dir.File("missing.xml")));
    EXPECT_EQ(doc.GetResult(), "No such file or directory");
    EXPECT_EQ(doc.GetDocText(), "<R/>");  // a failed open leaves the text
    EXPECT_FALSE(doc.SaveToFile(dir.File("missing/folder.xml")));
    // A failed save names the file in its result.
    EXPECT_NE(doc.GetResult().find("folder.xml"), std::string::npos);
}

TEST(XmlFile, FailedSaveKeepsThePreviousFile)
{
    TempDir dir;
    const std::string path = dir.File("keep.xml");
    WriteBytes(path, kGbDoc);
    CXmlDoc doc;
    doc.SetDocText("<R>" + std::string(4096, 'x') + "</R>");
    bool saved = true;
    {
        // The document is over 4096 bytes, above the 1024 given to FileSizeLimit. The save is
        // expected to fail while diskFull lives, and the braces end it before the file is read
        // back.
        FileSizeLimit diskFull(1024);
        saved = doc.SaveToFile(path);
    }
    EXPECT_FALSE(saved);
    EXPECT_NE(doc.GetResult().find("keep.xml"), std::string::npos);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, kGbDoc);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no stray temporary
}
