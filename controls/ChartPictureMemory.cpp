#include "controls/ChartPictureMemory.h"

namespace {

using SharedPixels = std::shared_ptr<uint32_t[]>;

void ReleasePixels(void* pixels)
{
    delete static_cast<SharedPixels*>(pixels);
}

}  // namespace

QImage ChartPictureMemory::Picture(QSize size)
{
    const size_t needed = static_cast<size_t>(size.width()) * static_cast<size_t>(size.height());
    if (!m_pixels || m_capacity < needed || m_pixels.use_count() > 1) {
        m_pixels.reset(new uint32_t[needed]);
        m_capacity = needed;
    }
    return QImage(reinterpret_cast<uchar*>(m_pixels.get()), size.width(), size.height(), size.width() * 4,
                  QImage::Format_RGB32, ReleasePixels, new SharedPixels(m_pixels));
}
