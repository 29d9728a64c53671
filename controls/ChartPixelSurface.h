#pragma once
#include "platform/ColorRef.h"
#include "platform/Rect.h"

#include <cstdint>

// Direct pixel access to a 32-bit 0xAARRGGBB picture, limited to a clip rectangle:
// pixels outside it are neither read nor written.
class ChartPixelSurface {
public:
    ChartPixelSurface(uint32_t* pixels, int width, int height, int pixelsPerLine, Rect clip);

    // From here on SetPixel writes only pixels whose owner in `owners` (one entry per pixel of
    // the clip, row by row) is at most `owner`, and makes `owner` theirs; null ends that.
    void UseOwners(uint16_t* owners, uint16_t owner)
    {
        m_owners = owners;
        m_owner = owner;
    }
    const Rect& Clip() const { return m_clip; }
    bool InClip(int64_t x, int64_t y) const
    {
        return x >= m_clip.left && x < m_clip.right && y >= m_clip.top && y < m_clip.bottom;
    }
    COLORREF GetPixel(int x, int y) const
    {
        const uint32_t argb = m_pixels[static_cast<int64_t>(y) * m_pixelsPerLine + x];
        return MakeColorRef((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    }
    void SetPixel(int64_t x, int64_t y, COLORREF color)
    {
        if (!InClip(x, y)) {
            return;
        }
        if (m_owners) {
            uint16_t& owner = m_owners[(y - m_clip.top) * m_clip.Width() + (x - m_clip.left)];
            if (owner > m_owner) {
                return;
            }
            owner = m_owner;
        }
        m_pixels[y * m_pixelsPerLine + x] = ToArgb(color);
    }

private:
    static uint32_t ToArgb(COLORREF color)
    {
        return 0xFF000000u | (static_cast<uint32_t>(RedOf(color)) << 16) |
               (static_cast<uint32_t>(GreenOf(color)) << 8) | BlueOf(color);
    }

    uint32_t* m_pixels;
    int m_pixelsPerLine;
    Rect m_clip;
    uint16_t* m_owners = nullptr;
    uint16_t m_owner = 0;
};
