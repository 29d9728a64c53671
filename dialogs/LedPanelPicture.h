#pragma once
#include <QImage>

#include <string>

// "pages/LedPanel.png" beside the executable: the front panel drawn under every LED tile.
std::string LedPanelPicturePath();

// The panel picture, premultiplied; a null image when the file is missing or unreadable.
// The file is read once and kept.
const QImage& LedPanelPicture();
