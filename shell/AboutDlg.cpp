/*
 * Builds a fixed-size about box with a 32-pixel icon spanning three rows beside three text lines,
 * and below them an OK button across both columns that accepts the dialog.
 */
#include "shell/AboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于我们"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/frame/app.png")).pixmap(32, 32));
    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(new QLabel(QStringLiteral("TervanaQM6 4.1.2 版"), this), 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("QM-6 系列多通道温控器监控软件"), this), 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Norbek"), this), 2, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 3, 0, 1, 2);
    // The size is fixed from the size hint only after every widget is in the grid, so the box fits
    // its labels exactly and cannot be resized.
    setFixedSize(sizeHint());
}
