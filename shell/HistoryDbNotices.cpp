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
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include <cstdio>

namespace {

// Looks at the rows waiting once a second on a thread of its own, since the writer answers
// only between its steps (a commit that waits on a reader, a fold), and hands each answer to
// the owner's thread. Ends when destroyed (with the owner at the latest).
class RowsWaitingWatch : public QObject {
public:
    RowsWaitingWatch(QObject* owner, std::function<RowsWaiting()> look, std::function<void(const RowsWaiting&)> told)
        : QObject(owner), m_look(std::move(look)), m_told(std::move(told)),
          m_thread([this](std::stop_token stop) { Run(stop); })
    {
    }
    ~RowsWaitingWatch() override
    {
        m_thread.request_stop();
        m_thread.join();  // before the QObject goes, so no look is handed to it afterwards
    }

private:
    void Run(std::stop_token stop)
    {
        std::mutex pause;
        std::condition_variable_any wake;
        while (!stop.stop_requested()) {
            const RowsWaiting now = m_look();
            PostToReceiverThread(this, [this, now] { m_told(now); });
            std::unique_lock lock(pause);
            wake.wait_for(lock, stop, kLookEvery, [] { return false; });
        }
    }

    static constexpr std::chrono::seconds kLookEvery{1};
    std::function<RowsWaiting()> m_look;
    std::function<void(const RowsWaiting&)> m_told;
    std::jthread m_thread;  // last: it runs with the members above
};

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

// Rows that wait in memory are kept, and said to be; refused rows are not.
QString WriteFailureText(const std::string& reason, bool rowsKept)
{
    const QString what = rowsKept ? QStringLiteral("历史数据暂时无法写入数据库，记录暂存在内存中，可写入时自动写入，写入后状态栏会说明。")
                                  : QStringLiteral("历史数据无法写入数据库，监控数据未被记录！");
    return what + QStringLiteral("\n\n原因：") + QString::fromStdString(reason);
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
    GetSQLTaskPool().SetWriteFailureHandler([](const std::string& reason, bool rowsKept) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            return;
        }
        const QString text = WriteFailureText(reason, rowsKept);
        const MessageIcon icon = rowsKept ? MessageIcon::Warning : MessageIcon::Error;
        PostToReceiverThread(app, [text, icon] { ShowAppMessageBox(text, icon); });
    });
}

void TellHistoryWriteFailuresOnStandardError()
{
    SetHistoryNoticeHandler([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
    GetSQLTaskPool().SetWriteFailureHandler([](const std::string& reason, bool rowsKept) {
        std::fprintf(stderr, "%s\n", WriteFailureText(reason, rowsKept).toUtf8().constData());
    });
}

bool MayCloseWithWaitingRows()
{
    std::string why;
    const size_t unsaved = GetSQLTaskPool().Writer().SpillWaitingRowsNow(&why);
    if (unsaved == 0) {
        if (!why.empty()) {
            // Said in the window: the event loop that would show a posted box is ending.
            ShowAppMessageBox(QString::fromStdString(why), MessageIcon::Information);
        }
        return true;
    }
    const QString text = QStringLiteral("有 %1 条历史记录无法写入数据库，也无法保存到任何文件，现在退出将丢失这些记录。\n\n"
                                        "是否等待？腾出磁盘空间后记录会自动写入，之后再退出。\n\n原因：%2")
                             .arg(unsaved)
                             .arg(QString::fromStdString(why));
    return ShowAppMessageBox(text, MessageIcon::Warning, MessageButtons::YesNo) != IDYES;
}

QObject* ShowRowsWaiting(QObject* owner, std::function<RowsWaiting()> look,
                         std::function<void(const QString& text, bool written)> showStatus)
{
    auto notice = std::make_shared<CRowsWaitingNotice>();
    auto tell = [notice, showStatus = std::move(showStatus)](const RowsWaiting& now) {
        const CRowsWaitingNotice::Told told = notice->Update(now);
        if (!told.status.empty()) {
            showStatus(QString::fromStdString(told.status), told.written);
        }
        if (!told.box.empty()) {
            ShowAppMessageBox(QString::fromStdString(told.box), MessageIcon::Warning);
        }
    };
    return new RowsWaitingWatch(owner, std::move(look), std::move(tell));
}
