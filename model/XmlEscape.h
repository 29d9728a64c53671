#pragma once
#include <string>
#include <string_view>

// EscapeText flag: also escape apostrophes and double quotes (attribute values).
inline constexpr int XML_ESCAPE_QUOTES = 0x100;

// Replaces "<", "&" and ">" by their entity references (and "'" and '"' with
// XML_ESCAPE_QUOTES). Double-byte code-page-936 characters are copied whole.
std::string EscapeText(std::string_view text, int flags);

// Restores the five entity references and numeric character references (as code-page-936
// bytes); anything else, an unconvertible code point included, is copied unchanged.
std::string UnescapeText(std::string_view bytes);
