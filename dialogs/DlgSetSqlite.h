#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The "数据库" page of the system settings: where the history database lives, its size,
// its row counts and the room left on its disk, and the buttons that import, back up,
// show, clear and reset it. Each button acts at once.
class CDlgSetSqlite : public QWidget {
    Q_OBJECT
public:
    explicit CDlgSetSqlite(QWidget* parent);

    void RefreshDbInfo();

    QPushButton* m_btnBackup;
    QPushButton* m_btnImport;
    QLineEdit* m_edAlarmCount;
    QLineEdit* m_edHistoryCount;
    QLineEdit* m_edDbSize;
    QLineEdit* m_edDbPath;
    QLabel* m_stDiskSpace;
    QLabel* m_stReadOnly;      // says that another program owns the database
    QLabel* m_stCountProblem;  // why the counts are missing

private:
    // Shows the refusal and returns true when another program owns the database.
    bool RefusedAsNotOwner();

public slots:
    void OnImportDb();
    void OnBackupDb();
    void OnOpenDbFolder();
    void OnClearAlarm();
    void OnClearHistory();
    void OnResetDb();
};
