#pragma once
#include <cstdint>
#include <vector>

// Flags in ElementRecord::flags (the nesting level sits in the low 16 bits).
inline constexpr uint32_t ELEM_LEVEL_MASK = 0xFFFF;
inline constexpr uint32_t ELEM_FIRST = 0x80000;          // first child of its parent
inline constexpr uint32_t ELEM_NOT_ENDED = 0x100000;     // no end tag; its children follow it as siblings
inline constexpr uint32_t ELEM_ERROR_INSIDE = 0x200000;  // a parse error occurred while it was open
inline constexpr uint32_t DOC_ILL_FORMED = 0x800000;     // record 0 only

// One element of a document: byte positions into the document text and tree links
// (indices into the store; 0 is the document itself).
struct ElementRecord {
    int32_t start = 0;           // offset of the element's "<"
    int32_t length = 0;          // through the end tag; the start tag alone when there is none
    int32_t startTagLength = 0;
    int32_t endTagLength = 0;    // 0 when there is no end tag
    uint32_t flags = 0;          // level and ELEM_* marks
    int32_t parent = 0;
    int32_t firstChild = 0;
    int32_t next = 0;
    int32_t prev = 0;            // for the first child: the last child of the same parent

    int Level() const { return static_cast<int>(flags & ELEM_LEVEL_MASK); }
    void SetLevel(int level) { flags = (flags & ~ELEM_LEVEL_MASK) | (static_cast<uint32_t>(level) & ELEM_LEVEL_MASK); }
    bool IsEmpty() const { return startTagLength == length; }
    int32_t ContentStart() const { return start + startTagLength; }
    int32_t ContentLength() const { return length - startTagLength - endTagLength; }
};

// Element records in segments of 65536; a record never moves to another segment, so
// indices stay valid while the store grows.
class ElementStore {
public:
    static constexpr int kSegmentBits = 16;
    static constexpr int kSegmentSize = 1 << kSegmentBits;

    ElementRecord& operator[](int index) { return m_segments[index >> kSegmentBits][index & (kSegmentSize - 1)]; }
    const ElementRecord& operator[](int index) const
    {
        return m_segments[index >> kSegmentBits][index & (kSegmentSize - 1)];
    }

    int Capacity() const { return m_capacity; }

    // Grows to `wanted` records, but never beyond the segment after the one holding the
    // last allocated record.
    void Grow(int wanted);

private:
    std::vector<std::vector<ElementRecord>> m_segments;  // the segment table
    int m_capacity = 0;
};
