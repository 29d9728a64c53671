/*
 * Reads names and attributes straight from the document bytes. ScanNameToken gives the tag names
 * that sibling searches compare with NameMatches. FindAttribute walks a start tag token by token
 * with ReadAttrToken, skips the tag name and pairs each further name with an "=" value. It reports
 * where a matching value lies or, with no match, where a new attribute would go.
 */
#include "model/XmlNames.h"

#include "model/XmlScan.h"

#include <cstring>

namespace {

bool IsNameDelimiter(char c)
{
    // The explicit "\0" test is needed because strchr would find the terminator of its set.
    return IsXmlSpace(c) || (c != '\0' && std::strchr("<>=\\/?!", c) != nullptr);
}

// One token of a start tag at `pos` (not whitespace). Quoted tokens run to the same quote;
// unquoted ones to whitespace or ">", in name position also to "=", "/" and "?".
struct AttrToken {
    int start = 0;
    int end = 0;
    bool quoted = false;
    int valueStart = 0;
    int valueEnd = 0;
};

AttrToken ReadAttrToken(std::string_view text, int pos, bool valuePosition)
{
    const int size = static_cast<int>(text.size());
    AttrToken token;
    token.start = pos;
    const char first = text[pos];
    if (first == '"' || first == '\'') {
        token.quoted = true;
        token.valueStart = pos + 1;
        int i = pos + 1;
        while (i < size && text[i] != first) {
            i = NextCharOffset(text, i);
        }
        token.valueEnd = i;
        // An unclosed quote runs to the end of the text, and the token then has no closing quote.
        token.end = i < size ? i + 1 : size;
        return token;
    }
    int i = pos;
    while (i < size) {
        const char c = text[i];
        if (IsXmlSpace(c) || c == '>' || (!valuePosition && (c == '=' || c == '/' || c == '?'))) {
            break;
        }
        i = NextCharOffset(text, i);
    }
    // A stop character at `pos` becomes a one-byte token, so every caller moves forward.
    token.end = i == pos ? pos + 1 : i;
    token.valueStart = token.start;
    token.valueEnd = token.end;
    return token;
}

}  // namespace

NameToken ScanNameToken(std::string_view text, int from)
{
    const int size = static_cast<int>(text.size());
    NameToken token;
    int i = SkipXmlSpace(text, from);
    if (i >= size) {
        return token;
    }
    token.found = true;
    token.start = i;
    // A delimiter at the start is a token of its own: from just after the "<" of "</x>", the token
    // is "/".
    if (IsNameDelimiter(text[i])) {
        token.end = i + 1;
        return token;
    }
    while (i < size && !IsNameDelimiter(text[i])) {
        i = NextCharOffset(text, i);
    }
    token.end = i;
    return token;
}

bool NameMatches(std::string_view token, std::string_view name)
{
    const size_t n = token.size();
    // Token "item" matches the names "item", "item[2]" and "item/sub", but not "items".
    if (name.size() < n || name.compare(0, n, token) != 0) {
        return false;
    }
    return name.size() == n || std::strchr(" =/[]", name[n]) != nullptr;
}

AttributeSpot FindAttribute(std::string_view text, int from, std::string_view name)
{
    const int size = static_cast<int>(text.size());
    AttributeSpot spot;
    bool tagNameSkipped = false;
    int pos = from;
    for (;;) {
        const int before = pos;
        pos = SkipXmlSpace(text, pos);
        if (pos >= size) {
            spot.insertAt = before;
            return spot;
        }
        const AttrToken token = ReadAttrToken(text, pos, false);
        // An unquoted "/", ">" or "?" ends the tag; insertAt is where the previous token ended,
        // before any whitespace, so in `<a x="1" />` it is just after the closing quote.
        if (!token.quoted && std::strchr("/>?", text[token.start]) != nullptr) {
            spot.insertAt = before;
            return spot;
        }
        pos = token.end;
        // The first token is the tag name or instruction target, never an attribute.
        if (!tagNameSkipped) {
            tagNameSkipped = true;
            continue;
        }
        const std::string_view tokenText = text.substr(token.valueStart, token.valueEnd - token.valueStart);
        const bool matches = NameMatches(tokenText, name);
        const int equals = SkipXmlSpace(text, pos);
        if (equals < size && text[equals] == '=') {
            const int valuePos = SkipXmlSpace(text, equals + 1);
            // A name and "=" with nothing after them end the search unfound.
            if (valuePos >= size) {
                spot.insertAt = before;
                return spot;
            }
            const AttrToken value = ReadAttrToken(text, valuePos, true);
            if (matches) {
                spot.found = true;
                spot.hasValue = true;
                spot.tokenStart = value.start;
                spot.tokenEnd = value.end;
                spot.valueStart = value.valueStart;
                spot.valueEnd = value.valueEnd;
                return spot;
            }
            pos = value.end;
            continue;
        }
        // A bare word with no "=" counts as an attribute whose value is its own text.
        if (matches) {
            spot.found = true;
            spot.tokenStart = token.start;
            spot.tokenEnd = token.end;
            spot.valueStart = token.valueStart;
            spot.valueEnd = token.valueEnd;
            return spot;
        }
    }
}
