#pragma once
#include "controls/ChartCtrl.h"

#include <QEventLoop>
#include <QImage>
#include <QTimer>

// The chart's picture once the last one asked for is finished (its curves are drawn on a thread
// of the chart's own); the picture shown before when it does not come within ten seconds.
inline const QImage& FinishedPicture(const CChartCtrl& chart)
{
    QEventLoop loop;
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    QObject::connect(&chart, &CChartCtrl::PictureReady, &loop, [&] {
        if (!chart.IsDrawing()) {
            loop.quit();
        }
    });
    if (chart.IsDrawing()) {
        loop.exec();
    }
    return chart.Surface();
}
