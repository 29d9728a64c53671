#pragma once
#include "framework/MessageBox.h"
#include "framework/ReceiverThreadCall.h"
#include "history/HistoryJobs.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QString>
#include <QWidget>

// Runs `work` as a history job (HistoryJobs.h) behind a progress box with 取消, which cancels
// the job; the window's events go on meanwhile. Returns the work's result.
template <class Work>
auto RunWithProgressBox(QWidget* parent, const QString& text, Work&& work)
{
    decltype(work()) result{};
    QProgressDialog box(text, QString(), 0, 0, parent);
    box.setWindowTitle(BoxCaption());
    auto* cancel = new QPushButton(QStringLiteral("取消"), &box);
    box.setCancelButton(cancel);
    box.setWindowModality(Qt::WindowModal);
    box.setMinimumDuration(0);
    QEventLoop loop;
    const auto job = StartHistoryJob([&](const CHistoryJob&) {
        result = work();
        PostToReceiverThread(&loop, [&loop] { loop.quit(); });
    });
    QObject::connect(&box, &QProgressDialog::canceled, [job] { job->Cancel(); });
    box.show();
    loop.exec();
    job->WaitFor(std::chrono::hours(1));
    return result;
}
