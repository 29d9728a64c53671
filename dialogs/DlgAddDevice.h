#pragma once
#include "model/Device.h"

#include <QDialog>

#include <memory>
#include <vector>

class CUpDownCtrl;
class QComboBox;
class QLineEdit;
class QPushButton;

// The modal "编辑设备" dialog: display name, model and station of a device, written into
// the device on OK. Escape does nothing; Enter runs OK.
class CDlgAddDevice : public QDialog {
    Q_OBJECT
public:
    // `prototypes` fill the model box; choosing one puts its station into the station edit.
    CDlgAddDevice(std::shared_ptr<CDevice> device, QWidget* parent,
                  std::vector<std::shared_ptr<const CDevice>> prototypes = {});

    QLineEdit* m_edName;
    QComboBox* m_cbModel;
    QLineEdit* m_edStation;
    CUpDownCtrl* m_spinStation;
    QPushButton* m_btnOK;

public slots:
    void OnOK();

private:
    void OnModelChosen(int index);

    std::shared_ptr<CDevice> m_pDevice;
    std::vector<std::shared_ptr<const CDevice>> m_prototypes;
};
