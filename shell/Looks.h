#pragma once
#include <QColor>
#include <QPalette>

// The colours of one look of the program.
struct LookColors {
    QColor window;
    QColor base;
    QColor alternateBase;
    QColor button;
    QColor text;
    QColor highlight;
    QColor highlightedText;
};

// The colours of a look command (205..219). The four Office 2007 styles are 215..218; any
// other id gives the Office 2007 style chosen last (`office2007Look`, one of 215..218).
LookColors LookColorsFor(int lookId, int office2007Look);
// True for a look that is one of the Office 2007 styles.
bool IsOffice2007Look(int lookId);
QPalette MakeLookPalette(const LookColors& colors);
