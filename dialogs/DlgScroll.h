#pragma once
#include "dialogs/OverviewLayout.h"

#include <QScrollArea>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class CDevice;
class CDlgLedMain;

// Every tile of the overview page, in insertion order; owns them.
extern std::vector<CDlgLedMain*> g_AllLedTiles;
// The tiles chosen by the last filter, in the order of g_AllLedTiles.
extern std::vector<CDlgLedMain*> g_ShownLedTiles;
// The other tiles of g_AllLedTiles, same order.
extern std::vector<CDlgLedMain*> g_HiddenLedTiles;

// The overview page: LED tiles four to a row, one per channel of every device or only those
// of one device, refreshed ten times a second.
class CDlgScroll : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kRefreshTimerMs = 100;

    explicit CDlgScroll(QWidget* parent = nullptr);
    ~CDlgScroll() override;

    // A new hidden tile without displays for channel `channelIndex` of the device; it joins
    // the shown or hidden tiles with the next filter.
    CDlgLedMain* AddLedTile(std::shared_ptr<CDevice> device, uint32_t channelIndex);
    // Splits the tiles into shown (those of the device, all for none) and hidden ones.
    void FilterTiles(std::shared_ptr<CDevice> device);
    void LayoutTiles();
    void UpdateScrollSizes();
    // Shows the shown tiles, creating their displays.
    void ShowFilteredTiles();
    // Hides the hidden tiles, lays out and shows the shown ones, each with its displays.
    void ShowPage();
    void HidePage();
    // Refreshes every tile, or with a current device the shown ones.
    void RefreshTiles();
    // Deletes the tiles of one device; the others keep their places until the next layout.
    void RemoveDeviceTiles(const CDevice* device);
    void DestroyAllTiles();

    const std::shared_ptr<CDevice>& FilterDevice() const { return m_pFilterDevice; }
    PageScrollSizes ScrollSizes() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The tiles a row holds whole.
    int TilesPerRow() const;
    QWidget* m_pContent;
    QTimer m_refreshTimer;
    std::shared_ptr<CDevice> m_pFilterDevice;
};
