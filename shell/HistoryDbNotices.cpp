#include "shell/HistoryDbNotices.h"

#include "framework/MessageBox.h"
#include "framework/ReceiverThreadCall.h"
#include "framework/StringTable.h"
#include "history/HistoryDb.h"
#include "history/HistoryImport.h"
#include "history/HistoryNotices.h"
#include "history/SQLTaskPool.h"
#include "model/ChartSettings.h"

#include <QCoreApplication>

#include <cstdio>

void OpenHistoryDbAtStart()
{
    RecoverInterruptedImports();
    std::string error;
    bool inUse = false;
    if (OpenHistoryDb(&error, &inUse)) {
        return;
    }
    if (inUse) {
        ShowAppMessageBox(QStringLiteral("历史数据库正被其他程序使用，本次运行无法记录和查询历史数据！\n\n%1")
                              .arg(QString::fromStdString(GetDatabasePath())));
    } else {
        ShowAppMessageBox(LoadQString(10439));
    }
}

void TellHistoryWriteFailures()
{
    SetHistoryNoticeHandler([](const std::string& text) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            return;
        }
        const QString shown = QString::fromStdString(text);
        PostToReceiverThread(app, [shown] { ShowAppMessageBox(shown, MessageIcon::Warning); });
    });
    GetSQLTaskPool().SetWriteFailureHandler([](const std::string& reason) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            return;
        }
        const QString text =
            QStringLiteral("历史数据无法写入数据库，监控数据未被记录！\n\n原因：%1").arg(QString::fromStdString(reason));
        PostToReceiverThread(app, [text] { ShowAppMessageBox(text, MessageIcon::Error); });
    });
}

void TellHistoryWriteFailuresOnStandardError()
{
    SetHistoryNoticeHandler([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
    GetSQLTaskPool().SetWriteFailureHandler([](const std::string& reason) {
        std::fprintf(stderr, "历史数据无法写入数据库，监控数据未被记录！原因：%s\n", reason.c_str());
    });
}
