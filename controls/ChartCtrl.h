#pragma once
#include "controls/ChartAxis.h"
#include "controls/ChartDateTimeAxis.h"
#include "controls/ChartLineSerie.h"
#include "controls/ChartPictureWorker.h"
#include "controls/ChartStandardAxis.h"
#include "controls/ChartTitle.h"
#include "platform/ColorRef.h"
#include "platform/Rect.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The curve chart: a framed background, title lines at the top, a value axis on the left,
// a time axis at the bottom, dotted grid lines at the ticks and line series inside the
// plotting rectangle. Everything is drawn into an off-screen picture that painting only
// copies: the frame, axes and grid on the window's thread, the curves on a thread of the
// chart's own, so the window shows the last finished picture meanwhile. The pixels of a picture
// bigger than the chart holds are made ready on that thread too, before the frame is drawn. A left drag zooms, a
// left drag up or to the left undoes, a right drag pans.
class CChartCtrl : public QWidget {
    Q_OBJECT

public:
    enum class AxisPosition { Left = 0, Bottom = 1 };

    // `draw` draws the curves of each picture on the chart's drawing thread; tests hold it up.
    explicit CChartCtrl(QWidget* parent = nullptr,
                        ChartPictureWorker::DrawCurves draw = ChartPictureWorker::DrawJobCurves);
    ~CChartCtrl() override;

    // Lays the chart out and asks for a new off-screen picture, begun at the next turn of the
    // event loop (the refreshes of one turn make one picture); or remembers the request while
    // refresh is held back.
    void Refresh();
    // Holds refresh back (false) or lets it go again (true); calls nest, and the last
    // release carries out a refresh asked for meanwhile, once.
    void EnableRefresh(bool enable);
    bool IsRefreshEnabled() const { return m_refreshCounter > 0; }

    // A numeric axis at the left.
    CChartStandardAxis* CreateStandardAxis();
    // Takes the axis for a position (the bottom one is horizontal); an axis that held the
    // position before is deleted, and its series move to the new one.
    template <class Axis>
    Axis* AttachCustomAxis(std::unique_ptr<Axis> axis, AxisPosition position)
    {
        Axis* attached = axis.get();
        AttachAxis(std::move(axis), position);
        return attached;
    }
    CChartAxis* GetLeftAxis() const { return m_axes[0].get(); }
    CChartAxis* GetBottomAxis() const { return m_axes[1].get(); }

    // A line series bound to the left and bottom axes, which must exist.
    CChartLineSerie* CreateLineSerie();
    // Attaches a series made by the caller: it takes the next default colour and the axes'
    // automatic ranges follow it. A null series is ignored.
    CChartSerie* AttachSerie(std::unique_ptr<CChartSerie> series);
    // Deletes every series; the axes keep their ranges.
    void RemoveAllSeries();

    void SetBackColor(COLORREF color);
    // A vertical gradient from colour1 at the top to colour2 at the bottom.
    void SetBackGradient(COLORREF color1, COLORREF color2);
    CChartTitle* GetTitle() { return &m_title; }

    void SetZoomEnabled(bool enabled) { m_zoomEnabled = enabled; }
    void SetPanEnabled(bool enabled) { m_panEnabled = enabled; }
    void ShowMouseCursor(bool show);
    // Returns every axis to its range before any zoom or pan, with one redraw.
    void UndoPanZoom();

    // Draws the chart into an opaque picture of the capture rectangle's size (the window's
    // client area when it is empty), at the rectangle's own coordinates, and saves it in the
    // format of the file name's extension. False when it could not be saved; a failure
    // leaves no file.
    bool SaveAsImage(const std::string& path, const Rect& captureRect);

    // The last finished picture and the plotting rectangle of the last layout.
    const QImage& Surface() const { return m_surface; }
    const Rect& PlottingRect() const { return m_plottingRect; }
    // Whether a picture asked for is not finished yet (PictureReady follows).
    bool IsDrawing() const { return m_shownGeneration != m_generation; }

    // Draws a series' appended segments straight into the off-screen picture.
    void DrawLastPoints(CChartSerie& series);

    // Draws what was asked for and ends the chart's drawing thread; a later refresh starts it
    // again.
    void EndDrawing();

signals:
    // The user zoomed, panned or undid them: the axes show another range.
    void ViewChanged();
    // The picture of the last refresh is finished and shown.
    void PictureReady();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void AttachAxis(std::unique_ptr<CChartAxis> axis, AxisPosition position);
    // Starts the picture of the last refresh: its frame drawn here, its curves on the drawing
    // thread. It goes on `memory` (new pixels made ready for it) when that holds it, else on a
    // spare that does; with neither, the drawing thread makes new pixels ready first.
    void StartPicture(ChartPictureMemory memory);
    // Places the title, the axes and their ticks, and the plotting rectangle in `area`.
    void LayOut(const Rect& area);
    // Draws the background, frame, axes and grid of `area` as laid out and returns the
    // series' pictures.
    std::vector<ChartSeriesPicture> DrawFrame(QImage& image, const Rect& area);
    void DrawBackground(QPainter& painter, const Rect& area) const;
    void ShowPicture(std::shared_ptr<ChartPictureJob> job);
    void KeepSpare(ChartPictureMemory memory);
    // The smallest spare that holds a picture of `size`; none (no pixels) when none does.
    ChartPictureMemory TakeSpare(QSize size);
    void ZoomTo(const Rect& dragged);
    void PanTo(const QPoint& point);

    int m_refreshCounter = 1;
    bool m_pendingRefresh = false;
    bool m_picturePosted = false;  // StartPicture is queued
    Rect m_layoutArea;
    ChartPictureMemory m_surfaceMemory;  // the pixels of the picture shown
    std::vector<ChartPictureMemory> m_spareMemory;  // of pictures shown or dropped, kept for the next ones
    QImage m_surface;
    uint64_t m_generation = 0;  // of the last picture begun
    uint64_t m_shownGeneration = 0;
    bool m_painted = false;
    bool m_redrawWhenShown = false;  // the last picture asked for was abandoned off screen
    bool m_backGradient = false;
    COLORREF m_gradientColor1 = 0xF0F0F0;
    COLORREF m_gradientColor2 = 0xF0F0F0;
    COLORREF m_backColor = 0xF0F0F0;
    COLORREF m_borderColor = 0x000000;
    Rect m_plottingRect;
    std::map<unsigned, std::unique_ptr<CChartSerie>> m_series;
    std::array<std::unique_ptr<CChartAxis>, 2> m_axes;
    CChartTitle m_title{this};
    bool m_panEnabled = true;
    bool m_panning = false;
    QPoint m_panLastPoint;
    bool m_zoomEnabled = true;
    bool m_zooming = false;
    Rect m_zoomRect;
    COLORREF m_zoomRectColor = 0xFFFFFF;
    // Last: destroyed first, it waits for the picture being drawn.
    ChartPictureWorker m_worker;
};
