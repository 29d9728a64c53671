#pragma once
#include <string>

// Plain INI files of "[Section]" lines and "key=value" lines ending in CR LF. Sections and
// keys match without regard to case; writing replaces a key in place or appends it to its
// section (the section to the file) and keeps every other line as it was.

// The key's value, or `defaultValue` when the file, section or key is missing.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path);

// false when the file cannot be written; the old file is then kept.
bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path);
