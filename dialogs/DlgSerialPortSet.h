#pragma once
#include "dialogs/DlgSerialPortSetValues.h"

#include <QDialog>

class QComboBox;
class QFileSystemWatcher;

// The modal "通讯设置" dialog: the COM port and the port settings the next command opens it
// with. Ends with Accepted once every box has a value stored; closing stores nothing, but
// "默认" stores its defaults at once.
class CDlgSerialPortSet : public QDialog {
    Q_OBJECT
public:
    explicit CDlgSerialPortSet(QWidget* parent = nullptr);

    void FillOptionLists();
    // Lists the machine's ports and selects the one of the current COM number.
    void RefreshPortList();
    void SelectCurrentSettings();
    // A device arrived or was removed: the port list is built again.
    void OnDeviceChange();

    QComboBox* m_cbPort;
    QComboBox* m_cbBaudRate;
    QComboBox* m_cbDataBits;
    QComboBox* m_cbParity;
    QComboBox* m_cbStopBits;

public slots:
    void OnOK();
    void OnDefault();

private:
    QComboBox* BoxOf(SerialSettingField field) const;

    QFileSystemWatcher* m_deviceWatch;
};
