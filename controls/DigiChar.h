#pragma once
#include "controls/DigiSegment.h"

#include <cstdint>
#include <vector>

// One character of a segment-digit display: a cell of Width() by DIGI_CELL_HEIGHT glyph units with
// one polygon per segment; bit i of the mask lights segment i. A built character is a plain value:
// the subclasses only know how to build their polygons, so copies of the base keep everything drawn.
class CDigiChar {
public:
    virtual ~CDigiChar() = default;
    CDigiChar(const CDigiChar&) = default;
    CDigiChar(CDigiChar&&) = default;
    CDigiChar& operator=(const CDigiChar&) = default;
    CDigiChar& operator=(CDigiChar&&) = default;

    // Builds the polygons of the glyph kind, then stores the mask and the hide-unlit flag of the style.
    virtual void BuildSegments(uint16_t mask, uint32_t style);

    int Width() const { return m_width; }
    int SegmentCount() const { return m_segmentCount; }
    uint16_t Mask() const { return m_mask; }
    bool HidesUnlit() const { return m_hideUnlit; }
    bool IsLit(int segment) const { return (m_mask >> segment) & 1u; }
    const std::vector<CDSegment>& Segments() const { return m_segments; }

protected:
    CDigiChar(int width, int segmentCount) : m_width(width), m_segmentCount(segmentCount) {}
    void SetSegments(std::vector<CDSegment> segments) { m_segments = std::move(segments); }

private:
    int m_width;
    int m_segmentCount;
    uint16_t m_mask = 0;
    bool m_hideUnlit = false;
    std::vector<CDSegment> m_segments;
};

// Digits, space and minus.
class CDigi7Segment : public CDigiChar {
public:
    CDigi7Segment() : CDigiChar(49, 7) {}
    void BuildSegments(uint16_t mask, uint32_t style) override;
};

// Letters and the symbols ' ( ) * + / \.
class CDigi14Segment : public CDigiChar {
public:
    CDigi14Segment() : CDigiChar(49, 14) {}
    void BuildSegments(uint16_t mask, uint32_t style) override;
};

// The narrow cell of the decimal point and the colon.
class CDigiColonDotChar : public CDigiChar {
public:
    CDigiColonDotChar() : CDigiChar(18, 3) {}
    void BuildSegments(uint16_t mask, uint32_t style) override;
};
