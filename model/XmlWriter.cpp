/*
 * Inserts new elements and attributes into the document text m_strDoc while keeping the element
 * records in step. Each record's start, length and tag lengths are offsets into that text, and
 * records link to their parent, first child and siblings, with index 0 as the document record and
 * 0 as "none". AddElement builds the markup, InsertElementText places it and patches the parent's
 * tags, LinkElement joins the record to the tree, and AdjustPositionsAfter moves every later
 * record. A first child's prev holds the last sibling, which is how appending finds the end of the
 * list.
 */
#include "model/XmlDoc.h"

#include "model/XmlEscape.h"
#include "model/XmlNames.h"
#include "model/XmlScan.h"
#include "model/XmlTokenizer.h"

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}

bool CXmlDoc::AddElement(std::string_view name, std::string_view value, int flags)
{
    // As a child, the element goes after m_iPosChild inside m_iPos, which must be set; otherwise
    // it goes after m_iPos inside m_iPosParent, and a zero reference appends it as the last child.
    // For name "row", an empty value gives "<row/>" with startTagLength 6 and no end tag; value
    // "x" gives "<row>x</row>" with tag lengths 5 and 6.
    const bool asChild = (flags & XML_ADD_CHILD) != 0;
    if (asChild && m_iPos == 0) {
        return false;
    }
    const int index = TakeNewIndex();
    const int nameLength = static_cast<int>(name.size());
    std::string text = "<";
    text += name;
    int startTagLength = 0;
    int endTagLength = 0;
    if (value.empty()) {
        text += "/>";
        startTagLength = nameLength + 3;
    } else {
        text += '>';
        text += EscapeText(value, flags);
        text += "</";
        text += name;
        text += '>';
        startTagLength = nameLength + 2;
        endTagLength = nameLength + 3;
    }
    // The element's length excludes the CR LF that follows it, so the line end lies outside every
    // record.
    const int length = static_cast<int>(text.size());
    text += kLineEnd;

    const int parent = asChild ? m_iPos : m_iPosParent;
    const int reference = asChild ? m_iPosChild : m_iPos;
    int added = 0;
    const int start = InsertElementText(parent, reference, std::move(text), added);

    ElementRecord& element = Rec(index);
    element.start = start;
    element.length = length;
    element.startTagLength = startTagLength;
    element.endTagLength = endTagLength;
    element.SetLevel(parent ? Rec(parent).Level() + 1 : 0);
    LinkElement(index, parent, reference);
    // The new record's start is already final; only what follows it, and its ancestors' lengths,
    // move by `added`, which includes any patch to the parent's tags.
    AdjustPositionsAfter(index, added);

    // A child add moves only the child position; a sibling add makes the new element current and
    // clears its child position.
    if (asChild) {
        m_iPosChild = index;
    } else {
        m_iPos = index;
        m_iPosParent = parent;
        m_iPosChild = 0;
    }
    m_nNodeType = XML_NODE_ELEMENT;
    m_nNodeOffset = 0;
    m_nNodeLength = 0;
    return true;
}

// Returns the offset where the element's text starts and reports in `added` how far later text
// moved, which exceeds text.size() when the parent's tags change.
int CXmlDoc::InsertElementText(int parent, int reference, std::string text, int& added)
{
    const int size = static_cast<int>(m_strDoc.size());
    if (reference != 0) {
        // Right after the reference; past the line end when markup or the end follows.
        const ElementRecord& ref = Rec(reference);
        int at = ref.start + ref.length;
        const int afterSpace = SkipXmlSpace(m_strDoc, at);
        // If only whitespace and then markup or the end of the text follow the reference, the new
        // text goes after that whitespace, at the start of the next line; before other text it
        // goes right after the reference.
        if (afterSpace >= size || m_strDoc[afterSpace] == '<') {
            at = afterSpace;
        }
        ReplaceDocText(at, 0, text);
        added = static_cast<int>(text.size());
        return at;
    }
    if (parent != 0) {
        ElementRecord& owner = Rec(parent);
        const std::string tagName = GetTagNameOf(parent);
        if (owner.IsEmpty() || (owner.flags & ELEM_NOT_ENDED)) {
            // The parent gets an end tag: "<P/>" becomes "<P>" CR LF child "</P>".
            const bool emptyForm = !(owner.flags & ELEM_NOT_ENDED);
            // For "<P/>" at 0 with startTagLength 4, closing is 3. The '/' at 2 is replaced by
            // ">\r\n<c/>\r\n</P" and the old '>' closes the end tag, giving "<P>\r\n<c/>\r\n</P>";
            // the child starts at 5. A not-ended parent gets the same text inserted before its
            // '>'.
            const int closing = owner.start + owner.startTagLength - 1;  // its ">"
            std::string inserted = ">";
            inserted += kLineEnd;
            inserted += text;
            inserted += "</";
            inserted += tagName;
            const int at = emptyForm ? closing - 1 : closing;
            ReplaceDocText(at, emptyForm ? 1 : 0, inserted);
            added = static_cast<int>(inserted.size()) - (emptyForm ? 1 : 0);
            if (emptyForm) {
                owner.startTagLength -= 1;
            }
            owner.flags &= ~ELEM_NOT_ENDED;
            owner.endTagLength = static_cast<int>(tagName.size()) + 3;
            return at + 1 + static_cast<int>(kLineEnd.size());
        }
        // An element written as "<P></P>" gets CR LF and the child between its tags.
        if (owner.endTagLength > 0 && owner.ContentLength() == 0) {
            const int at = owner.ContentStart();
            ReplaceDocText(at, 0, std::string(kLineEnd) + text);
            added = static_cast<int>(kLineEnd.size() + text.size());
            return at + static_cast<int>(kLineEnd.size());
        }
    }
    // Otherwise the text goes just before the parent's end tag, or at the end of the document when
    // the parent is the document record.
    const ElementRecord& owner = Rec(parent);
    const int at = parent != 0 ? owner.start + owner.length - owner.endTagLength : size;
    ReplaceDocText(at, 0, text);
    added = static_cast<int>(text.size());
    return at;
}

void CXmlDoc::ReplaceDocText(int offset, int removed, std::string_view inserted)
{
    const size_t needed = m_strDoc.size() - static_cast<size_t>(removed) + inserted.size();
    // Capacity grows by half again plus 128 bytes, so a run of small inserts does not reallocate
    // each time.
    if (needed > m_strDoc.capacity()) {
        m_strDoc.reserve(needed + needed / 2 + 128);
    }
    m_strDoc.replace(static_cast<size_t>(offset), static_cast<size_t>(removed), inserted);
}

void CXmlDoc::LinkElement(int index, int parent, int reference)
{
    ElementRecord& element = Rec(index);
    element.parent = parent;
    element.firstChild = 0;
    const int first = Rec(parent).firstChild;
    if (reference != 0) {
        element.prev = reference;
        element.next = Rec(reference).next;
        if (element.next != 0) {
            Rec(element.next).prev = index;
        } else {
            // The new element is now last, so the first child's prev points to it.
            Rec(first).prev = index;
        }
        Rec(reference).next = index;
        return;
    }
    element.next = 0;
    if (first == 0) {
        Rec(parent).firstChild = index;
        // A lone child is its own prev.
        element.prev = index;
        element.flags |= ELEM_FIRST;
        return;
    }
    const int last = Rec(first).prev;
    Rec(last).next = index;
    element.prev = last;
    Rec(first).prev = index;
}

void CXmlDoc::ShiftSubtree(int root, int shift)
{
    // An iterative pre-order walk: it descends to the first child, or else climbs until a node has
    // a next sibling. Stopping at root leaves root's own siblings unshifted.
    int index = root;
    for (;;) {
        Rec(index).start += shift;
        if (Rec(index).firstChild != 0) {
            index = Rec(index).firstChild;
            continue;
        }
        while (index != root && Rec(index).next == 0) {
            index = Rec(index).parent;
        }
        if (index == root) {
            return;
        }
        index = Rec(index).next;
    }
}

// Elements after `index` (and its subtree) in document order move by `shift`; its
// ancestors, the document record included, grow by it.
void CXmlDoc::AdjustPositionsAfter(int index, int shift)
{
    if (shift == 0) {
        return;
    }
    // For `index` and each ancestor, every later sibling subtree moves; earlier siblings and the
    // ancestors' own starts lie before the edit.
    for (int up = index; up != 0; up = Rec(up).parent) {
        for (int sibling = Rec(up).next; sibling != 0; sibling = Rec(sibling).next) {
            ShiftSubtree(sibling, shift);
        }
    }
    // Lengths grow from the parent upward, and the loop ends after the document record at 0 has
    // grown.
    for (int up = Rec(index).parent;; up = Rec(up).parent) {
        Rec(up).length += shift;
        if (up == 0) {
            return;
        }
    }
}

bool CXmlDoc::SetAttrib(std::string_view name, std::string_view value)
{
    return SetAttribute(m_iPos, name, value);
}

bool CXmlDoc::SetChildAttrib(std::string_view name, std::string_view value)
{
    return SetAttribute(m_iPosChild, name, value);
}

bool CXmlDoc::SetAttribute(int index, std::string_view name, std::string_view value)
{
    // Works only when the element position is set, the current node is an element and the name is
    // not empty.
    if (index == 0 || m_nNodeType != XML_NODE_ELEMENT || name.empty()) {
        return false;
    }
    const std::string quoted = "\"" + EscapeText(value, XML_ESCAPE_QUOTES) + "\"";
    // The search starts after the '<' of the element's start tag.
    const AttributeSpot spot = FindAttribute(m_strDoc, Rec(index).start + 1, name);
    int shift = 0;
    if (spot.found && spot.hasValue) {
        ReplaceDocText(spot.tokenStart, spot.tokenEnd - spot.tokenStart, quoted);
        // Replacing a 3-byte value token with the 4-byte quoted value "10" gives a shift of 1.
        shift = static_cast<int>(quoted.size()) - (spot.tokenEnd - spot.tokenStart);
    } else if (spot.found) {
        ReplaceDocText(spot.tokenEnd, 0, "=" + quoted);  // a bare word gets its value
        shift = static_cast<int>(quoted.size()) + 1;
    } else {
        std::string attribute = " ";
        attribute += name;
        attribute += '=';
        attribute += quoted;
        ReplaceDocText(spot.insertAt, 0, attribute);
        shift = static_cast<int>(attribute.size());
    }
    ElementRecord& element = Rec(index);
    element.startTagLength += shift;
    element.length += shift;
    // Children are shifted here because AdjustPositionsAfter moves only what follows the element,
    // not its own subtree; the element's own start stays put, since the change lies after its '<'.
    for (int child = element.firstChild; child != 0; child = Rec(child).next) {
        ShiftSubtree(child, shift);
    }
    AdjustPositionsAfter(index, shift);
    return true;
}
