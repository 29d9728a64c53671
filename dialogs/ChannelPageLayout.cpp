/*
 * Places the channel page's three panels from the client width, using 400-pixel squares and
 * 20-pixel margins, with the curve taking the remaining width.
 */
#include "dialogs/ChannelPageLayout.h"

#include <algorithm>

namespace {

constexpr int kMargin = 20;
constexpr int kPanelSize = 400;

}  // namespace

ChannelPagePanels ChannelPageLayout(int clientWidth)
{
    const int curveLeft = kMargin + kPanelSize + kMargin;
    // For example, width 1000 puts the curve at 440 and makes it 1000-440-20=540 wide, while width
    // 600 gives 140, which is raised to 300.
    const int curveWidth = std::max(kMinLiveCurveWidth, clientWidth - curveLeft - kMargin);
    return {QRect(kMargin, kMargin, kPanelSize, kPanelSize), QRect(curveLeft, kMargin, curveWidth, kPanelSize),
            QRect(kMargin, kMargin + kPanelSize + kMargin, kPanelSize + kMargin + curveWidth, kPanelSize)};
}
