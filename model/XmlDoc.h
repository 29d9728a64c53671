#pragma once
#include "model/XmlElementStore.h"

#include <string>
#include <string_view>

// CXmlDoc::AddElement flag: add as a child of the current element (after the current
// child); without it the element is added after the current element.
inline constexpr int XML_ADD_CHILD = 0x4000;

// A file without the text "<?xml version=" is read as scrambled: every byte combined by
// exclusive-or with this key. Nothing is ever written scrambled.
inline constexpr unsigned char kXmlScrambleKey = 0x5A;

// An XML document held as one code-page-936 text plus an index of its elements' byte
// positions. Reading walks the index; writing splices the text and shifts the positions.
//
// Navigation keeps three positions: the parent, the current element under it, and
// optionally one child of the current element. Readers find the root with FindElement,
// then each wanted child in document order with FindChild (every search continues after
// the child found last), EnterElement to descend into that child, LeaveElement to return.
class CXmlDoc {
public:
    CXmlDoc();
    explicit CXmlDoc(const char* text);  // null = empty; parsed at once
    CXmlDoc(const CXmlDoc&) = delete;
    CXmlDoc& operator=(const CXmlDoc&) = delete;

    // The document text; SetDocText replaces it and empties the result text (parse next).
    const std::string& GetDocText() const { return m_strDoc; }
    void SetDocText(std::string text);
    // Outcome of the last load or save and the messages of the last parse (diagnostics only).
    const std::string& GetResult() const { return m_strResult; }

    // Rebuilds the element index; true when the document is well-formed.
    bool ParseDocument();

    // Reads a file (unscrambling it and converting UTF-8 to code page 936); false when it
    // cannot be read, with the reason in the result text. Parse afterwards.
    bool LoadFromFile(const std::string& path);
    // Writes the text (as UTF-8 when it declares UTF-8) through a temporary file renamed
    // over `path`; false, with the reason in the result text, when any step fails.
    bool SaveToFile(const std::string& path);

    bool FindElement(std::string_view name = {});
    bool FindChild(std::string_view name = {});
    bool EnterElement();
    bool LeaveElement();
    void ResetPosition();  // back to the document level

    std::string GetAttrib(std::string_view name) const;
    std::string GetChildAttrib(std::string_view name) const;
    std::string GetChildData() const;
    std::string GetTagName() const;
    std::string GetChildTagName() const;

    bool AddElement(std::string_view name, std::string_view value = {}, int flags = 0);
    bool SetAttrib(std::string_view name, std::string_view value);       // current element
    bool SetChildAttrib(std::string_view name, std::string_view value);  // child position

    // The element index, for diagnostics and tests.
    int ElementsInUse() const { return m_iPosFree; }
    int Capacity() const { return m_store.Capacity(); }
    const ElementRecord& Element(int index) const { return m_store[index]; }
    int CurrentPos() const { return m_iPos; }
    int ChildPos() const { return m_iPosChild; }
    int ParentPos() const { return m_iPosParent; }

private:
    friend class XmlElementParser;

    ElementRecord& Rec(int index) { return m_store[index]; }
    const ElementRecord& Rec(int index) const { return m_store[index]; }
    void GrowElementArray(int wanted);  // 0: one and a half times the elements in use
    int TakeNewIndex();

    int FindSiblingByName(int parent, int after, std::string_view name) const;
    std::string GetAttribute(int index, std::string_view name) const;
    std::string GetData(int index) const;
    std::string GetTagNameOf(int index) const;
    void SelectFirstNode();  // node scan of the first node (the declaration)

    bool SetAttribute(int index, std::string_view name, std::string_view value);
    int InsertElementText(int parent, int reference, std::string text, int& added);
    void ReplaceDocText(int offset, int removed, std::string_view inserted);
    void LinkElement(int index, int parent, int reference);
    void AdjustPositionsAfter(int index, int shift);
    void ShiftSubtree(int root, int shift);

    friend std::string ReadDeclaredEncoding(const std::string& text);

    std::string m_strDoc;
    std::string m_strResult;
    int m_iPosParent = 0;
    int m_iPos = 0;
    int m_iPosChild = 0;
    int m_iPosFree = 1;  // records in use, record 0 included
    int m_nNodeType = 0;
    int m_nNodeOffset = 0;
    int m_nNodeLength = 0;
    ElementStore m_store;
};

// The "encoding" of the document's declaration; empty when there is none.
std::string ReadDeclaredEncoding(const std::string& text);
// True when the declared encoding is empty or starts with "UTF-8" (any case).
bool DeclaresUtf8(const std::string& text);
