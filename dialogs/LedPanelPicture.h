#pragma once
#include <QImage>
#include <QSize>

#include <string>

// "pages/LedPanel.png" beside the executable: the front panel drawn under every LED tile.
std::string LedPanelPicturePath();

// The panel picture, premultiplied; a null image when the file is missing or unreadable.
// The file is read once and kept.
const QImage& LedPanelPicture();

// The panel picture smoothly stretched over `size` on black, made once per size and kept, so
// a paint only copies it; a null image when there is no picture. UI thread only.
const QImage& LedPanelPictureScaled(const QSize& size);
