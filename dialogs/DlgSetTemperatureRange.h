#pragma once
#include <QDialog>

class QLineEdit;

// The modal "设置曲线温度范围" dialog: the two bounds of the live curve's temperature axis,
// read by the caller after OK in whatever order they were typed.
class CDlgSetTemperatureRange : public QDialog {
    Q_OBJECT
public:
    explicit CDlgSetTemperatureRange(QWidget* parent = nullptr);

    QLineEdit* m_edMinimum;
    QLineEdit* m_edMaximum;
    double m_dMaximum = 50.0;
    double m_dMinimum = 0.0;

public slots:
    // Takes both texts as numbers (anything else as 0) without a check and closes with OK.
    void accept() override;
};
