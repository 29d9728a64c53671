/*
 * Splits code-page-936 XML text into one node per call. ParseNode builds a NodeReader over the
 * caller's XmlScanState, and Read picks a branch from the first one to three bytes at state.pos:
 * markup, whitespace or text. Each branch ends in Finish, which stores the type and length in the
 * NodeToken and moves state.pos past the node, so repeated calls walk the text until
 * XML_NODE_END_OF_TEXT. Scans step by whole characters through NextCharOffset, so a trail byte
 * equal to '<', '>' or a quote is never taken for markup. Malformed markup yields an
 * XML_NODE_ERROR token whose name holds the message.
 */
#include "model/XmlTokenizer.h"

#include "model/XmlScan.h"

namespace {

class NodeReader {
public:
    NodeReader(NodeToken& token, XmlScanState& state)
        : m_token(token), m_state(state), m_text(state.text), m_size(static_cast<int>(state.text.size())),
          m_start(state.pos)
    {
        // Resets the fields that the branches rely on; type and length are set only by Finish,
        // which every branch reaches.
        m_token.start = m_start;
        m_token.flags = 0;
        m_token.name.clear();
    }

    int Read()
    {
        if (m_start >= m_size) {
            return Finish(XML_NODE_END_OF_TEXT, m_start);
        }
        const char first = m_text[m_start];
        if (first == '<') {
            return ReadMarkup();
        }
        // Whitespace followed by '<' or the end of the text is its own node; whitespace before
        // other text becomes part of that text node, which still starts at m_start.
        if (IsXmlSpace(first)) {
            const int end = SkipXmlSpace(m_text, m_start);
            if (end >= m_size || m_text[end] == '<') {
                return Finish(XML_NODE_WHITESPACE, end);
            }
            return ReadText(end);
        }
        return ReadText(m_start);
    }

private:
    int Finish(int type, int end)
    {
        m_token.type = type;
        m_token.length = end - m_start;
        m_state.pos = end;
        return type;
    }

    int Unterminated(const char* what)
    {
        m_token.name = std::string(what) + " at offset " + std::to_string(m_start) + " unterminated";
        // An unterminated construct takes the rest of the text, so the next call returns
        // XML_NODE_END_OF_TEXT.
        return Finish(XML_NODE_ERROR, m_size);
    }

    // An error token runs to the next ">" or ends before the next "<".
    int Incorrect(const char* what)
    {
        bool stoppedAtLt = false;
        // The scan starts after the '<'. A '<' found first ends the token before it, so the next
        // call reads that tag, while a closing '>' is included. For "<1a>" the error token is all
        // four bytes.
        const int end = ScanTagEnd(m_start + 1, true, stoppedAtLt);
        if (end < 0) {
            return Unterminated("tag");
        }
        m_token.name = std::string("Incorrect ") + what + " at offset " + std::to_string(m_start);
        return Finish(XML_NODE_ERROR, stoppedAtLt ? end : end + 1);
    }

    int FindByte(int i, char wanted) const
    {
        // Steps by character, so a CP936 trail byte equal to `wanted` is skipped; the result is -1
        // when the byte is absent.
        while (i < m_size && m_text[i] != wanted) {
            i = NextCharOffset(m_text, i);
        }
        return i < m_size ? i : -1;
    }

    int NameEnd(int i) const
    {
        // A name ends at whitespace, '/', '>' or the end of the text; its characters are not
        // otherwise checked.
        while (i < m_size && !IsXmlSpace(m_text[i]) && m_text[i] != '/' && m_text[i] != '>') {
            i = NextCharOffset(m_text, i);
        }
        return i;
    }

    // The ">" that ends a tag, skipping quoted attribute values; -1 at the end of the text.
    // With `stopAtLt` a "<" ends the scan too (error tokens).
    int ScanTagEnd(int i, bool stopAtLt, bool& stoppedAtLt) const
    {
        // Quotes act as delimiters only after '=', with whitespace allowed between, so in `a =
        // "x>y"` the '>' is skipped, while a quote inside an unquoted word is an ordinary byte.
        bool afterEquals = false;
        while (i < m_size) {
            const char c = m_text[i];
            if (c == '>') {
                return i;
            }
            if (stopAtLt && c == '<') {
                stoppedAtLt = true;
                return i;
            }
            if (c == '=') {
                afterEquals = true;
                ++i;
                continue;
            }
            if (IsXmlSpace(c)) {
                ++i;
                continue;
            }
            if ((c == '"' || c == '\'') && afterEquals) {
                const int close = FindByte(i + 1, c);
                if (close < 0) {
                    // An unclosed quoted value makes the whole tag unterminated.
                    return -1;
                }
                i = close + 1;
                afterEquals = false;
                continue;
            }
            afterEquals = false;
            i = NextCharOffset(m_text, i);
        }
        return -1;
    }

    int ReadText(int i)
    {
        while (i < m_size) {
            if (m_text[i] == '<') {
                return Finish(XML_NODE_TEXT, i);
            }
            // A stray '>' ends the text node and is counted in it.
            if (m_text[i] == '>') {
                return Finish(XML_NODE_TEXT, i + 1);
            }
            i = NextCharOffset(m_text, i);
        }
        return Finish(XML_NODE_TEXT, m_size);
    }

    int ReadMarkup()
    {
        // A lone '<' as the last byte of the text.
        if (m_start + 1 >= m_size) {
            return Unterminated("tag");
        }
        const char second = m_text[m_start + 1];
        if (second == '/') {
            return ReadEndTag();
        }
        if (second == '?') {
            return ReadUntil(m_start + 2, "?>", XML_NODE_PI, "Processing instruction");
        }
        if (second == '!') {
            return ReadBang();
        }
        // Bytes above 'z' admit the non-ASCII range, so a name may start with a double-byte
        // character; a digit, '-', '.' and the like give an error token.
        const bool letter = (second >= 'A' && second <= 'Z') || (second >= 'a' && second <= 'z');
        if (letter || second == ':' || second == '_' || static_cast<unsigned char>(second) > 'z') {
            return ReadStartTag();
        }
        return Incorrect("tag name character");
    }

    int ReadUntil(int from, std::string_view terminator, int type, const char* what)
    {
        const int at = FindInText(m_text, from, terminator);
        if (at < 0) {
            return Unterminated(what);
        }
        return Finish(type, at + static_cast<int>(terminator.size()));
    }

    int ReadEndTag()
    {
        // The end tag's name is recorded as a span in the state, not in token.name; anything
        // between the name and '>' is ignored.
        const int nameStart = m_start + 2;
        const int nameEnd = NameEnd(nameStart);
        m_state.nameStart = nameStart;
        m_state.nameEnd = nameEnd;
        const int close = FindByte(nameEnd, '>');
        if (close < 0) {
            return Unterminated("Element end tag");
        }
        return Finish(XML_NODE_END_TAG, close + 1);
    }

    int ReadBang()
    {
        // A third byte after "<!" is needed to choose the kind of node.
        if (m_start + 2 >= m_size) {
            return Unterminated("tag");
        }
        const char third = m_text[m_start + 2];
        if (third == '-') {
            // The search for "-->" starts after "<!--", so "<!-->" is not closed by its own
            // dashes.
            if (m_start + 3 < m_size && m_text[m_start + 3] == '-') {
                return ReadUntil(m_start + 4, "-->", XML_NODE_COMMENT, "Comment");
            }
            return Incorrect("comment tag");
        }
        if (third == '[') {
            // Only the 'C' is checked; the token runs to the first "]]>".
            if (m_start + 3 < m_size && m_text[m_start + 3] == 'C') {
                return ReadUntil(m_start + 3, "]]>", XML_NODE_CDATA, "CDATA Section");
            }
            return Incorrect("tag");
        }
        if (third == 'D') {
            return ReadDoctype();
        }
        // A declaration starting "<!E", "<!A" or "<!N" outside a DOCTYPE ends at the first '>',
        // with quotes not considered.
        if (third == 'E' || third == 'A' || third == 'N') {
            const int close = FindByte(m_start + 3, '>');
            if (close < 0) {
                return Unterminated("Doctype");
            }
            return Finish(XML_NODE_DOCTYPE, close + 1);
        }
        return Incorrect("! tag");
    }

    // Runs to the ">" outside the markup declarations it holds; quotes protect ">" inside them.
    int ReadDoctype()
    {
        // inDeclaration holds from "<!E", "<!A" or "<!N" up to its '>'; only there do quotes hide
        // a '>'. So `<!DOCTYPE d [<!ENTITY e "a>b">]>` ends at its last '>'.
        bool inDeclaration = false;
        int i = m_start + 3;
        while (i < m_size) {
            const char c = m_text[i];
            if (!inDeclaration) {
                if (c == '>') {
                    return Finish(XML_NODE_DOCTYPE, i + 1);
                }
                if (c == '<' && i + 2 < m_size && m_text[i + 1] == '!' &&
                    (m_text[i + 2] == 'E' || m_text[i + 2] == 'A' || m_text[i + 2] == 'N')) {
                    inDeclaration = true;
                    i += 3;
                    continue;
                }
            } else if (c == '"' || c == '\'') {
                const int close = FindByte(i + 1, c);
                if (close < 0) {
                    // An unclosed quote inside a declaration leaves the DOCTYPE unterminated.
                    break;
                }
                i = close + 1;
                continue;
            } else if (c == '>') {
                inDeclaration = false;
            }
            i = NextCharOffset(m_text, i);
        }
        return Unterminated("Doctype");
    }

    int ReadStartTag()
    {
        const int nameStart = m_start + 1;
        const int nameEnd = NameEnd(nameStart);
        bool stoppedAtLt = false;
        // Scanning from the end of the name means the name is never read as an attribute.
        const int close = ScanTagEnd(nameEnd, false, stoppedAtLt);
        if (close < 0) {
            return Unterminated("Element tag");
        }
        m_token.name.assign(m_text.substr(nameStart, nameEnd - nameStart));
        // "/>" closes an empty element when the "/" follows the name, whitespace or a quote;
        // a "/" that ends an unquoted attribute value does not.
        const int slash = close - 1;
        // Because slash >= nameStart, slash - 1 is at least m_start, so reading `before` stays
        // inside the tag.
        if (slash >= nameStart && m_text[slash] == '/') {
            const char before = m_text[slash - 1];
            if (slash == nameEnd || IsXmlSpace(before) || before == '"' || before == '\'') {
                m_token.flags |= NODE_EMPTY_ELEMENT;
            }
        }
        return Finish(XML_NODE_ELEMENT, close + 1);
    }

    NodeToken& m_token;
    XmlScanState& m_state;
    std::string_view m_text;
    int m_size;
    int m_start;
};

}  // namespace

int ParseNode(NodeToken& token, XmlScanState& state)
{
    return NodeReader(token, state).Read();
}
