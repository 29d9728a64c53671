/*
 * Clips the requested rectangle to the picture's bounds, so that pixel access through the clip
 * stays inside the picture.
 */
#include "controls/ChartPixelSurface.h"

#include <algorithm>

ChartPixelSurface::ChartPixelSurface(uint32_t* pixels, int width, int height, int pixelsPerLine, Rect clip)
    : m_pixels(pixels), m_pixelsPerLine(pixelsPerLine)
{
    m_clip.left = std::max(clip.left, 0);
    m_clip.top = std::max(clip.top, 0);
    m_clip.right = std::min(clip.right, width);
    m_clip.bottom = std::min(clip.bottom, height);
}
