#include "controls/ChartPictureMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

using SharedPixels = std::shared_ptr<uint32_t[]>;

void ReleasePixels(void* pixels)
{
    delete static_cast<SharedPixels*>(pixels);
}

// Pixels in huge pages where the system gives them: a new picture's first drawing then takes a
// few page faults instead of one per 4 KiB.
SharedPixels AllocatePixels(size_t count)
{
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t bytes = (count * sizeof(uint32_t) + kHugePage - 1) / kHugePage * kHugePage;
    void* pixels = std::aligned_alloc(kHugePage, bytes);
    if (!pixels) {
        throw std::bad_alloc();
    }
    madvise(pixels, bytes, MADV_HUGEPAGE);
    return SharedPixels(static_cast<uint32_t*>(pixels), [](uint32_t* p) { std::free(p); });
}

}  // namespace

QImage ChartPictureMemory::Picture(QSize size)
{
    const size_t needed = static_cast<size_t>(size.width()) * static_cast<size_t>(size.height());
    if (!m_pixels || m_capacity < needed || m_pixels.use_count() > 1) {
        m_pixels = AllocatePixels(needed);
        m_capacity = needed;
    }
    return QImage(reinterpret_cast<uchar*>(m_pixels.get()), size.width(), size.height(), size.width() * 4,
                  QImage::Format_RGB32, ReleasePixels, new SharedPixels(m_pixels));
}
