#pragma once
#include "dialogs/CurrentSelection.h"
#include "shell/ProjectPaneHost.h"
#include "shell/TreeContextMenus.h"
#include "shell/TreeProjectNodes.h"
#include "shell/ViewTree.h"

#include <QDockWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CDevice;
class QMenu;
class QAction;

// The project pane: the tree of the project with its devices and channels. A click makes
// a device or channel current, a double click opens the overview or a channel page, and
// the context menus offer the device and channel commands, the bus scan and the online
// check. The tree is rebuilt from the project by RefreshTree, or brought up to date by
// ShowProjectState.
class CClassView : public QDockWidget {
    Q_OBJECT
public:
    explicit CClassView(QWidget* parent = nullptr);

    void SetHost(ProjectPaneHost* host) { m_host = host; }
    // Runs a context menu and returns the action chosen (null for none); tests replace it.
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;
    void SetMenuRunner(MenuRunner runner) { m_menuRunner = std::move(runner); }

    void RefreshTree();
    // Brings the tree to what the project holds: rebuilt when the devices or their channel
    // counts changed, else only the device nodes whose text changed (online state, name) are
    // rewritten, so the report of every monitoring cycle leaves selection and scrolling alone.
    void ShowProjectState();
    bool IsDeviceItem(const QTreeWidgetItem* item) const;
    bool IsChannelItem(const QTreeWidgetItem* item) const;
    TreeNodeKind NodeKind(const QTreeWidgetItem* item) const;

    CViewTree* Tree() const { return m_wndClassView; }
    QTreeWidgetItem* RootItem() const { return m_hRoot; }
    QTreeWidgetItem* OverviewItem() const { return m_hOverview; }

    void OnTreeClick(QTreeWidgetItem* item);
    void OnTreeRightClick(QTreeWidgetItem* item);
    void OnTreeDoubleClick(QTreeWidgetItem* item);
    void OnContextMenu(QTreeWidgetItem* item, const QPoint& globalPos);
    // Runs one of the context menus' commands.
    void OnTreeCommand(int command);

private:
    void Rebuild(const ProjectTreeContent& content);
    // The nodes name the same devices, in the same order, with as many channels.
    bool HasNodesOf(const ProjectTreeContent& content) const;

    struct DeviceNode {
        QTreeWidgetItem* item;
        std::weak_ptr<CDevice> device;
    };
    struct ChannelNode {
        QTreeWidgetItem* item;
        std::weak_ptr<CDevice> device;
        uint32_t number;  // 1-based
    };

    // The project's device that a node names, null when it has left the project.
    std::shared_ptr<CDevice> NodeDevice(const QTreeWidgetItem* item) const;
    const ChannelNode* FindChannelNode(const QTreeWidgetItem* item) const;
    // The channel record a channel node names; none above channel 8.
    static ChannelRef ChannelOfNode(const std::shared_ptr<CDevice>& device, const ChannelNode& node);
    // The view when the frame and its view exist.
    CChartView* ChartView() const;
    void MakeDeviceCurrent(CChartView* view, const std::shared_ptr<CDevice>& device);
    // Makes a channel node's device and channel current where they differ from the last ones.
    static void MakeChannelCurrent(CChartView* view, const std::shared_ptr<CDevice>& device, const ChannelNode& node,
                                   const std::shared_ptr<CDevice>& lastDevice, const ChannelRef& lastChannel);
    void OnScanDevices();
    void OnConnectAll();
    void SetCurrentCurveVisible(bool visible);

    CViewTree* m_wndClassView;
    QTreeWidgetItem* m_hRoot = nullptr;
    QTreeWidgetItem* m_hOverview = nullptr;
    std::vector<DeviceNode> m_deviceNodes;
    std::vector<ChannelNode> m_channelNodes;
    ProjectPaneHost* m_host = nullptr;
    MenuRunner m_menuRunner;
};
