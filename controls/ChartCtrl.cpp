/*
 * Chart widget that owns its axes by position and its series by id, lays them out, and renders
 * pictures through a worker. Refresh lays out at once and posts a single StartPicture per
 * event-loop turn. StartPicture draws the frame (background, title, axes, border) into pooled
 * pixel memory and hands the series' pictures to the worker. ShowPicture keeps a result only if
 * its generation is still current, then draws the points appended since. EnableRefresh calls nest,
 * and a refresh asked for while the counter is below one is held and replayed.
 */
#include "controls/ChartCtrl.h"

#include "controls/ChartPainting.h"
#include "controls/ChartPlotCanvas.h"
#include "framework/QtColor.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Default series colours, by the number of series attached before.
constexpr COLORREF kChartSeriesColors[10] = {0x0000FF, 0x009600, 0xFF0000, 0x00FFFF, 0xFFFF00,
                                             0x0080FF, 0x800080, 0x008080, 0xFF00FF, 0x808040};

// The raised edge around the control: outer and inner light and shadow colours.
constexpr COLORREF kEdgeOuterLight = 0xE3E3E3;
// These edge colours are used as 0xBBGGRR values via ToQColor, like every COLORREF here.
constexpr COLORREF kEdgeInnerLight = 0xFFFFFF;
constexpr COLORREF kEdgeInnerShadow = 0xA0A0A0;
constexpr COLORREF kEdgeOuterShadow = 0x696969;

// LayOut and DrawFrame both inset by this much, so the title, axes and plot sit inside the edge
// rings.
constexpr int kChartInset = 3;

Rect Inset(Rect r, int by)
{
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// Light on the left and top, shadow on the right and bottom, which gives the raised look.
void DrawEdgeRing(QPainter& painter, const Rect& r, COLORREF light, COLORREF shadow)
{
    painter.setPen(QPen(ToQColor(light), 0));
    DrawChartLine(painter, r.left, r.bottom - 1, r.left, r.top);
    DrawChartLine(painter, r.left, r.top, r.right - 1, r.top);
    painter.setPen(QPen(ToQColor(shadow), 0));
    DrawChartLine(painter, r.right - 1, r.top, r.right - 1, r.bottom - 1);
    DrawChartLine(painter, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1);
}

}  // namespace

CChartCtrl::CChartCtrl(QWidget* parent, ChartPictureWorker::DrawCurves draw)
    : QWidget(parent),
      m_worker(this, [this](std::shared_ptr<ChartPictureJob> job) { ShowPicture(std::move(job)); }, std::move(draw))
{
    // The widget paints every pixel itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ShowMouseCursor(true);
}

CChartCtrl::~CChartCtrl()
{
    // Series leave their axes' lists, so they go first.
    m_series.clear();
}

void CChartCtrl::Refresh()
{
    if (m_refreshCounter < 1) {
        // The held refresh is replayed by EnableRefresh once the counter goes above zero.
        m_pendingRefresh = true;
        return;
    }
    const Rect client{0, 0, width(), height()};
    if (client.IsEmpty()) {
        return;
    }
    // Layout happens immediately so axes map pixels correctly for zoom and pan, even though the
    // picture comes later.
    LayOut(client);
    // A picture on its way shows what is about to change: it is dropped when it comes.
    ++m_generation;
    // The refreshes of one turn of the event loop (a dialog built, a resize, the moves of a
    // pan) make one picture.
    if (!m_picturePosted) {
        m_picturePosted = true;
        // The queued call runs on a later event-loop turn, after this turn's other refreshes.
        QMetaObject::invokeMethod(this, [this] { StartPicture({}); }, Qt::QueuedConnection);
    }
}

void CChartCtrl::StartPicture(ChartPictureMemory memory)
{
    // This is cleared first, so a Refresh made during this call can post again.
    m_picturePosted = false;
    const Rect client{0, 0, width(), height()};
    if (m_refreshCounter < 1 || client.IsEmpty()) {
        // Held back meanwhile, or nothing to draw on: the next refresh starts it.
        m_pendingRefresh = m_refreshCounter < 1;
        KeepSpare(std::move(memory));
        return;
    }
    // This catches a widget resized since the last layout.
    if (client != m_layoutArea) {
        LayOut(client);
    }
    auto job = std::make_shared<ChartPictureJob>();
    job->generation = m_generation;
    job->size = size();
    // The handed-in memory is reused when big enough; otherwise it returns to the pool and the
    // pool is searched.
    if (memory.Holds(job->size)) {
        job->memory = std::move(memory);
    } else {
        KeepSpare(std::move(memory));
        job->memory = TakeSpare(job->size);
    }
    if (!job->memory.Holds(job->size)) {
        // New pixels are made ready on the drawing thread; the picture starts when they come.
        m_worker.Draw(std::move(job), isVisible());
        return;
    }
    job->picture = job->memory.Picture(job->size);
    // The frame is painted here, and only the series' snapshots go to the worker.
    job->series = DrawFrame(job->picture, client);
    job->plot = m_plottingRect;
    m_worker.Draw(std::move(job), isVisible());
}

void CChartCtrl::ShowPicture(std::shared_ptr<ChartPictureJob> job)
{
    // A stale job or an undrawn one only returns its memory. If an undrawn job is still current,
    // it is redrawn now when visible, or once the chart is shown.
    if (!job->drawn || job->generation != m_generation) {
        const bool abandoned = job->generation == m_generation;  // when the chart was hidden
        job->picture = QImage();
        KeepSpare(std::move(job->memory));
        if (abandoned && isVisible()) {
            Refresh();
        } else if (abandoned) {
            m_redrawWhenShown = true;
        }
        return;
    }
    // A null picture means the worker only prepared memory, so drawing starts again with it.
    if (job->picture.isNull()) {
        StartPicture(std::move(job->memory));
        return;
    }
    m_surface = std::move(job->picture);
    // The memory behind the previous surface becomes a spare.
    KeepSpare(std::exchange(m_surfaceMemory, std::move(job->memory)));
    m_shownGeneration = job->generation;
    // Points appended while the picture was drawn are drawn onto it now, unless a full redraw
    // is held back.
    if (!m_pendingRefresh) {
        // DrawFrame built job->series in m_series' own order, so a single forward cursor pairs
        // ids. A series added since the snapshot draws from point 0.
        auto drawn = job->series.begin();
        for (const auto& [id, series] : m_series) {
            while (drawn != job->series.end() && drawn->id < id) {
                ++drawn;
            }
            const bool inPicture = drawn != job->series.end() && drawn->id == id;
            // points->size() is the point count the snapshot held, so only later points are drawn.
            series->DrawPointsAfter(inPicture ? static_cast<uint32_t>(drawn->points->size()) : 0, m_surface,
                                    m_plottingRect);
        }
    }
    update();
    emit PictureReady();
}

void CChartCtrl::KeepSpare(ChartPictureMemory memory)
{
    // Pictures asked for in a row are drawn one after the other: a few spares serve them all.
    // The largest are kept, which serve every size up to theirs.
    constexpr size_t kSpares = 2;
    // Memory without capacity is never pooled.
    if (memory.Capacity() == 0) {
        return;
    }
    m_spareMemory.push_back(std::move(memory));
    std::sort(m_spareMemory.begin(), m_spareMemory.end(),
              [](const ChartPictureMemory& a, const ChartPictureMemory& b) { return a.Capacity() > b.Capacity(); });
    if (m_spareMemory.size() > kSpares) {
        m_spareMemory.resize(kSpares);
    }
}

ChartPictureMemory CChartCtrl::TakeSpare(QSize size)
{
    // The search runs from the smallest end, so the smallest buffer that fits is taken and larger
    // ones stay.
    const auto holding = std::find_if(m_spareMemory.rbegin(), m_spareMemory.rend(),
                                      [size](const ChartPictureMemory& memory) { return memory.Holds(size); });
    if (holding == m_spareMemory.rend()) {
        return {};
    }
    ChartPictureMemory memory = std::move(*holding);
    // std::next(holding).base() is the forward iterator to the same element the reverse iterator
    // points at.
    m_spareMemory.erase(std::next(holding).base());
    return memory;
}

void CChartCtrl::EnableRefresh(bool enable)
{
    // Calls nest, and each disable must be matched by an enable before refreshes resume.
    m_refreshCounter += enable ? 1 : -1;
    if (m_refreshCounter > 0 && m_pendingRefresh) {
        m_pendingRefresh = false;
        Refresh();
    }
}

CChartStandardAxis* CChartCtrl::CreateStandardAxis()
{
    return AttachCustomAxis(std::make_unique<CChartStandardAxis>(), AxisPosition::Left);
}

void CChartCtrl::AttachAxis(std::unique_ptr<CChartAxis> axis, AxisPosition position)
{
    // Only the Bottom position gives a horizontal axis.
    const bool horizontal = position == AxisPosition::Bottom;
    axis->AttachTo(this, horizontal);
    std::unique_ptr<CChartAxis>& slot = m_axes[static_cast<size_t>(position)];
    // Series bound to the axis being replaced are rebound to and registered with the new one. The
    // old axis is destroyed by the assignment below.
    for (auto& [id, series] : m_series) {
        CChartAxis*& bound = horizontal ? series->m_horizontalAxis : series->m_verticalAxis;
        if (bound == slot.get()) {
            bound = axis.get();
            axis->RegisterSeries(series.get());
        }
    }
    slot = std::move(axis);
}

CChartLineSerie* CChartCtrl::CreateLineSerie()
{
    auto series = std::make_unique<CChartLineSerie>(this);
    CChartLineSerie* created = series.get();
    AttachSerie(std::move(series));
    return created;
}

CChartSerie* CChartCtrl::AttachSerie(std::unique_ptr<CChartSerie> series)
{
    if (!series) {
        return nullptr;
    }
    CChartSerie* attached = series.get();
    // For example, with 10 series already attached, the next one wraps back to the first colour.
    attached->m_color = kChartSeriesColors[m_series.size() % 10];
    attached->m_verticalAxis = GetLeftAxis();
    attached->m_horizontalAxis = GetBottomAxis();
    m_series.emplace(attached->GetId(), std::move(series));

    // Refreshes raised by RefreshAutoRange and by Refresh below are only held here. The closing
    // EnableRefresh(true) replays them as one refresh.
    EnableRefresh(false);
    for (CChartAxis* axis : {GetLeftAxis(), GetBottomAxis()}) {
        if (axis) {
            axis->RegisterSeries(attached);
            axis->RefreshAutoRange();
        }
    }
    Refresh();
    EnableRefresh(true);
    return attached;
}

void CChartCtrl::RemoveAllSeries()
{
    m_series.clear();
    Refresh();
}

void CChartCtrl::SetBackColor(COLORREF color)
{
    m_backColor = color;
    // Setting a solid colour switches any gradient off.
    m_backGradient = false;
    Refresh();
}

void CChartCtrl::SetBackGradient(COLORREF color1, COLORREF color2)
{
    m_backGradient = true;
    m_gradientColor1 = color1;
    m_gradientColor2 = color2;
    Refresh();
}

void CChartCtrl::ShowMouseCursor(bool show)
{
    if (show) {
        setCursor(Qt::ArrowCursor);
    } else {
        unsetCursor();
    }
}

void CChartCtrl::UndoPanZoom()
{
    // The per-axis Refresh calls collapse into one when refreshing is re-enabled.
    EnableRefresh(false);
    for (const auto& axis : m_axes) {
        if (axis) {
            axis->UndoZoom();
            Refresh();
        }
    }
    EnableRefresh(true);
}

bool CChartCtrl::SaveAsImage(const std::string& path, const Rect& captureRect)
{
    // An empty capture rectangle means the whole widget.
    const Rect area = captureRect.IsEmpty() ? Rect{0, 0, width(), height()} : captureRect;
    if (area.IsEmpty()) {
        return false;
    }
    QImage picture(area.Width(), area.Height(), QImage::Format_RGB32);
    picture.fill(ToQColor(m_backColor));
    // This layout is for the capture area, so m_plottingRect matches the image until the Refresh
    // below.
    LayOut(area);
    const std::vector<ChartSeriesPicture> series = DrawFrame(picture, area);
    ChartPlotCanvas canvas;
    // Series are drawn here synchronously on a fresh canvas, without the worker.
    DrawSeriesPictures(picture, m_plottingRect, series, canvas);

    const QString fileName = QString::fromStdString(path);
    QSaveFile file(fileName);
    bool saved = false;
    if (file.open(QIODevice::WriteOnly)) {
        // The format comes from the file suffix; for example, "chart.png" gives "png".
        QImageWriter writer(&file, QFileInfo(fileName).suffix().toLatin1());
        // QSaveFile replaces the target only on commit; a failed write leaves any existing file as
        // it was.
        saved = writer.write(picture) && file.commit();
    }
    // The layout followed the picture; lay out for the window again so the next zoom
    // maps the screen's pixels.
    Refresh();
    return saved;
}

void CChartCtrl::DrawLastPoints(CChartSerie& series)
{
    // A picture on its way draws them when it comes.
    if (m_surface.isNull() || IsDrawing()) {
        return;
    }
    series.DrawLastPoints(m_surface, m_plottingRect);
    update();
}

void CChartCtrl::LayOut(const Rect& area)
{
    m_layoutArea = area;
    // Layout starts from the widget inset by the edge rings; the working area also drops the
    // title's height.
    const Rect inner = Inset(area, kChartInset);
    m_plottingRect = inner;
    Rect working = inner;
    working.top += m_title.GetSize().height;
    // The first pass sizes the margins, the second lays the ticks out on the final
    // plotting rectangle.
    for (const auto& axis : m_axes) {
        if (axis) {
            // Each ReserveMargin only shrinks m_plottingRect through min and max, so a later axis
            // cannot undo an earlier axis's margin.
            axis->SetExtentAndBand(m_plottingRect, working);
            axis->RefreshTicks();
            axis->ReserveMargin(m_plottingRect, working);
        }
    }
    for (const auto& axis : m_axes) {
        if (axis) {
            axis->SetExtentAndBand(m_plottingRect, working);
            axis->RefreshTicks();
        }
    }
}

std::vector<ChartSeriesPicture> CChartCtrl::DrawFrame(QImage& image, const Rect& area)
{
    {
        // The painter is scoped so it ends before the series' pictures are collected and the image
        // is handed on.
        QPainter painter(&image);
        DrawBackground(painter, area);
        const Rect inner = Inset(area, kChartInset);
        const ChartTextSize titleSize = m_title.GetSize();
        if (titleSize.height > 0) {
            m_title.Draw(painter, {inner.left, inner.top, inner.right, inner.top + titleSize.height});
        }
        for (const auto& axis : m_axes) {
            if (axis) {
                axis->Draw(painter, m_plottingRect);
            }
        }
        const Rect& plot = m_plottingRect;
        painter.setPen(QPen(ToQColor(m_borderColor), 0));
        painter.drawRect(plot.left, plot.top, plot.Width(), plot.Height());
    }
    std::vector<ChartSeriesPicture> pictures;
    pictures.reserve(m_series.size());
    for (const auto& [id, series] : m_series) {
        // A series that yields no picture is left out of the job.
        if (std::optional<ChartSeriesPicture> picture = series->TakePicture()) {
            pictures.push_back(std::move(*picture));
        }
    }
    return pictures;
}

void CChartCtrl::DrawBackground(QPainter& painter, const Rect& area) const
{
    if (m_backGradient) {
        // The gradient runs vertically, from colour 1 at the top to colour 2 at the bottom.
        QLinearGradient gradient(0, area.top, 0, area.bottom);
        gradient.setColorAt(0, ToQColor(m_gradientColor1));
        gradient.setColorAt(1, ToQColor(m_gradientColor2));
        painter.fillRect(ToQRect(area), gradient);
    } else {
        painter.fillRect(ToQRect(area), ToQColor(m_backColor));
    }
    DrawEdgeRing(painter, area, kEdgeOuterLight, kEdgeOuterShadow);
    // The outer ring sits on the area's edge and the inner ring one pixel inside it.
    DrawEdgeRing(painter, Inset(area, 1), kEdgeInnerLight, kEdgeInnerShadow);
}
