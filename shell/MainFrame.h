#pragma once
#include "comm/CommProgress.h"
#include "comm/CommResult.h"
#include "shell/ChartViewHost.h"
#include "shell/FrameCommandRules.h"
#include "framework/MessageBox.h"
#include "framework/WaitCursor.h"
#include "shell/ProjectPaneHost.h"

#include <QMainWindow>
#include <QSet>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CChartView;
class CClassView;
class CDevice;
class CHistoryLogging;
class CSerialCommandBase;
class FrameNotifyTarget;
class QAction;
class QLabel;
class QTimer;
class QToolBar;

// The main window: menus, toolbar, status bar, the docked project pane and the main view in
// its centre. It carries the program's commands, receives the reports of finished serial
// commands and relays batch progress to the open progress dialog.
class CMainFrame : public QMainWindow, public ChartViewHost, public ProjectPaneHost {
    Q_OBJECT
public:
    // Builds the window (splash, look, bars, project pane, driver catalog); the main view
    // is set afterwards with SetChartView.
    CMainFrame();
    ~CMainFrame() override;

    // --- layout, status bar, looks
    CChartView* GetChartView() override { return m_pChartView; }
    void SetChartView(CChartView* view);
    CClassView* GetClassView() const { return m_pClassView; }
    // Rewrites the five status-bar panes from the current selection, the COM number and the
    // link state.
    void UpdateStatusBar() override;
    // Installs a look (commands 205..219); ids the menu lacks give the Office 2007 look.
    void OnApplicationLook(int lookId);
    int CurrentLook() const { return m_nAppLook; }
    // Text of a status-bar pane (0..4), as shown.
    QString StatusPaneText(int pane) const;
    // A notice of the history store in the first pane: it stays there until a newer one
    // replaces it, a command's text waiting meanwhile; one that says the rows were `written`
    // gives way after CRowsWaitingNotice::kWrittenShownFor.
    void ShowStoreNotice(const QString& text, bool written);
    // The action of a menu or toolbar command; null for ids the frame has none for.
    QAction* CommandAction(int commandId) const;
    // Re-evaluates every command's enable and check state (also run before menus open).
    void UpdateCommandStates();

    // --- project and monitoring (frame commands)
    void OnNewProject();
    void OnOpenProject();
    void OnSaveProject();
    void OnCloseProject();
    void OnDeleteDevice() override;
    void OnDeviceProperties() override;
    void OnRenameChannel() override;
    void OnShowCurve();
    void OnHideCurve();
    void OnGetModel() override;
    void OnStartMonitor();
    void OnStopMonitor();
    // "正在联机 i/N" in the first status pane while the online check runs.
    void OnConnectProgress(uintptr_t device, intptr_t devices);
    void OnSaveScreenshot();
    void OnReadDeviceParams();
    void OnReadChannelParams() override;
    void OnHistoryCurve();
    void OnHistoryAlarm();
    void OnSystemSettings();
    void OnSerialSettings();
    void OnSetCurveRange();
    void OnHelpDocument();
    void OnUserManual();
    void OnAbout();

    // Opens a project file; true when a project with at least one device was loaded.
    bool OpenProject(const std::string& path);
    // Picks the COM port and starts the serial worker, which reports to this frame.
    void StartSerialLink() override;
    // The bus scan started from the project pane.
    void ScanDevices() override;
    // The online check of every device, with the wait shown until its report.
    void ConnectAllDevices() override;

    // --- reports of the serial worker (UI thread)
    // 1 when handled, 0 when the report was ignored.
    int OnSerialCommandDone(CSerialCommandBase* command, COMM_RESULT result);
    int OnLinkStateChanged();
    // The five progress handlers: 1 when an open progress dialog took the record.
    int OnProgressStepRange(const CommProgress* progress);
    int OnProgressOverallRange(const CommProgress* progress);
    int OnProgressStepPos(const CommProgress* progress);
    int OnProgressOverallPos(const CommProgress* progress);
    int OnProgressText(const CommProgress* progress);
    int OnProgressDone(uintptr_t endCode, intptr_t lParam);
    int OnRunProgressDialog(int mode);

    // The shutdown's steps without the window: logging worker, sampling clock, database,
    // serial worker, in this order.
    void StopWorkers();

    // The window the serial worker and its commands report to.
    std::shared_ptr<FrameNotifyTarget> NotifyTarget() const { return m_pNotify; }
    // The logging worker as 开始 and 停止 switch it.
    const CHistoryLogging& HistoryLogging() const { return *m_pLogging; }

protected:
    // Shutdown: StopWorkers, then the loop ends.
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Ends an edit open in the channel page's parameter list before its parameters are read.
    void EndParamEdit();
    FrameCommandState CommandState() const;
    // Brings the actions up to date when the state they follow changed since they last were;
    // run whenever the event loop is about to wait, as the toolbar is updated while idle.
    void UpdateChangedCommandStates();
    void ApplyCommandStates(const FrameCommandState& state);
    void BuildCommands();
    void BuildMenuBar();
    void BuildToolBar();
    void BuildStatusBar();
    void CreateProjectPane();
    void LoadPlcCatalog();
    // Saves the project, asking for a path when it has none; false when cancelled or failed.
    bool SaveProject();
    // The save question (string 10440) before the project is replaced: true when it may go,
    // saved or not as the user chose; false when it stays.
    bool AskToSaveProject();
    // The discard question of New and Open; false when the project stays.
    bool AskToDiscardProject();
    // Commands that delete device records end monitoring first, so that no cycle or logging
    // task goes on with devices that have left the project.
    void StopMonitoringForDeviceChange();
    void ClearProject();
    // "当前设备处于监控模式,无法修改！" for a change refused while the workers use the records.
    void ShowMonitoringRefusal();
    // "当前设备未联机，请先联机！" for a command that needs an online device.
    void ShowDeviceOfflineRefusal();
    void PostToView(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);
    void RefreshTree();
    // The tree, the status bar and the commands' enable states as the records and the
    // command pool's flags are now.
    void ShowHeldState();
    // A box about the main unit's table, shown once per connect: the same text again is not
    // repeated until a new connect or scan (ForgetTableNotice).
    void TellTableNotice(const QString& text, MessageIcon icon);
    // A box a finished command brings, shown once the report's handler has returned (the
    // serial worker and the cycles go on while it is open). While a box of that text is
    // waiting or open, the same text brings no other.
    void ShowBoxAfterReport(const QString& text, MessageIcon icon);
    void ForgetTableNotice() { m_toldTableNotice.clear(); }
    // The title names the last cycle time only while monitoring cycles run.
    void ShowCycleTitle();

    CChartView* m_pChartView = nullptr;
    CClassView* m_pClassView = nullptr;
    QToolBar* m_pToolBar = nullptr;
    std::vector<QLabel*> m_statusPanes;
    std::optional<WaitCursor> m_connectWait;  // while the online check of every device runs
    std::multimap<int, QAction*> m_actions;
    std::vector<std::shared_ptr<const CDevice>> m_prototypes;  // of the device dialog; nothing fills it
    std::shared_ptr<FrameNotifyTarget> m_pNotify;
    CHistoryLogging* m_pLogging = nullptr;  // a child
    int m_nAppLook = 207;
    // The monitoring cycle the title names: the last successful one (0 ms before the first),
    // none after a failed one.
    std::optional<uint32_t> m_titleCycleMs{0};
    QString m_toldTableNotice;
    QSet<QString> m_resultBoxes;  // texts of the command boxes waiting or open
    bool m_bScanEndedMonitoring = false;  // the scan in progress stopped monitoring; its failure says so
    QString m_connectPaneText;  // the first pane's text while the online check runs
    QString m_tablePaneText;    // the first pane's text otherwise: devices the table lists again
    QString m_storeNotice;      // the first pane's text over both while set
    QTimer* m_storeNoticeEnd = nullptr;  // ends a notice of rows written
    QObject* m_rowsWaitingWatch = nullptr;  // looks at the rows waiting until the workers stop
    // What the command actions were last brought up to date with; no look is -1, so the first
    // update always runs.
    FrameCommandState m_shownCommandState;
    int m_shownLook = -1;
};

// The program's main window while it exists, else null.
CMainFrame* GetMainFrame();
