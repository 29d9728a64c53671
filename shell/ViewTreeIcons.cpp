/*
 * Paints the tree's three 16-pixel icons onto transparent pixmaps with QPainter and hands them out
 * by index.
 */
#include "shell/ViewTreeIcons.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap Blank()
{
    // A new pixmap's contents are undefined, so it is cleared to transparent and every pixel the
    // drawings leave alone stays clear.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A folder with a grey label strip.
QPixmap ProjectImage()
{
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setPen(QColor(0x8a, 0x6d, 0x1e));
    p.setBrush(QColor(0xf2, 0xc2, 0x4c));
    p.drawRect(1, 4, 13, 10);
    p.drawRect(1, 2, 5, 2);
    p.fillRect(4, 8, 8, 2, QColor(0x60, 0x60, 0x60));
    return pixmap;
}

// An instrument front: dark case with a red segment display and a green lamp.
QPixmap DeviceImage()
{
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.setBrush(QColor(0x55, 0x5b, 0x63));
    p.drawRect(1, 1, 13, 13);
    p.fillRect(3, 3, 10, 5, Qt::black);
    p.fillRect(4, 4, 8, 3, QColor(0xff, 0x30, 0x20));
    p.fillRect(4, 10, 2, 2, QColor(0x30, 0xe0, 0x40));
    p.fillRect(8, 10, 4, 2, QColor(0xc0, 0xc0, 0xc0));
    return pixmap;
}

// A small trend line on a panel.
QPixmap ChannelImage()
{
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(QColor(0xe8, 0xf4, 0xe8));
    p.drawRect(1, 2, 13, 11);
    // Antialiasing is turned on only after the panel is drawn, so the rectangle stays crisp while
    // the 1.5-pixel trend line is smoothed.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x10, 0x50, 0xd0), 1.5));
    const QPointF line[] = {{3, 10}, {6, 7}, {8, 9}, {12, 4}};
    p.drawPolyline(line, 4);
    return pixmap;
}

}  // namespace

QIcon ViewTreeIcon(int image)
{
    // The icons are painted once, on the first call, and kept in a function-local static, so a
    // QApplication must already exist by then.
    static const QIcon icons[] = {QIcon(ProjectImage()), QIcon(DeviceImage()), QIcon(ChannelImage())};
    // Any other index, such as 3 or -1, yields a null icon.
    return image >= 0 && image < 3 ? icons[image] : QIcon();
}
