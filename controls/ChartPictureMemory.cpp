#include "controls/ChartPictureMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace {

using SharedPixels = std::shared_ptr<uint32_t[]>;

void ReleasePixels(void* pixels)
{
    delete static_cast<SharedPixels*>(pixels);
}

// Pixels in huge pages where the system gives them: a new picture's first drawing then takes a
// few page faults instead of one per 4 KiB. Mapped apart from malloc's heap, whatever its
// thresholds, and unmapped as soon as the last picture on them goes.
SharedPixels AllocatePixels(size_t count)
{
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t bytes = (count * sizeof(uint32_t) + kHugePage - 1) / kHugePage * kHugePage;
    // One huge page more, so that the pixels start on a huge page's boundary.
    void* mapped = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    if (const uintptr_t tail = start + kHugePage - aligned; tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    }
    auto* pixels = reinterpret_cast<uint32_t*>(aligned);
    madvise(pixels, bytes, MADV_HUGEPAGE);
    return SharedPixels(pixels, [bytes](uint32_t* p) { munmap(p, bytes); });
}

size_t PixelCount(QSize size)
{
    return static_cast<size_t>(size.width()) * static_cast<size_t>(size.height());
}

}  // namespace

bool ChartPictureMemory::Holds(QSize size) const
{
    return m_pixels && m_capacity >= PixelCount(size) && m_pixels.use_count() == 1;
}

void ChartPictureMemory::Prepare(QSize size)
{
    if (Holds(size)) {
        return;
    }
    m_pixels = AllocatePixels(PixelCount(size));
    m_capacity = PixelCount(size);
    constexpr size_t kPixelsPerPage = 4096 / sizeof(uint32_t);
    for (size_t i = 0; i < m_capacity; i += kPixelsPerPage) {
        m_pixels[i] = 0;
    }
}

QImage ChartPictureMemory::Picture(QSize size)
{
    Prepare(size);
    return QImage(reinterpret_cast<uchar*>(m_pixels.get()), size.width(), size.height(), size.width() * 4,
                  QImage::Format_RGB32, ReleasePixels, new SharedPixels(m_pixels));
}
