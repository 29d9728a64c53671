#pragma once
#include <string>
#include <utility>
#include <vector>

// Plain INI files of "[Section]" lines and "key=value" lines ending in CR LF. Sections and
// keys match without regard to case; writing replaces a key in place or appends it to its
// section (the section to the file) and keeps every other line as it was.

// The key's value, or `defaultValue` when the file, section or key is missing.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path);

// Writing saves the whole file (PrivateProfileSaves.h): false when the file cannot be written;
// the old file is then kept. Writing what the file already holds writes nothing.
bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path);

// Keys and their values, written in one save.
using ProfileKeys = std::vector<std::pair<std::string, std::string>>;
bool WritePrivateProfileStrings(const std::string& section, const ProfileKeys& keys, const std::string& path);
// The same save made on the saver's thread: returns at once, and reads in this process see the
// keys from now on (FlushProfileSaves waits for the file).
void WritePrivateProfileStringsLater(const std::string& section, const ProfileKeys& keys, const std::string& path);
