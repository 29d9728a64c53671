/*
 * Builds and drives the project tree dock. The tree items are made from a ProjectTreeContent
 * snapshot of the project's devices, and two lists map each device item and each channel item back
 * to its device through weak pointers. The click handlers turn an item into a device or channel
 * and ask the chart view to make it current, comparing against g_pCurDevice and g_pCurChannel. The
 * context menu enables its entries from the device count and the current channel, and passes the
 * chosen one to OnTreeCommand. Every item lookup goes through the project again, so a node whose
 * device has left the project names nothing.
 */
#include "shell/ClassView.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/CurrentSelection.h"
#include "framework/Messages.h"
#include "framework/WindowMessage.h"
#include "model/Project.h"
#include "shell/ChartView.h"
#include "shell/ChartViewMessages.h"
#include "shell/ChartViewSelection.h"
#include "shell/ViewTreeIcons.h"

#include <QMenu>

#include <algorithm>

CClassView::CClassView(QWidget* parent) : QDockWidget(parent), m_wndClassView(new CViewTree(this))
{
    setObjectName(QStringLiteral("classView"));
    setWidget(m_wndClassView);
    setFocusProxy(m_wndClassView);
    // The default runner shows the menu modally at the click position; SetMenuRunner replaces it.
    m_menuRunner = [](QMenu& menu, const QPoint& globalPos) { return menu.exec(globalPos); };
    connect(m_wndClassView, &CViewTree::nodeClicked, this, &CClassView::OnTreeClick);
    connect(m_wndClassView, &CViewTree::nodeRightClicked, this, &CClassView::OnTreeRightClick);
    connect(m_wndClassView, &CViewTree::nodeDoubleClicked, this, &CClassView::OnTreeDoubleClick);
    connect(m_wndClassView, &CViewTree::contextMenuAsked, this, &CClassView::OnContextMenu);
}

void CClassView::RefreshTree()
{
    Rebuild(BuildProjectTreeContent(g_Project.Devices()));
}

void CClassView::ShowProjectState()
{
    // After HasNodesOf succeeds, content.devices[i] matches m_deviceNodes[i] for every i. Channel
    // texts are neither compared nor rewritten.
    const ProjectTreeContent content = BuildProjectTreeContent(g_Project.Devices());
    if (!HasNodesOf(content)) {
        Rebuild(content);
        return;
    }
    for (size_t i = 0; i < content.devices.size(); ++i) {
        const QString text = QString::fromStdString(content.devices[i].text);
        if (m_deviceNodes[i].item->text(0) != text) {
            m_deviceNodes[i].item->setText(0, text);
        }
    }
}

bool CClassView::HasNodesOf(const ProjectTreeContent& content) const
{
    // No root means the tree was never built. A different device count fails here, before any
    // per-device check.
    if (m_hRoot == nullptr || content.devices.size() != m_deviceNodes.size()) {
        return false;
    }
    for (size_t i = 0; i < content.devices.size(); ++i) {
        const DeviceNode& node = m_deviceNodes[i];
        // Devices are compared by object identity, so a device replaced by an equal new object
        // still forces a rebuild. Channel nodes are only counted, not compared by number.
        if (node.device.lock() != content.devices[i].device ||
            static_cast<size_t>(node.item->childCount()) != content.devices[i].channels.size()) {
            return false;
        }
    }
    return true;
}

void CClassView::Rebuild(const ProjectTreeContent& content)
{
    // clear deletes every item, so both node lists are emptied with it; otherwise they would keep
    // pointers to freed items.
    m_wndClassView->clear();
    m_deviceNodes.clear();
    m_channelNodes.clear();

    // The root and overview items are created even for an empty project.
    m_hRoot = new QTreeWidgetItem(m_wndClassView, {QString::fromStdString(content.rootText)});
    m_hRoot->setIcon(0, ViewTreeIcon(0));
    QFont bold = m_hRoot->font(0);
    bold.setBold(true);
    m_hRoot->setFont(0, bold);
    m_hOverview = new QTreeWidgetItem(m_hRoot, {QString::fromStdString(content.overviewText)});
    m_hOverview->setIcon(0, ViewTreeIcon(1));
    m_hRoot->setExpanded(true);

    // An empty project leaves no device or channel that can be current, so both globals are
    // cleared as well.
    if (content.devices.empty()) {
        g_pCurDevice = nullptr;
        g_pCurChannel = {};
        return;
    }
    for (const TreeDeviceNode& device : content.devices) {
        auto* deviceItem = new QTreeWidgetItem(m_hRoot, {QString::fromStdString(device.text)});
        deviceItem->setIcon(0, ViewTreeIcon(1));
        // Nodes are pushed in content order. HasNodesOf and ShowProjectState rely on this when
        // they index m_deviceNodes by device position.
        m_deviceNodes.push_back({deviceItem, device.device});
        for (const TreeChannelNode& channel : device.channels) {
            auto* channelItem = new QTreeWidgetItem(deviceItem, {QString::fromStdString(channel.text)});
            channelItem->setIcon(0, ViewTreeIcon(2));
            // The number is stored 1-based as given; ChannelOfNode turns it into an index.
            m_channelNodes.push_back({channelItem, device.device, channel.number});
            channelItem->setExpanded(true);
        }
        deviceItem->setExpanded(true);
    }
    m_hRoot->setExpanded(true);
}

bool CClassView::IsDeviceItem(const QTreeWidgetItem* item) const
{
    return item && std::any_of(m_deviceNodes.begin(), m_deviceNodes.end(),
                               [item](const DeviceNode& node) { return node.item == item; });
}

bool CClassView::IsChannelItem(const QTreeWidgetItem* item) const
{
    return FindChannelNode(item) != nullptr;
}

// The checks run in order: root, overview, device list, then channel list. An item that none of
// them holds is None.
TreeNodeKind CClassView::NodeKind(const QTreeWidgetItem* item) const
{
    if (!item) {
        return TreeNodeKind::None;
    }
    if (item == m_hRoot) {
        return TreeNodeKind::Root;
    }
    if (item == m_hOverview) {
        return TreeNodeKind::Overview;
    }
    if (IsDeviceItem(item)) {
        return TreeNodeKind::Device;
    }
    return IsChannelItem(item) ? TreeNodeKind::Channel : TreeNodeKind::None;
}

const CClassView::ChannelNode* CClassView::FindChannelNode(const QTreeWidgetItem* item) const
{
    const auto found = std::find_if(m_channelNodes.begin(), m_channelNodes.end(),
                                    [item](const ChannelNode& node) { return node.item == item; });
    return item && found != m_channelNodes.end() ? &*found : nullptr;
}

std::shared_ptr<CDevice> CClassView::NodeDevice(const QTreeWidgetItem* item) const
{
    std::shared_ptr<CDevice> device;
    // A channel node is tried first, then a device node. The final lookup by address drops a
    // device that is still alive through some other owner but is no longer in the project.
    if (const ChannelNode* channel = FindChannelNode(item)) {
        device = channel->device.lock();
    } else {
        const auto found = std::find_if(m_deviceNodes.begin(), m_deviceNodes.end(),
                                        [item](const DeviceNode& node) { return node.item == item; });
        if (found != m_deviceNodes.end()) {
            device = found->device.lock();
        }
    }
    // A node left over from before a scan or a close names nothing.
    return device ? FindMessageDevice(DeviceMessageId(device.get())) : nullptr;
}

ChannelRef CClassView::ChannelOfNode(const std::shared_ptr<CDevice>& device, const ChannelNode& node)
{
    // Node number 3 names index 2. A number above kMaxChannels gives an empty reference.
    return node.number <= kMaxChannels ? ChannelRef{device, node.number - 1} : ChannelRef{};
}

CChartView* CClassView::ChartView() const
{
    return m_host ? m_host->GetChartView() : nullptr;
}

void CClassView::MakeDeviceCurrent(CChartView* view, const std::shared_ptr<CDevice>& device)
{
    // This always switches to the device's first channel, whatever channel was current before.
    view->OnSetCurrentDevice(device);
    view->OnSetCurrentChannel(device, FirstChannelOf(device));
}

void CClassView::OnTreeClick(QTreeWidgetItem* item)
{
    // Copies are taken before any view call, so MakeChannelCurrent compares against the selection
    // as it was when the click happened.
    const std::shared_ptr<CDevice> lastDevice = g_pCurDevice;
    const ChannelRef lastChannel = g_pCurChannel;
    const TreeNodeKind kind = NodeKind(item);
    CChartView* view = ChartView();
    // A click on the root, on an unknown item, or made while no view exists returns without
    // updating the status bar.
    if (kind == TreeNodeKind::None || kind == TreeNodeKind::Root || !view) {
        return;
    }
    if (kind == TreeNodeKind::Overview) {
        view->ShowAllDevices();
    } else if (const std::shared_ptr<CDevice> device = NodeDevice(item)) {
        if (kind == TreeNodeKind::Device) {
            MakeDeviceCurrent(view, device);
        } else {
            MakeChannelCurrent(view, device, *FindChannelNode(item), lastDevice, lastChannel);
        }
    }
    m_host->UpdateStatusBar();
}

void CClassView::MakeChannelCurrent(CChartView* view, const std::shared_ptr<CDevice>& device, const ChannelNode& node,
                                    const std::shared_ptr<CDevice>& lastDevice, const ChannelRef& lastChannel)
{
    const ChannelRef channel = ChannelOfNode(device, node);
    // Each view call is skipped when its part is unchanged. A channel node of a different device
    // makes both calls.
    if (device != lastDevice) {
        view->OnSetCurrentDevice(device);
    }
    if (!SameChannel(channel, lastChannel)) {
        view->OnSetCurrentChannel(device, channel);
    }
}

void CClassView::OnTreeRightClick(QTreeWidgetItem* item)
{
    // The menu's commands act on the node under the mouse: it becomes current first.
    CChartView* view = ChartView();
    const TreeNodeKind kind = NodeKind(item);
    const std::shared_ptr<CDevice> device = NodeDevice(item);
    // Root and overview nodes name no device, so right-clicking them returns here without updating
    // the status bar.
    if (!view || !device) {
        return;
    }
    // A device node switches only when it differs from the current device. A left click, by
    // contrast, always resets to the first channel.
    if (kind == TreeNodeKind::Device && device != g_pCurDevice) {
        MakeDeviceCurrent(view, device);
    } else if (kind == TreeNodeKind::Channel) {
        const std::shared_ptr<CDevice> lastDevice = g_pCurDevice;
        const ChannelRef lastChannel = g_pCurChannel;
        MakeChannelCurrent(view, device, *FindChannelNode(item), lastDevice, lastChannel);
    }
    m_host->UpdateStatusBar();
}

void CClassView::OnTreeDoubleClick(QTreeWidgetItem* item)
{
    CChartView* view = ChartView();
    const TreeNodeKind kind = NodeKind(item);
    if (!view || (kind != TreeNodeKind::Device && kind != TreeNodeKind::Channel)) {
        return;
    }
    const std::shared_ptr<CDevice> device = NodeDevice(item);
    if (!device) {
        return;
    }
    if (kind == TreeNodeKind::Device) {
        MakeDeviceCurrent(view, device);
        // Page 0 is selected only when another page is showing.
        if (view->GetSelectedPage() != 0) {
            view->SelectPage(0);
        }
        return;
    }
    const ChannelRef channel = ChannelOfNode(device, *FindChannelNode(item));
    // The channel page is opened by a posted message carrying address ids, which the view resolves
    // again when it arrives. The current selection is not changed here.
    PostWindowMessage(view, WM_SHOW_CHANNEL_PAGE, DeviceMessageId(device.get()), ChannelMessageId(channel));
}

void CClassView::OnContextMenu(QTreeWidgetItem* item, const QPoint& globalPos)
{
    // Menu id 0 means the node kind has no menu.
    const int menuId = TreeMenuIdForNode(NodeKind(item));
    if (menuId == 0) {
        return;
    }
    QMenu menu(this);
    menu.setProperty("menuId", menuId);
    for (const TreeMenuItem& entry : TreeMenuItems(menuId)) {
        QAction* action = menu.addAction(QString::fromUtf8(entry.text));
        action->setData(entry.command);
        // Each entry's enabled state is fixed from the device count and the current channel at the
        // moment the menu opens.
        action->setEnabled(IsTreeCommandEnabled(entry.command, g_Project.DeviceCount(), g_pCurChannel));
    }
    // A disabled action is ignored even if the runner returns it, as a test runner could.
    if (QAction* chosen = m_menuRunner(menu, globalPos); chosen && chosen->isEnabled()) {
        OnTreeCommand(chosen->data().toInt());
    }
}

void CClassView::OnTreeCommand(int command)
{
    // Without a host no command runs, including the curve commands, which do not use the host.
    if (!m_host) {
        return;
    }
    switch (command) {
    case kCmdScanDevices:
        OnScanDevices();
        break;
    case kCmdConnectAll:
        OnConnectAll();
        break;
    case kCmdDeviceProperties:
        m_host->OnDeviceProperties();
        break;
    case kCmdConnectionTest:
        m_host->OnGetModel();
        break;
    case kCmdDeleteDevice:
        m_host->OnDeleteDevice();
        break;
    case kCmdShowCurve:
        SetCurrentCurveVisible(true);
        break;
    case kCmdHideCurve:
        SetCurrentCurveVisible(false);
        break;
    case kCmdRenameChannel:
        m_host->OnRenameChannel();
        break;
    case kCmdReadChannelParams:
        m_host->OnReadChannelParams();
        break;
    // Unknown command ids are ignored.
    default:
        break;
    }
}

void CClassView::OnScanDevices()
{
    // Scanning needs the chart view, which is reached through the host.
    if (ChartView()) {
        m_host->ScanDevices();
    }
}

void CClassView::OnConnectAll()
{
    // Connecting is skipped for an empty project.
    if (g_Project.DeviceCount() > 0) {
        m_host->ConnectAllDevices();
    }
}

void CClassView::SetCurrentCurveVisible(bool visible)
{
    // Only the flag on the current channel record changes; no redraw is asked for here.
    if (g_pCurChannel) {
        g_pCurChannel->m_bCurveVisible = visible;
    }
}
