/*
 * Builds the element index in one forward pass. ParseDocument sizes the store and hands the text
 * to XmlElementParser, which keeps a stack of open elements. Each start tag takes a record linked
 * under the innermost open element, and an end tag closes the nearest open element whose name it
 * matches. Elements skipped over, or still open at the end, are closed as not ended, with their
 * children lifted to follow them. Only the first problem's message is kept.
 */
#include "model/XmlDoc.h"

#include "model/XmlNames.h"
#include "model/XmlTokenizer.h"

#include <climits>
#include <vector>

// The element pass: one walk over the text that indexes every element, closes what the
// text leaves open, and keeps the first problem found as its message.
class XmlElementParser {
public:
    explicit XmlElementParser(CXmlDoc& doc) : m_doc(doc) { m_state.text = doc.m_strDoc; }

    // Returns the index of the first top-level element, 0 when there is none.
    int Run(std::string& message)
    {
        NodeToken token;
        for (;;) {
            // Node types other than start tags, end tags and errors change nothing in the index.
            switch (ParseNode(token, m_state)) {
            case XML_NODE_ELEMENT:
                OnStartTag(token);
                break;
            case XML_NODE_END_TAG:
                OnEndTag(token);
                break;
            case XML_NODE_ERROR:
                MarkError();
                Report(token.name);
                break;
            case XML_NODE_END_OF_TEXT:
                if (!m_open.empty()) {
                    const OpenElement& innermost = m_open.back();
                    Report("Element '" + innermost.name + "' at offset " +
                           std::to_string(m_doc.Rec(innermost.index).start) + " not ended");
                    CloseNotEnded(0);
                }
                message = m_message;
                // The first element linked under the document, or 0 when the text holds none.
                return m_doc.Rec(0).firstChild;
            default:
                break;
            }
        }
    }

private:
    struct OpenElement {
        int index;
        std::string name;
    };

    int CurrentParent() const { return m_open.empty() ? 0 : m_open.back().index; }

    void Report(const std::string& message)
    {
        if (m_message.empty()) {
            m_message = message;
        }
    }

    void MarkError()
    {
        m_doc.Rec(0).flags |= DOC_ILL_FORMED;
        m_doc.Rec(CurrentParent()).flags |= ELEM_ERROR_INSIDE;
    }

    void OnStartTag(const NodeToken& token)
    {
        const int parent = CurrentParent();
        const int index = m_doc.TakeNewIndex();
        m_doc.LinkElement(index, parent, 0);
        ElementRecord& element = m_doc.Rec(index);
        // The level is the depth of the stack: a root element is level 0, its child level 1.
        element.SetLevel(static_cast<int>(m_open.size()));
        element.start = token.start;
        element.startTagLength = token.length;
        // A self-closing element ends at once and is never pushed; the others get their length
        // from an end tag or from CloseNotEnded.
        if (token.flags & NODE_EMPTY_ELEMENT) {
            element.length = token.length;
            return;
        }
        m_open.push_back({index, token.name});
    }

    void OnEndTag(const NodeToken& token)
    {
        const std::string_view text(m_doc.m_strDoc);
        // ParseNode leaves the bounds of the end tag's name in the scan state.
        const std::string_view name = text.substr(m_state.nameStart, m_state.nameEnd - m_state.nameStart);
        int match = static_cast<int>(m_open.size()) - 1;
        // Searched innermost first: with a, b and c open, "</b>" matches entry 1, and c is then
        // closed as not ended.
        while (match >= 0 && !NameMatches(name, m_open[match].name)) {
            --match;
        }
        // An end tag with no open match is reported and otherwise ignored.
        if (match < 0) {
            MarkError();
            Report("No start tag for end tag '" + std::string(name) + "' at offset " + std::to_string(token.start));
            return;
        }
        ElementRecord& element = m_doc.Rec(m_open[match].index);
        element.length = token.start + token.length - element.start;
        element.endTagLength = token.length;
        if (match + 1 < static_cast<int>(m_open.size())) {
            const OpenElement& innermost = m_open.back();
            Report("End tag '" + std::string(name) + "' at offset " + std::to_string(token.start + 1) +
                   " does not match start tag '" + innermost.name + "' at offset " +
                   std::to_string(m_doc.Rec(innermost.index).start));
            CloseNotEnded(match + 1);
        }
        // CloseNotEnded cut the stack at match + 1, so this pop removes the matched element
        // itself.
        m_open.pop_back();
    }

    // Closes the open elements from stack entry `from` inward as not ended: each keeps its
    // start tag only, and its children follow it as siblings. Closing outermost first
    // gives the same tree as innermost first while moving each child only once.
    void CloseNotEnded(int from)
    {
        // The nearest element still open above the closed range inherits any error marks of the
        // closed ones.
        const int outerParent = from > 0 ? m_open[from - 1].index : 0;
        bool errorInside = false;
        for (int k = from; k < static_cast<int>(m_open.size()); ++k) {
            const int index = m_open[k].index;
            ElementRecord& element = m_doc.Rec(index);
            element.length = element.startTagLength;
            element.endTagLength = 0;
            element.flags |= ELEM_NOT_ENDED;
            if (element.flags & ELEM_ERROR_INSIDE) {
                element.flags &= ~ELEM_ERROR_INSIDE;
                errorInside = true;
            }
            MoveChildrenUp(index);
        }
        m_doc.Rec(0).flags |= DOC_ILL_FORMED;
        if (errorInside) {
            m_doc.Rec(outerParent).flags |= ELEM_ERROR_INSIDE;
        }
        m_open.resize(from);
    }

    void MoveChildrenUp(int index)
    {
        ElementRecord& element = m_doc.Rec(index);
        const int first = element.firstChild;
        if (first == 0) {
            return;
        }
        const int parent = element.parent;
        // The first child's prev holds the last child, which gives the end of the run to splice.
        const int last = m_doc.Rec(first).prev;
        // The lifted children take the element's parent and level; none of them can be first,
        // since they follow the element.
        for (int child = first; child != 0; child = m_doc.Rec(child).next) {
            ElementRecord& moved = m_doc.Rec(child);
            moved.parent = parent;
            moved.flags &= ~ELEM_FIRST;
            moved.SetLevel(element.Level());
        }
        // Splice: with parent P holding [E, F] and E holding [x, y], P ends up holding [E, x, y,
        // F].
        const int after = element.next;
        m_doc.Rec(last).next = after;
        if (after != 0) {
            m_doc.Rec(after).prev = last;
        } else {
            // When the element was last, the parent's first child must point its prev at the new
            // last child.
            m_doc.Rec(m_doc.Rec(parent).firstChild).prev = last;
        }
        element.next = first;
        m_doc.Rec(first).prev = index;
        element.firstChild = 0;
    }

    CXmlDoc& m_doc;
    XmlScanState m_state;
    std::vector<OpenElement> m_open;
    std::string m_message;
};

bool CXmlDoc::ParseDocument()
{
    // The result text of a preceding load is kept so that this parse's message can be appended to
    // it, as in "1234 bytes, Root element has sibling".
    const std::string kept = m_strResult;
    ResetPosition();
    m_iPosFree = 1;
    // One record per 64 bytes of text, plus 8: a 6400-byte text starts with room for 108.
    const long long wanted = static_cast<long long>(m_strDoc.size() / 64) + 8;
    GrowElementArray(static_cast<int>(std::min<long long>(wanted, INT_MAX)));
    Rec(0) = ElementRecord{};

    std::string message;
    int root = 0;
    // An empty text is not marked ill-formed, yet it still fails for lack of a root.
    if (m_strDoc.empty()) {
        message = "Empty document";
    } else if (m_strDoc.size() >= static_cast<size_t>(INT_MAX)) {
        message = "Document too large";
        Rec(0).flags |= DOC_ILL_FORMED;
    } else {
        root = XmlElementParser(*this).Run(message);
        Rec(0).length = static_cast<int>(m_strDoc.size());
        if (root == 0) {
            message = "No root element";
        } else {
            Rec(0).firstChild = root;
            if (Rec(root).next != 0) {
                message = "Root element has sibling";
            }
        }
    }
    ResetPosition();
    if (kept.empty()) {
        m_strResult = message;
    } else {
        m_strResult = message.empty() ? kept : kept + ", " + message;
    }
    // True only for one root with no sibling and no error recorded anywhere in the pass.
    return root != 0 && !(Rec(0).flags & DOC_ILL_FORMED) && Rec(root).next == 0;
}
