#pragma once
#include "dialogs/CurrentSelection.h"
#include "model/Device.h"
#include "platform/ColorRef.h"

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

// What the main view asks of its overview page of LED tiles.
class ChartViewOverviewPage {
public:
    virtual ~ChartViewOverviewPage() = default;
    // The page's window, or null once it is gone.
    virtual QWidget* Widget() const = 0;
    // Chooses the tiles of one device (null: all tiles) without showing or hiding any.
    virtual void FilterTiles(const std::shared_ptr<CDevice>& device) = 0;
    virtual void LayoutTiles() = 0;
    virtual void ShowFilteredTiles() = 0;
    virtual void ShowPage() = 0;
    virtual void HidePage() = 0;
    virtual void RefreshTiles() = 0;
    // A new hidden tile for channel index `channel` of the device.
    virtual void AddLedTile(const std::shared_ptr<CDevice>& device, uint32_t channel) = 0;
    virtual void DestroyAllTiles() = 0;
};

// What the main view asks of its channel page and the page's live curve.
class ChartViewChannelPage {
public:
    virtual ~ChartViewChannelPage() = default;
    virtual QWidget* Widget() const = 0;
    // Shows a channel with its device; an empty reference and a null device show none.
    virtual void SetCurrentChannel(const ChannelRef& channel, const std::shared_ptr<CDevice>& device) = 0;
    virtual void RefreshValues() = 0;
    virtual void RefreshPanels() = 0;
    virtual void ShowPage() = 0;
    virtual void HidePage() = 0;
    virtual void LayoutPanels() = 0;

    // The live curve: whether its window exists, and the calls on it.
    virtual bool HasLiveCurve() const = 0;
    virtual void AddSample(const ChannelRef& channel, COLORREF colour, double value, double time) = 0;
    virtual void RebuildSeries() = 0;
    // False when the live curve ignored the range (within 800 ms of its last change).
    virtual bool SetValueAxisRange(double min, double max) = 0;
    // The user's range, taken at once.
    virtual void SetUserValueAxisRange(double min, double max) = 0;
    // The series that receives the samples: whether there is one and it is visible, and
    // making it visible with one chart refresh.
    virtual bool HasCurrentSeries() const = 0;
    virtual bool IsCurrentSeriesVisible() const = 0;
    virtual void ShowCurrentSeries() = 0;
};

// The two pages, created as children of the view's tab control.
struct ChartViewPages {
    std::unique_ptr<ChartViewOverviewPage> overview;
    std::unique_ptr<ChartViewChannelPage> channel;
};
using ChartViewPageFactory = std::function<ChartViewPages(QWidget* tabControl)>;
