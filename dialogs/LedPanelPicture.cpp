/*
 * Loads the LED panel picture from beside the executable once and hands out copies of it stretched
 * to tile sizes. The copies are cached per size.
 */
#include "dialogs/LedPanelPicture.h"

#include "platform/ModuleDir.h"

#include <QPainter>
#include <QString>

#include <map>
#include <utility>

namespace {

// Tiles come in one or two sizes; a resize that passes through many sizes starts over.
constexpr size_t kMaxKeptSizes = 4;

QImage ScaleOnBlack(const QImage& picture, const QSize& size)
{
    QImage scaled(size, QImage::Format_RGB32);
    // The picture is premultiplied ARGB drawn onto an opaque RGB32 image, so any transparent part
    // of the picture shows black.
    scaled.fill(Qt::black);
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(scaled.rect(), picture);
    return scaled;
}

}  // namespace

std::string LedPanelPicturePath()
{
    return GetModuleDir() + "/pages/LedPanel.png";
}

const QImage& LedPanelPicture()
{
    static const QImage picture = [] {
        QImage image(QString::fromStdString(LedPanelPicturePath()));
        // A failed load stays null, and LedPanelPictureScaled then returns its empty image for
        // every size.
        return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }();
    return picture;
}

const QImage& LedPanelPictureScaled(const QSize& size)
{
    static const QImage none;
    // Function-local statics with no lock, hence the UI-thread rule.
    static std::map<std::pair<int, int>, QImage> kept;
    const QImage& picture = LedPanelPicture();
    if (picture.isNull() || size.isEmpty()) {
        return none;
    }
    const std::pair<int, int> key(size.width(), size.height());
    if (const auto found = kept.find(key); found != kept.end()) {
        return found->second;
    }
    // A fifth distinct size clears the whole map. A reference returned earlier stays valid only
    // until that happens.
    if (kept.size() >= kMaxKeptSizes) {
        kept.clear();
    }
    return kept.emplace(key, ScaleOnBlack(picture, size)).first->second;
}
