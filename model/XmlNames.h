#pragma once
#include <string_view>

// A name token of the document: [start, end) byte offsets.
struct NameToken {
    int start = 0;
    int end = 0;
    bool found = false;
};

// Skips whitespace and reads the run of bytes up to the next whitespace or one of
// < > = \ / ? ! ; a delimiter at the start is a token of its own.
NameToken ScanNameToken(std::string_view text, int from);

// `token` (from the document) names `name` when it equals the first bytes of `name` and
// `name` ends there or continues with one of " =/[]". Case-sensitive.
bool NameMatches(std::string_view token, std::string_view name);

// Where an attribute of a start tag is, found by FindAttribute.
struct AttributeSpot {
    bool found = false;
    bool hasValue = false;  // false for a bare word (its value is its own name)
    int tokenStart = 0;     // the value token, quotes included
    int tokenEnd = 0;
    int valueStart = 0;     // the value, quotes excluded
    int valueEnd = 0;
    int insertAt = 0;       // not found: where a new attribute goes (before the closing "/>" or ">")
};

// Scans the attributes of the tag whose name begins at `from` (one byte after its "<").
AttributeSpot FindAttribute(std::string_view text, int from, std::string_view name);
