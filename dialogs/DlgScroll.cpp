/*
 * Keeps the overview page's LED tiles in three global lists: every tile in creation order, which
 * the page deletes, and the split of those tiles made by the last filter into shown and hidden
 * ones. AddLedTile makes hidden tiles, FilterTiles rebuilds the split, and ShowPage or LayoutTiles
 * places the shown tiles in rows across the viewport and sizes the scrolled content. A timer,
 * started by the first tile and stopped by the first tick that finds none, drives RefreshTiles.
 * Removal takes tiles out of every list before deleting them.
 */
#include "dialogs/DlgScroll.h"

#include "dialogs/CurrentSelection.h"
#include "dialogs/DlgLedMain.h"
#include "dialogs/PageScrollArea.h"


#include <algorithm>

std::vector<CDlgLedMain*> g_AllLedTiles;
std::vector<CDlgLedMain*> g_ShownLedTiles;
std::vector<CDlgLedMain*> g_HiddenLedTiles;

// setWidget makes the scroll area the owner of this parentless content widget.
CDlgScroll::CDlgScroll(QWidget* parent) : QScrollArea(parent), m_pContent(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidget(m_pContent);
    // Focus asked of the content goes to the scroll area, which takes it only on a click.
    m_pContent->setFocusProxy(this);
    setFocusPolicy(Qt::ClickFocus);
    // The lists are global, so tiles already in the shown list are placed at once.
    LayoutTiles();
    connect(&m_refreshTimer, &QTimer::timeout, this, &CDlgScroll::RefreshTiles);
}

CDlgScroll::~CDlgScroll()
{
    m_refreshTimer.stop();
    // This also empties the global lists, so a later page starts with no tiles.
    DestroyAllTiles();
}

CDlgLedMain* CDlgScroll::AddLedTile(std::shared_ptr<CDevice> device, uint32_t channelIndex)
{
    ChannelRef channel{device, channelIndex};
    // Parented to the content widget so it is drawn inside the scrolled area; deleting it through
    // the lists also takes it off that parent.
    auto* tile = new CDlgLedMain(std::move(device), std::move(channel), m_pContent);
    tile->resize(CDlgLedMain::kTileSize, CDlgLedMain::kTileSize);
    // The tile is in no shown or hidden list yet, so no layout or page switch touches it until
    // FilterTiles runs.
    tile->SetTileVisible(false);
    g_AllLedTiles.push_back(tile);
    // The refresh runs only while there are tiles, so an idle program does not wake for it.
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start(kRefreshTimerMs);
    return tile;
}

void CDlgScroll::FilterTiles(std::shared_ptr<CDevice> device)
{
    m_pFilterDevice = std::move(device);
    // Rebuilt from scratch, so both lists keep the order of g_AllLedTiles and each tile lands in
    // exactly one. Tiles A1, B1, A2 with filter A give shown A1, A2 and hidden B1; a null filter
    // shows all three.
    g_ShownLedTiles.clear();
    g_HiddenLedTiles.clear();
    for (CDlgLedMain* tile : g_AllLedTiles) {
        // shared_ptr equality compares the device objects' addresses.
        if (!m_pFilterDevice || tile->Device() == m_pFilterDevice)
            g_ShownLedTiles.push_back(tile);
        else
            g_HiddenLedTiles.push_back(tile);
    }
}

PageScrollSizes CDlgScroll::ScrollSizes() const
{
    // Only shown tiles count toward the content size.
    return OverviewScrollSizes(g_ShownLedTiles.size(), TilesPerRow(), viewport()->size());
}

int CDlgScroll::TilesPerRow() const
{
    return OverviewTilesPerRow(viewport()->width());
}

void CDlgScroll::UpdateScrollSizes()
{
    ApplyPageScrollSizes(*this, *m_pContent, ScrollSizes());
}

void CDlgScroll::LayoutTiles()
{
    // The scroll sizes first, so the tiles are placed in the width beside the vertical scroll
    // bar that their rows need.
    UpdateScrollSizes();
    // One position per shown tile, indexed like g_ShownLedTiles.
    const std::vector<QPoint> places = OverviewTilePositions(g_ShownLedTiles.size(), TilesPerRow());
    for (size_t i = 0; i < g_ShownLedTiles.size(); ++i)
        g_ShownLedTiles[i]->setGeometry(QRect(places[i], QSize(kOverviewTileSize, kOverviewTileSize)));
    // Applied again, against the viewport as it stands after the first pass.
    UpdateScrollSizes();
    m_pContent->update();
}

void CDlgScroll::ShowFilteredTiles()
{
    for (CDlgLedMain* tile : g_ShownLedTiles)
        tile->CreateDigits();
}

void CDlgScroll::ShowPage()
{
    // Only hidden tiles still visible are touched.
    for (CDlgLedMain* tile : g_HiddenLedTiles) {
        if (tile->isVisible())
            tile->SetTileVisible(false);
    }
    LayoutTiles();
    // Tiles made while another page was on view get their displays here.
    for (CDlgLedMain* tile : g_ShownLedTiles) {
        // A tile without displays gets CreateDigits; one that already has them is only made
        // visible again if hidden.
        if (!tile->HasDigits())
            tile->CreateDigits();
        else if (tile->isHidden())
            tile->SetTileVisible(true);
    }
    if (isHidden())
        show();
}

void CDlgScroll::HidePage()
{
    // Every tile is hidden, not just the shown ones, so none stays over another page.
    for (CDlgLedMain* tile : g_AllLedTiles)
        tile->SetTileVisible(false);
    if (!isHidden())
        hide();
}

void CDlgScroll::RefreshTiles()
{
    // Tiles of offline devices are refreshed too: they show the offline look instead of
    // their last live values.
    m_pFilterDevice = g_pCurDevice;
    // The filter takes the current device, but the split is not rebuilt here: the shown list from
    // the last FilterTiles is what gets refreshed. With no current device every tile is.
    for (CDlgLedMain* tile : m_pFilterDevice ? g_ShownLedTiles : g_AllLedTiles)
        tile->RefreshValues();
    // AddLedTile starts the timer again when a tile is added.
    if (g_AllLedTiles.empty())
        m_refreshTimer.stop();
}

void CDlgScroll::RemoveDeviceTiles(const CDevice* device)
{
    if (!device)
        return;
    // Compares raw addresses, so a const pointer without a shared_ptr is enough.
    const auto ofDevice = [device](CDlgLedMain* tile) { return tile->Device().get() == device; };
    std::erase_if(g_ShownLedTiles, ofDevice);
    std::erase_if(g_HiddenLedTiles, ofDevice);
    // Collected before erasing from g_AllLedTiles; each tile is deleted only after all three lists
    // have dropped it.
    std::vector<CDlgLedMain*> removed;
    for (CDlgLedMain* tile : g_AllLedTiles) {
        if (ofDevice(tile))
            removed.push_back(tile);
    }
    std::erase_if(g_AllLedTiles, ofDevice);
    for (CDlgLedMain* tile : removed)
        delete tile;
    // The remaining tiles keep their old positions; only a repaint is asked.
    m_pContent->update();
}

void CDlgScroll::DestroyAllTiles()
{
    // Moving the list out first means every list is already empty while tiles are deleted; the
    // clear after the move puts the moved-from vector in a known empty state.
    const std::vector<CDlgLedMain*> tiles = std::move(g_AllLedTiles);
    g_AllLedTiles.clear();
    g_ShownLedTiles.clear();
    g_HiddenLedTiles.clear();
    for (CDlgLedMain* tile : tiles)
        delete tile;
}

void CDlgScroll::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The rows wrap to the new width.
    LayoutTiles();
}
