#pragma once
#include <QDialog>

// "关于我们": the program's icon, name and version, a notice line, the maker and OK.
class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent);
};
