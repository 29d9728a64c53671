#pragma once
#include "dialogs/CurrentSelection.h"
#include "dialogs/OverviewLayout.h"
#include "model/Device.h"

#include <QScrollArea>
#include <QTimer>

#include <memory>

class CDlgChart;
class CDlgLedMain;
class CDlgParam;

// The channel page: the current channel's big LED tile, its live curve and its parameter
// list. The tile refreshes ten times a second; the list when the view asks.
class CDlgParamScroll : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kRefreshTimerMs = 100;

    explicit CDlgParamScroll(QWidget* parent = nullptr);
    ~CDlgParamScroll() override;

    void CreatePanels();
    void LayoutPanels();
    void UpdateScrollSizes();
    // Shows a channel (none for none) in the three panels.
    void SetCurrentChannel(ChannelRef channel, std::shared_ptr<CDevice> device);
    void RefreshValues();
    // New live series for the project's devices; the channel shown stays selected (with its
    // device's present name) while its device is in the project, else the page shows none.
    void RebuildLiveSeries();
    // Clears the panels: the tile reset, the list emptied, the curve's title rewritten.
    void RefreshPanels();
    void HidePage();
    void ShowPage();

    CDlgLedMain* LedTile() const { return m_pLedTile; }
    CDlgParam* ParamList() const { return m_pParam; }
    CDlgChart* LiveCurve() const { return m_pChart; }
    const std::shared_ptr<CDevice>& Device() const { return m_pDevice; }
    const ChannelRef& Channel() const { return m_channel; }
    PageScrollSizes ScrollSizes() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnRefreshTimer();

    QWidget* m_pContent;
    QTimer m_refreshTimer;
    CDlgLedMain* m_pLedTile = nullptr;
    std::shared_ptr<CDevice> m_pDevice;
    ChannelRef m_channel;
    CDlgParam* m_pParam = nullptr;
    CDlgChart* m_pChart = nullptr;
};
