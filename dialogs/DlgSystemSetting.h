#pragma once
#include <QDialog>

class CDlgSetChart;
class CDlgSetSqlite;
class QTabWidget;

// The modal "参数设置" dialog: the curve page ("曲线") and the database page ("数据库") on
// one tab control. 确定 applies the curve page and closes the dialog unless a check
// refuses; 关闭, Escape and the close box discard the curve page's edits. The database page
// acts through its own buttons.
class CDlgSystemSetting : public QDialog {
    Q_OBJECT
public:
    explicit CDlgSystemSetting(QWidget* parent = nullptr);

    QTabWidget* m_tab;
    CDlgSetChart* m_pChartPage = nullptr;
    CDlgSetSqlite* m_pSqlitePage = nullptr;

public slots:
    void OnOK();

private:
    void CreatePages();
};
