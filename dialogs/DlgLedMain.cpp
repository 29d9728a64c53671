/*
 * Paints one controller front panel at its widget's size and overlays two child segment displays
 * for PV and SV at fixed rectangles. paintEvent draws the scaled panel picture, fills each status
 * lamp with its own colour when lit or grey when not, then draws the title near the top right.
 * RefreshValues recomputes the face from the device and channel records, passes the digits to the
 * displays and repaints only the lamps that changed. Until CreateDigits has made both displays,
 * RefreshValues refreshes only the title. A double click posts a message to the enclosing chart
 * view.
 */
#include "dialogs/DlgLedMain.h"

#include "controls/DigiStatic.h"
#include "dialogs/LedPanelPicture.h"
#include "framework/Messages.h"
#include "framework/QtColor.h"
#include "framework/WindowMessage.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Display rectangles relative to the tile's client rectangle.
const QRect kPvRect(64, 30, 295, 110);
const QRect kSvRect(105, 145, 250, 75);

void ApplyDisplayFace(CDigiStatic* display, const LedDisplayFace& face)
{
    display->SetColor(face.offColor, face.onColor);
    display->SetText(face.text);
}

// The lamp's right and bottom are exclusive edges, while QRect built from two corners includes
// both, hence the minus one: left 10 and right 20 give a width of 10, pixels 10 to 19.
QRect LampArea(const LedLamp& lamp, const QPoint& origin)
{
    return QRect(QPoint(lamp.left, lamp.top) + origin, QPoint(lamp.right - 1, lamp.bottom - 1) + origin);
}

// The main view that holds the page under the tile: page -> tab control -> view.
QObject* FindChartView(QObject* from)
{
    // Walks up the parent chain. inherits() matches by class name, so a subclass of CChartView is
    // found as well.
    for (QObject* object = from; object; object = object->parent()) {
        if (object->inherits("CChartView"))
            return object;
    }
    return nullptr;
}

}  // namespace

CDlgLedMain::CDlgLedMain(std::shared_ptr<CDevice> device, ChannelRef channel, QWidget* parent)
    : QWidget(parent), m_pDevice(std::move(device)), m_channel(std::move(channel))
{
    // Qt skips erasing the background because paintEvent covers the whole rectangle, with either
    // the picture or the window fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
    RefreshLedTitle(m_face, m_pDevice.get(), m_channel.get());
}

CDlgLedMain::~CDlgLedMain() = default;

CDigiStatic* CDlgLedMain::CreateDisplay(const LedDisplayFace& face)
{
    auto* display = new CDigiStatic({}, this);
    ApplyDisplayFace(display, face);
    // The grey off colour is never painted: the panel's black window shows between segments.
    display->HideUnlitSegments();
    return display;
}

void CDlgLedMain::CreateDigits()
{
    if (isHidden())
        show();
    if (!m_pPv)
        m_pPv = CreateDisplay(m_face.pv);
    if (!m_pSv)
        m_pSv = CreateDisplay(m_face.sv);
    // Laid out before they are shown, so they first appear at their rectangles.
    LayoutDigits();
    m_pPv->show();
    m_pSv->show();
}

void CDlgLedMain::LayoutDigits()
{
    const QPoint origin = rect().topLeft();
    if (m_pPv)
        m_pPv->setGeometry(kPvRect.translated(origin));
    if (m_pSv)
        m_pSv->setGeometry(kSvRect.translated(origin));
}

void CDlgLedMain::ApplyFace()
{
    ApplyDisplayFace(m_pPv, m_face.pv);
    ApplyDisplayFace(m_pSv, m_face.sv);
}

void CDlgLedMain::RefreshValues()
{
    CDeviceChannel* channel = m_channel.get();
    if (!m_pDevice || !channel)
        return;
    // ApplyFace writes to both displays, so the full refresh waits for them to exist.
    if (!HasDigits()) {
        RefreshLedTitle(m_face, m_pDevice.get(), channel);
        return;
    }
    // Lamp states from before the refresh, kept so that only lamps that changed are repainted.
    const auto lamps = m_face.lamps;
    RefreshLedFace(m_face, m_pDevice.get(), channel);
    ApplyFace();
    for (int i = 0; i < kLedLampCount; ++i) {
        // Repaints just the changed lamp rectangles, not the whole picture, on each refresh tick.
        if (m_face.lamps[i] != lamps[i])
            update(LampArea(g_LedLamps[i], rect().topLeft()));
    }
}

void CDlgLedMain::ResetDisplay()
{
    m_face = ResetLedFace();
    if (HasDigits())
        ApplyFace();
    // The whole tile is repainted because the reset face may change every lamp and the title.
    update();
}

void CDlgLedMain::DrawPanel()
{
    update();
}

void CDlgLedMain::SetTileVisible(bool visible)
{
    setVisible(visible);
    if (m_pPv)
        m_pPv->setVisible(visible);
    if (m_pSv)
        m_pSv->setVisible(visible);
}

void CDlgLedMain::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& picture = LedPanelPictureScaled(size());
    // Without a picture, the tile paints only the window colour, with no lamps and no title.
    if (picture.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    painter.drawImage(rect().topLeft(), picture);

    for (int i = 0; i < kLedLampCount; ++i) {
        const LedLamp& lamp = g_LedLamps[i];
        painter.fillRect(LampArea(lamp, rect().topLeft()), ToQColor(m_face.lamps[i] != 0 ? lamp.onColor : kLedGrey));
    }

    if (m_face.title.empty())
        return;
    QFont titleFont = font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::Normal);
    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    const QString title = QString::fromStdString(m_face.title);
    const QFontMetrics metrics(titleFont);
    // Centres the title on a point 30 px left of the right edge: with width 400 (right 399) and a
    // title 60 px wide, x = 400 - 30 - 30 = 340. The baseline at top + 10 + ascent puts the text's
    // top 10 px below the tile's top.
    const int x = rect().right() + 1 - 30 - metrics.horizontalAdvance(title) / 2;
    painter.drawText(x, rect().top() + 10 + metrics.ascent(), title);
}

void CDlgLedMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A hidden tile is laid out when CreateDigits or a later resize runs.
    if (isVisible()) {
        LayoutDigits();
        update();
    }
}

void CDlgLedMain::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && parentWidget())
        parentWidget()->setFocus();
    QWidget::mousePressEvent(event);
}

void CDlgLedMain::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The parameters are the records' addresses, used by the view only as keys to look the
    // device up in the project and the channel among that device's channels.
    if (QObject* view = FindChartView(parent()))
        PostWindowMessage(view, WM_SHOW_CHANNEL_PAGE, reinterpret_cast<uintptr_t>(m_pDevice.get()),
                          reinterpret_cast<intptr_t>(m_channel.get()));
    QWidget::mouseDoubleClickEvent(event);
}
