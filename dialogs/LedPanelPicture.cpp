#include "dialogs/LedPanelPicture.h"

#include "platform/ModuleDir.h"

#include <QString>

std::string LedPanelPicturePath()
{
    return GetModuleDir() + "/pages/LedPanel.png";
}

const QImage& LedPanelPicture()
{
    static const QImage picture = [] {
        QImage image(QString::fromStdString(LedPanelPicturePath()));
        return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }();
    return picture;
}
