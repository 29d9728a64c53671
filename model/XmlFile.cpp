/*
 * Loads and saves a CXmlDoc's text and reads the encoding its declaration names. Loading reads the
 * whole file, unscrambles it when the declaration mark is absent, and converts UTF-8 to code page
 * 936 when the declaration names UTF-8 or nothing. Saving converts back under the same test and
 * leaves the writing to WriteFileAtomically.
 */
#include "model/XmlDoc.h"

#include "model/XmlTokenizer.h"
#include "platform/AtomicFile.h"
#include "platform/Cp936.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr std::string_view kDeclarationMark = "<?xml version=";

// The runtime library's message for the current error number, cut before any line break.
std::string GetErrnoText()
{
    // Must run right after the failing call, before anything else can change errno.
    std::string text = std::strerror(errno);
    return text.substr(0, text.find_first_of("\r\n"));
}

bool ContainsIgnoringCase(std::string_view text, std::string_view pattern)
{
    const auto equal = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    return std::search(text.begin(), text.end(), pattern.begin(), pattern.end(), equal) != text.end();
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string ReadDeclaredEncoding(const std::string& text)
{
    // The declaration must be the first markup: a leading comment or element gives an empty
    // encoding.
    const size_t open = text.find('<');
    if (open == std::string::npos || open + 1 >= text.size() || text[open + 1] != '?') {
        return {};
    }
    const size_t close = text.find("?>", open);
    if (close == std::string::npos) {
        return {};
    }
    // The declaration alone is parsed as a document; its missing root does not matter, since only
    // the first node is scanned next.
    CXmlDoc declaration(text.substr(open, close + 2 - open).c_str());
    declaration.SelectFirstNode();
    if (declaration.m_nNodeType != XML_NODE_PI) {
        return {};
    }
    // The position is 0 after parsing, so GetAttrib takes the processing-instruction path.
    return declaration.GetAttrib("encoding");
}

bool DeclaresUtf8(const std::string& text)
{
    const std::string encoding = ReadDeclaredEncoding(text);
    if (encoding.empty()) {
        return true;
    }
    constexpr std::string_view kUtf8 = "UTF-8";
    // Only the first five bytes count, in any case: "utf-8" qualifies, "GB2312" does not.
    return encoding.size() >= kUtf8.size() &&
           std::equal(kUtf8.begin(), kUtf8.end(), encoding.begin(), [](char a, char b) {
               return a == std::toupper(static_cast<unsigned char>(b));
           });
}

bool CXmlDoc::LoadFromFile(const std::string& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        m_strResult = GetErrnoText();
        return false;
    }
    // Once the file is open, any failure leaves the text empty.
    m_strDoc.clear();
    std::string bytes;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.append(buffer, got);
        // Offsets are 32-bit, so reading stops before the text could outgrow them.
        if (bytes.size() >= static_cast<size_t>(INT_MAX)) {
            m_strResult = "File too large";
            return false;
        }
    }
    if (std::ferror(file.get())) {
        m_strResult = GetErrnoText();
        return false;
    }
    const size_t size = bytes.size();
    // Exclusive-or with one key is its own inverse, and the mark test ignores case.
    if (!ContainsIgnoringCase(bytes, kDeclarationMark)) {
        for (char& c : bytes) {
            c = static_cast<char>(static_cast<unsigned char>(c) ^ kXmlScrambleKey);
        }
    }
    m_strDoc = std::move(bytes);
    if (DeclaresUtf8(m_strDoc)) {
        m_strDoc = Utf8ToCp936(m_strDoc);
    }
    m_strResult = std::to_string(size) + " bytes";
    return true;
}

bool CXmlDoc::SaveToFile(const std::string& path)
{
    const std::string bytes = DeclaresUtf8(m_strDoc) ? Cp936ToUtf8(m_strDoc) : m_strDoc;
    std::string error;
    if (!WriteFileAtomically(path, bytes, &error)) {
        m_strResult = error;
        return false;
    }
    m_strResult = std::to_string(bytes.size()) + " bytes";
    return true;
}
