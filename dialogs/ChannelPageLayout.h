#pragma once
#include <QRect>

// Places of the channel page's panels: the LED tile at the top left, the live curve beside it
// filling the rest of the width, the parameter list under both as wide as the two together.
struct ChannelPagePanels {
    QRect ledTile;
    QRect liveCurve;
    QRect paramList;
};

// The live curve is never narrower than this; a narrower page scrolls.
constexpr int kMinLiveCurveWidth = 300;

// The panels for a page whose visible client area is `clientWidth` pixels wide.
ChannelPagePanels ChannelPageLayout(int clientWidth);
