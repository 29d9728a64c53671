#pragma once
#include "dialogs/CurrentSelection.h"
#include "model/Device.h"
#include "platform/ColorRef.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class CChartCtrl;
class CChartDateTimeAxis;
class CChartLineSerie;

// The live chart's series, one per device channel, in creation order; the chart owns them.
extern std::vector<CChartLineSerie*> g_LiveSeries;

// The live temperature curve of the channel page: one line series per device channel, of
// which only the selected channel's is drawn, over a time axis that ends one second after
// the newest sample and spans the configured curve span.
class CDlgChart : public QWidget {
    Q_OBJECT
public:
    static constexpr uint32_t kRangeChangePauseMs = 800;

    explicit CDlgChart(QWidget* parent = nullptr);
    ~CDlgChart() override;

    void InitChart();
    // One series per channel (at most 8) of every device of the project. The selection is
    // forgotten, so the next selection of the current channel finds its new series.
    void RebuildSeries();
    void AddChannelSeries(const std::shared_ptr<CDevice>& device, const CDeviceChannel* channel);
    // The first series named "D<device>-CH<channel>", or null.
    static CChartLineSerie* FindSeries(int deviceId, unsigned channelNo);
    void SelectChannel(std::shared_ptr<CDevice> device, ChannelRef channel);
    void HideAllSeries();
    // The selected channel's title, or the default title without a selected device.
    void UpdateTitle();
    // Ignored within 800 ms of the last accepted change; true when the axis took the range.
    bool SetValueAxisRange(double min, double max);
    // The user's range: taken at once, whatever the pause.
    void SetUserValueAxisRange(double min, double max);
    // Appends one sample to the current series while monitoring is on.
    void AddSample(const CDeviceChannel* channel, COLORREF color, double value, double time);

    CChartCtrl* Chart() const { return m_pChart; }
    CChartLineSerie* CurrentSeries() const { return m_pCurrentSeries; }
    const std::shared_ptr<CDevice>& SelectedDevice() const { return m_pDevice; }
    const ChannelRef& SelectedChannel() const { return m_channel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CChartDateTimeAxis* TimeAxis() const;
    bool ApplyValueAxisRange(double min, double max);

    int m_nChartIndex = 0;
    CChartCtrl* m_pChart;
    CChartLineSerie* m_pCurrentSeries = nullptr;
    ChannelRef m_channel;
    std::shared_ptr<CDevice> m_pDevice;
    uint32_t m_dwLastRangeChange = 0;
    bool m_bInitialised = false;
    double m_dValueAxisMax = 50.0;
    double m_dValueAxisMin = 0.0;
};
