#pragma once
#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <memory>

// The pixels of a chart's pictures, kept from one picture to the next: a picture that fits in
// them reuses them whatever its size, so a chart going back and forth between sizes, or drawing
// the same size again, touches no new memory.
class ChartPictureMemory {
public:
    // An uninitialised picture of `size` on the pixels held. They are replaced by new ones when
    // they are too few, or while a picture made before still uses them (a copy of it kept
    // somewhere): each picture keeps its own pixels alive.
    QImage Picture(QSize size);

private:
    std::shared_ptr<uint32_t[]> m_pixels;
    size_t m_capacity = 0;
};
