/*
 * Reads and navigates a parsed CXmlDoc. The constructors store the text and parse it at once. The
 * find methods move the parent, current and child positions over the linked element records, and
 * the getters take tag names, attributes and text straight from the document bytes at the offsets
 * those records hold. FindChild needs a current element and takes the first one under the parent
 * when there is none; EnterElement descends to the child found last and LeaveElement climbs back.
 * Index 0 means no element, except as a parent, where it is the document.
 */
#include "model/XmlDoc.h"

#include "model/XmlEscape.h"
#include "model/XmlNames.h"
#include "model/XmlTokenizer.h"

#include <algorithm>

// Parsing the empty text still sets up record 0 and leaves "Empty document" as the result text.
CXmlDoc::CXmlDoc()
{
    ParseDocument();
}

CXmlDoc::CXmlDoc(const char* text)
{
    if (text) {
        m_strDoc = text;
    }
    ParseDocument();
}

// The element index keeps describing the old text until ParseDocument runs; clearing the result
// text stops the next parse from appending its messages to an earlier load's outcome.
void CXmlDoc::SetDocText(std::string text)
{
    m_strDoc = std::move(text);
    m_strResult.clear();
}

void CXmlDoc::GrowElementArray(int wanted)
{
    if (wanted == 0) {
        // Half again the records in use, and at least one more: 10 in use ask for 15, 1 in use
        // asks for 2.
        wanted = std::max(m_iPosFree + m_iPosFree / 2, m_iPosFree + 1);
    }
    m_store.Grow(wanted);
}

int CXmlDoc::TakeNewIndex()
{
    // Records are reused across parses, so each one taken is reset; index 0 is never handed out
    // because m_iPosFree starts at 1.
    if (m_iPosFree >= m_store.Capacity()) {
        GrowElementArray(0);
    }
    const int index = m_iPosFree++;
    Rec(index) = ElementRecord{};
    return index;
}

void CXmlDoc::ResetPosition()
{
    m_iPosParent = 0;
    m_iPos = 0;
    m_iPosChild = 0;
    m_nNodeType = 0;
    m_nNodeOffset = 0;
    m_nNodeLength = 0;
}

int CXmlDoc::FindSiblingByName(int parent, int after, std::string_view name) const
{
    // Candidates start after `after`, or at the parent's first child; an empty name takes that
    // first candidate, which is 0 when there is none.
    int index = after ? Rec(after).next : Rec(parent).firstChild;
    if (name.empty()) {
        return index;
    }
    for (; index != 0; index = Rec(index).next) {
        // The tag name is read one byte past the record's "<".
        const NameToken token = ScanNameToken(m_strDoc, Rec(index).start + 1);
        if (token.found &&
            NameMatches(std::string_view(m_strDoc).substr(token.start, token.end - token.start), name)) {
            return index;
        }
    }
    return 0;
}

bool CXmlDoc::FindElement(std::string_view name)
{
    const int found = FindSiblingByName(m_iPosParent, m_iPos, name);
    if (found == 0) {
        return false;
    }
    // A new current element drops the child position of the old one.
    m_iPos = found;
    m_iPosParent = Rec(found).parent;
    m_iPosChild = 0;
    m_nNodeType = XML_NODE_ELEMENT;
    m_nNodeOffset = 0;
    m_nNodeLength = 0;
    return true;
}

bool CXmlDoc::FindChild(std::string_view name)
{
    // With no current element, the first element under the parent becomes current, so a reader can
    // call FindChild straight after ResetPosition.
    if (m_iPos == 0 && !FindElement()) {
        return false;
    }
    const int found = FindSiblingByName(m_iPos, m_iPosChild, name);
    if (found == 0) {
        return false;
    }
    m_iPosChild = found;
    m_iPosParent = Rec(m_iPos).parent;
    m_nNodeType = XML_NODE_ELEMENT;
    return true;
}

bool CXmlDoc::EnterElement()
{
    if (m_iPos == 0 || m_nNodeType != XML_NODE_ELEMENT) {
        return false;
    }
    // The child found last becomes current; when none was found it is 0, and the next FindElement
    // starts from the entered element's first child.
    m_iPosParent = m_iPos;
    m_iPos = m_iPosChild;
    m_iPosChild = 0;
    m_nNodeType = m_iPos ? XML_NODE_ELEMENT : 0;
    return true;
}

bool CXmlDoc::LeaveElement()
{
    if (m_iPosParent == 0) {
        return false;
    }
    // The element left becomes the child position, so the next FindChild continues after it.
    m_iPosChild = m_iPos;
    m_iPos = m_iPosParent;
    m_iPosParent = Rec(m_iPos).parent;
    m_nNodeType = XML_NODE_ELEMENT;
    return true;
}

std::string CXmlDoc::GetAttrib(std::string_view name) const
{
    return GetAttribute(m_iPos, name);
}

std::string CXmlDoc::GetChildAttrib(std::string_view name) const
{
    return GetAttribute(m_iPosChild, name);
}

std::string CXmlDoc::GetChildData() const
{
    return GetData(m_iPosChild);
}

std::string CXmlDoc::GetTagName() const
{
    return GetTagNameOf(m_iPos);
}

std::string CXmlDoc::GetChildTagName() const
{
    return GetTagNameOf(m_iPosChild);
}

std::string CXmlDoc::GetAttribute(int index, std::string_view name) const
{
    if (name.empty()) {
        return {};
    }
    // Attributes come from an element's start tag or, when the current position is asked for while
    // SelectFirstNode has chosen a processing instruction, from that instruction; anything else,
    // an empty name, or an empty value gives an empty text.
    int from = 0;
    if (index != 0 && m_nNodeType == XML_NODE_ELEMENT) {
        from = Rec(index).start + 1;
    } else if (index == m_iPos && m_nNodeType == XML_NODE_PI && m_nNodeLength != 0) {
        from = m_nNodeOffset + 2;  // skip "<?": the target is the first token
    } else {
        return {};
    }
    const AttributeSpot spot = FindAttribute(m_strDoc, from, name);
    if (!spot.found) {
        return {};
    }
    const std::string_view value = std::string_view(m_strDoc).substr(spot.valueStart, spot.valueEnd - spot.valueStart);
    // A bare-word attribute yields its own name as written; only real values are unescaped.
    return spot.hasValue ? UnescapeText(value) : std::string(value);
}

std::string CXmlDoc::GetTagNameOf(int index) const
{
    if (index == 0) {
        return {};
    }
    const NameToken token = ScanNameToken(m_strDoc, Rec(index).start + 1);
    return token.found ? m_strDoc.substr(token.start, token.end - token.start) : std::string();
}

std::string CXmlDoc::GetData(int index) const
{
    if (index == 0) {
        return {};
    }
    const ElementRecord& element = Rec(index);
    // An element with element children, a self-closing or not-ended element, or one without
    // content yields an empty text.
    if (element.firstChild != 0 || element.IsEmpty() || element.ContentLength() <= 0) {
        return {};
    }
    const std::string_view text(m_strDoc);
    const std::string_view content = text.substr(element.ContentStart(), element.ContentLength());
    if (content.find('<') == std::string_view::npos) {
        return UnescapeText(content);
    }
    // Mixed content: join the text nodes and the raw CDATA sections.
    std::string data;
    XmlScanState state;
    // Cutting the scanned text at the content end keeps the node scan inside this element:
    // "a<![CDATA[<b>]]>c" gives "a<b>c".
    state.text = text.substr(0, element.ContentStart() + element.ContentLength());
    state.pos = element.ContentStart();
    NodeToken token;
    constexpr int kCdataOpen = 9;   // "<![CDATA["
    constexpr int kCdataClose = 3;  // "]]>"
    for (int type; (type = ParseNode(token, state)) != XML_NODE_END_OF_TEXT;) {
        if (type == XML_NODE_TEXT) {
            data += UnescapeText(text.substr(token.start, token.length));
        } else if (type == XML_NODE_CDATA && token.length >= kCdataOpen + kCdataClose) {
            // The CDATA body lies between the 9-byte opening and the 3-byte closing: a 13-byte
            // "<![CDATA[x]]>" gives "x".
            data += text.substr(token.start + kCdataOpen, token.length - kCdataOpen - kCdataClose);
        }
    }
    return data;
}

void CXmlDoc::SelectFirstNode()
{
    // Scans from offset 0 and records the first node's type, offset and length, which GetAttribute
    // needs to read a processing instruction.
    XmlScanState state;
    state.text = m_strDoc;
    NodeToken token;
    m_nNodeType = ParseNode(token, state);
    m_nNodeOffset = token.start;
    m_nNodeLength = token.length;
}
