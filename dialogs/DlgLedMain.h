#pragma once
#include "dialogs/CurrentSelection.h"
#include "dialogs/LedTileFace.h"
#include "model/Device.h"

#include <QWidget>

#include <memory>

class CDigiStatic;

// One LED tile: the front panel of a controller showing one channel, with the PV and SV
// segment displays, five status lamps and the title "D<device>-CH<channel>" at the top
// right. It formats what the serial worker last stored in the records; a double click asks
// the main view to open the channel on the channel page. The tile keeps its device alive
// while it shows it.
class CDlgLedMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTileSize = 400;

    CDlgLedMain(std::shared_ptr<CDevice> device, ChannelRef channel, QWidget* parent);
    ~CDlgLedMain() override;

    // Shows the tile, creates the displays it lacks, lays them out and shows them.
    void CreateDigits();
    void LayoutDigits();
    void RefreshValues();
    void ResetDisplay();
    // Repaints the whole tile.
    void DrawPanel();
    // Hides or shows the tile with its displays (when they exist).
    void SetTileVisible(bool visible);

    const std::shared_ptr<CDevice>& Device() const { return m_pDevice; }
    const ChannelRef& Channel() const { return m_channel; }
    // The owner may replace device, channel and title.
    void SetDevice(std::shared_ptr<CDevice> device) { m_pDevice = std::move(device); }
    void SetChannel(ChannelRef channel) { m_channel = std::move(channel); }
    void SetTitle(const std::string& title) { m_face.title = title; }

    const LedTileFace& Face() const { return m_face; }
    bool HasDigits() const { return m_pPv && m_pSv; }
    CDigiStatic* PvDisplay() const { return m_pPv; }
    CDigiStatic* SvDisplay() const { return m_pSv; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CDigiStatic* CreateDisplay(const LedDisplayFace& face);
    void ApplyFace();

    std::shared_ptr<CDevice> m_pDevice;
    ChannelRef m_channel;
    LedTileFace m_face;
    CDigiStatic* m_pPv = nullptr;
    CDigiStatic* m_pSv = nullptr;
};
