/*
 * Reads and edits INI text line by line. Reads and writes both go through PrivateProfileSaves, so
 * a read sees content this process asked to save even before it reaches the disk. A read scans for
 * the section's headers and returns the first matching key inside one. A write runs WithKey once
 * per key over the whole text within a single save, so several keys cost one file replacement.
 * Lines split on LF with a trailing CR dropped, and every write rebuilds the text with CR LF
 * endings.
 */
#include "platform/PrivateProfile.h"

#include "platform/PrivateProfileSaves.h"

#include <optional>
#include <strings.h>
#include <vector>

namespace {

// Only spaces and tabs are stripped; a line made only of them trims to an empty text.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    // A final newline adds no empty last line, while "a\n\nb" gives "a", "" and "b".
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The section named by a "[name]" line, if the line is one.
std::optional<std::string> SectionName(const std::string& line)
{
    const std::string t = Trim(line);
    // "[Main" without a closing bracket still names Main; anything after ']' is ignored.
    if (t.size() < 2 || t.front() != '[') {
        return std::nullopt;
    }
    const size_t close = t.find(']');
    return Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

bool IsKeyLine(const std::string& line, const std::string& key, std::string* value)
{
    // Splits at the first '=', so a value may contain '='. One pair of matching quotes around the
    // value is removed, so name = "a b" gives a b.
    const size_t equals = line.find('=');
    if (equals == std::string::npos || !SameText(Trim(line.substr(0, equals)), key)) {
        return false;
    }
    if (value) {
        std::string v = Trim(line.substr(equals + 1));
        if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\''))) {
            v = v.substr(1, v.size() - 2);
        }
        *value = v;
    }
    return true;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path)
{
    std::string text;
    if (!ReadProfileText(path, text)) {
        return defaultValue;
    }
    bool inSection = false;
    // inSection turns on again at each header of that name, so the first key found in any of them
    // wins.
    for (const std::string& line : SplitLines(text)) {
        if (auto name = SectionName(line)) {
            inSection = SameText(*name, section);
            continue;
        }
        std::string value;
        if (inSection && IsKeyLine(line, key, &value)) {
            return value;
        }
    }
    return defaultValue;
}

namespace {

// `text` with `key` of `section` set to `value`.
std::string WithKey(const std::string& text, const std::string& section, const std::string& key,
                    const std::string& value)
{
    // Unlike the reader, this edits only the first section of that name. A key there is replaced
    // in place; otherwise the entry goes after the section's last non-blank line, so blank lines
    // before the next header stay after it: "[A]", "x=1", "", "[B]" with new key y gives "[A]",
    // "x=1", "y=v", "", "[B]".
    std::vector<std::string> lines = SplitLines(text);
    const std::string entry = key + "=" + value;

    bool inSection = false;
    std::optional<size_t> appendAt;  // after the last non-blank line of the section
    bool done = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        if (auto name = SectionName(lines[i])) {
            // Stops here, so a later section with the same name is never edited.
            if (inSection) {
                break;
            }
            inSection = SameText(*name, section);
            if (inSection) {
                // A section with no lines yet gets the entry right below its header.
                appendAt = i + 1;
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        if (IsKeyLine(lines[i], key, nullptr)) {
            lines[i] = entry;
            done = true;
        } else if (!Trim(lines[i]).empty()) {
            appendAt = i + 1;
        }
    }
    if (!done) {
        if (appendAt) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*appendAt), entry);
        } else {
            // With no such section, a header and the entry are appended at the end.
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        }
    }
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        // Every line, the last included, ends in CR LF, whatever endings the file had.
        out += "\r\n";
    }
    return out;
}

bool SaveKeys(const std::string& section, const ProfileKeys& keys, const std::string& path, bool later)
{
    return SaveProfileText(
        path,
        [&](const std::string& text) {
            std::string edited = text;
            // Each key edits the text the previous one produced, so a key listed twice keeps its
            // last value.
            for (const auto& [key, value] : keys) {
                edited = WithKey(edited, section, key, value);
            }
            return edited;
        },
        later);
}

}  // namespace

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path)
{
    return SaveKeys(section, {{key, value}}, path, false);
}

bool WritePrivateProfileStrings(const std::string& section, const ProfileKeys& keys, const std::string& path)
{
    return SaveKeys(section, keys, path, false);
}

void WritePrivateProfileStringsLater(const std::string& section, const ProfileKeys& keys, const std::string& path)
{
    // The result is dropped: a later save returns true at once.
    SaveKeys(section, keys, path, true);
}
