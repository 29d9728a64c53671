/*
 * Wraps the two page dialogs behind the main view's page interfaces. Each adapter creates its
 * dialog as a child of the given tab control and forwards the view's calls to it. The dialog is
 * held by a QPointer, which Qt clears when the dialog is destroyed. The adapters never delete the
 * dialog; its parent widget does. MakeChartViewPages builds both adapters into one ChartViewPages
 * value.
 */
#include "shell/ChartViewPageAdapters.h"

#include "controls/ChartCtrl.h"
#include "controls/ChartLineSerie.h"
#include "dialogs/DlgChart.h"
#include "dialogs/DlgParamScroll.h"
#include "dialogs/DlgScroll.h"

#include <QPointer>

namespace {

class OverviewPageAdapter final : public ChartViewOverviewPage {
public:
    explicit OverviewPageAdapter(QWidget* parent) : m_page(new CDlgScroll(parent)) {}

    // Returns null once the dialog is gone, because the QPointer has cleared itself.
    QWidget* Widget() const override { return m_page; }
    void FilterTiles(const std::shared_ptr<CDevice>& device) override { m_page->FilterTiles(device); }
    void LayoutTiles() override { m_page->LayoutTiles(); }
    void ShowFilteredTiles() override { m_page->ShowFilteredTiles(); }
    void ShowPage() override { m_page->ShowPage(); }
    void HidePage() override { m_page->HidePage(); }
    void RefreshTiles() override { m_page->RefreshTiles(); }
    void AddLedTile(const std::shared_ptr<CDevice>& device, uint32_t channel) override
    {
        m_page->AddLedTile(device, channel);
    }
    void DestroyAllTiles() override { m_page->DestroyAllTiles(); }

private:
    QPointer<CDlgScroll> m_page;
};

class ChannelPageAdapter final : public ChartViewChannelPage {
public:
    explicit ChannelPageAdapter(QWidget* parent) : m_page(new CDlgParamScroll(parent)) {}

    QWidget* Widget() const override { return m_page; }
    void SetCurrentChannel(const ChannelRef& channel, const std::shared_ptr<CDevice>& device) override
    {
        m_page->SetCurrentChannel(channel, device);
    }
    void RefreshValues() override { m_page->RefreshValues(); }
    void RefreshPanels() override { m_page->RefreshPanels(); }
    void ShowPage() override { m_page->ShowPage(); }
    void HidePage() override { m_page->HidePage(); }
    void LayoutPanels() override { m_page->LayoutPanels(); }

    // Checks two levels: the page must still exist and it must have a live curve. AddSample,
    // RebuildSeries and the two range setters dereference the page and LiveCurve directly, so they
    // need this check to hold first.
    bool HasLiveCurve() const override { return m_page && m_page->LiveCurve(); }
    void AddSample(const ChannelRef& channel, COLORREF colour, double value, double time) override
    {
        // The curve receives the channel's raw record pointer, taken from the reference, together
        // with the colour, value and time.
        m_page->LiveCurve()->AddSample(channel.get(), colour, value, time);
    }
    void RebuildSeries() override { m_page->RebuildLiveSeries(); }
    bool SetValueAxisRange(double min, double max) override
    {
        return m_page->LiveCurve()->SetValueAxisRange(min, max);
    }
    void SetUserValueAxisRange(double min, double max) override
    {
        m_page->LiveCurve()->SetUserValueAxisRange(min, max);
    }
    bool HasCurrentSeries() const override { return CurrentSeries() != nullptr; }
    bool IsCurrentSeriesVisible() const override
    {
        CChartLineSerie* series = CurrentSeries();
        return series && series->IsVisible();
    }
    void ShowCurrentSeries() override
    {
        // Without a current series nothing happens. Otherwise the series is made visible and the
        // chart is refreshed once, even if the series was already visible.
        if (CChartLineSerie* series = CurrentSeries()) {
            series->SetVisible(true);
            m_page->LiveCurve()->Chart()->Refresh();
        }
    }

private:
    CChartLineSerie* CurrentSeries() const
    {
        // Returns null when the page or its live curve is gone. This lets HasCurrentSeries,
        // IsCurrentSeriesVisible and ShowCurrentSeries run without a live curve.
        return HasLiveCurve() ? m_page->LiveCurve()->CurrentSeries() : nullptr;
    }

    QPointer<CDlgParamScroll> m_page;
};

}  // namespace

ChartViewPages MakeChartViewPages(QWidget* tabControl)
{
    // Both dialogs get the same parent, the tab control, and are returned owned by their adapters
    // through unique_ptr.
    return ChartViewPages{std::make_unique<OverviewPageAdapter>(tabControl),
                          std::make_unique<ChannelPageAdapter>(tabControl)};
}
