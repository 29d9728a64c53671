#pragma once
#include "comm/CommResult.h"
#include "dialogs/CurrentSelection.h"
#include "model/Device.h"

#include <QWidget>

#include <memory>
#include <string>

class CComboListCtrl;
class CSerialCommandBase;
class QAction;
class QMenu;

// The channel page's parameter list: one row per used word parameter of the channel, whose
// current value the user may type; each accepted edit is written to the instrument at once.
// The context menu reads the channel's parameters back from the instrument.
class CDlgParam : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListId = 20005;
    static constexpr int kRowHeight = 32;

    explicit CDlgParam(QWidget* parent = nullptr);
    ~CDlgParam() override;

    void SetDevice(std::shared_ptr<CDevice> device) { m_pDevice = std::move(device); }
    void SetChannel(ChannelRef channel) { m_channel = std::move(channel); }
    const std::shared_ptr<CDevice>& Device() const { return m_pDevice; }

    void FillParamList();
    void RefreshParamValues();
    // The value cells that differ from the values held (the monitoring cycle updates PV and
    // SV) show them; the others are left alone.
    void ShowReadValues();
    // Deletes every row.
    void ClearRows();

    // The end of an edit the user typed in; 1 when it was taken up, 0 when refused. Every
    // accepted value is written, one equal to the value shown included; an engineering
    // parameter asks first.
    int OnParamEdited(int controlId, int row, int column, const QString& text);
    // A finished serial command: after a failed write of an edit, the table and the list
    // show again the value the program held before it.
    void OnCommandDone(const CSerialCommandBase& command, COMM_RESULT result);
    // Shows the context menu at a screen point.
    void OnListContextMenu(const QPoint& screenPoint);
    // Command 413: queue the reading of the channel's parameters, after the open edit ended.
    void OnReadChannelParams();
    // Ends an open edit of a value as a click elsewhere does, so that no edit outlives a read.
    void EndEdit();

    CComboListCtrl* List() const { return m_pList; }
    QMenu* ContextMenu() const { return m_pMenu; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ParamItem* RowParam(int row) const;
    // Puts the value the program holds back into a row's value cell.
    void ShowHeldValue(int row, const ParamItem& item);
    // Asks before an engineering parameter is written; true on Yes.
    bool ConfirmEngineeringWrite(const ParamItem& item, int16_t value);

    CComboListCtrl* m_pList;
    QMenu* m_pMenu;
    std::shared_ptr<CDevice> m_pDevice;
    ChannelRef m_channel;
    std::string m_strAlarm;
};
