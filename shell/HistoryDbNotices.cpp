#include "shell/HistoryDbNotices.h"

#include "framework/MessageBox.h"
#include "framework/ReceiverThreadCall.h"
#include "framework/StringTable.h"
#include "history/HistoryDb.h"
#include "history/HistoryNotices.h"
#include "history/RowsWaitingNotice.h"
#include "history/SQLTaskPool.h"
#include "model/ChartSettings.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <cstdio>

namespace {


void ShowOpenFailure(const std::string& error)
{
    ShowAppMessageBox(LoadQString(10439) + QStringLiteral("\n\n原因：") + QString::fromStdString(error));
}

// Another program holding the file locked at start delays the open by the pause, doubling up
// to the writer's longest; logging, which opens by itself, does not wait for it.
void OpenAgainAfter(std::chrono::milliseconds pause)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    QTimer::singleShot(pause, app, [pause] {
        if (g_bHistoryDbOpen) {
            return;  // opened meanwhile
        }
        std::string error;
        switch (OpenHistoryDbAs(&error)) {
        case HistoryDbOpening::Busy:
            OpenAgainAfter(std::min(pause * 2, CHistoryWriter::kMaxOpenPause));
            break;
        case HistoryDbOpening::Failed:
            ShowOpenFailure(error);
            break;
        default:
            break;
        }
    });
}

}  // namespace

void OpenHistoryDbAtStart()
{
    std::string error;
    switch (OpenHistoryDbAs(&error)) {
    case HistoryDbOpening::Owned:
        break;
    case HistoryDbOpening::ReadOnly:
        ShowAppMessageBox(
            QStringLiteral("历史数据库正被其他程序使用，本次运行无法记录历史数据，只能查询和备份！\n\n%1")
                .arg(QString::fromStdString(GetDatabasePath())));
        break;
    case HistoryDbOpening::Busy:
        OpenAgainAfter(CHistoryWriter::kFirstOpenPause);
        break;
    case HistoryDbOpening::Failed:
        ShowOpenFailure(error);
        break;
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

void ShowRowsWaiting(QObject* owner, std::function<void(const QString&)> showStatus)
{
    auto* timer = new QTimer(owner);
    auto notice = std::make_shared<CRowsWaitingNotice>();
    QObject::connect(timer, &QTimer::timeout, owner, [notice, showStatus = std::move(showStatus)] {
        const CRowsWaitingNotice::Told told = notice->Update(GetSQLTaskPool().Writer().Waiting());
        if (!told.status.empty()) {
            showStatus(QString::fromStdString(told.status));
        }
        if (!told.box.empty()) {
            ShowAppMessageBox(QString::fromStdString(told.box), MessageIcon::Warning);
        }
    });
    timer->start(1000);
}
