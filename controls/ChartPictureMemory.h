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
    // Whether the pixels held take a picture of `size` and no picture made before still uses
    // them (a copy of it kept somewhere): each picture keeps its own pixels alive.
    bool Holds(QSize size) const;
    // Unless they are held, new pixels for `size`, each of their pages touched: the kernel's
    // first clearing of new memory costs the thread that calls this, not the one drawing later.
    void Prepare(QSize size);
    // An uninitialised picture of `size` on the pixels held, prepared first if need be.
    QImage Picture(QSize size);
    size_t Capacity() const { return m_capacity; }

private:
    std::shared_ptr<uint32_t[]> m_pixels;
    size_t m_capacity = 0;
};
