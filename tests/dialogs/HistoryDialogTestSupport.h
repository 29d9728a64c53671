#pragma once
// The world of the history dialogs' tests: the program's folder in a temporary folder with
// the history database open in it, message boxes and save dialogs answered without a window,
// and the dialogs' worker threads brought to their end.
#include "TempDir.h"
#include "dialogs/HistoryQueryControls.h"
#include "dialogs/HistoryQueryThread.h"
#include "framework/Locale.h"
#include "framework/MessageBox.h"
#include "history/HistoryDb.h"
#include "history/HistoryInserts.h"
#include "model/ChartSettings.h"
#include "platform/ModuleDir.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline void EnsureDialogTestApp()
{
    static int argc = 1;
    static char name[] = "history_dialog_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        new QApplication(argc, argv);
        RestoreCNumericAndTime();
    }
}

struct ShownBox {
    std::string text;
    MessageIcon icon;
    std::string caption;
};

class HistoryDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureDialogTestApp();
        SetModuleDirOverride(m_dir.Path());
        ResetDatabasePathForTests();
        std::string error;
        ASSERT_TRUE(OpenHistoryDb(&error)) << error;
        SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_boxes.push_back({request.text.toStdString(), request.icon, request.caption.toStdString()});
            return IDOK;
        });
        SetSaveFileChooser([this](QWidget*, const QString&) { return QString::fromStdString(m_saveAs); });
    }

    void TearDown() override
    {
        WaitForHistoryQueryThreads();
        QCoreApplication::sendPostedEvents();
        CloseHistoryDb();
        SetMessageBoxHandler({});
        SetSaveFileChooser({});
        SetModuleDirOverride("");
        ResetDatabasePathForTests();
    }

    // Lets every started worker thread end and applies what they handed back, including the
    // messages that their outcomes post in turn.
    static void FinishQueries()
    {
        WaitForHistoryQueryThreads();
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
        }
    }

    static void AddHistory(int64_t stime, uint32_t device, uint32_t channel, double pv)
    {
        ASSERT_TRUE(InsertHistoryRecord(Sample(stime, device, channel, pv)));
    }

    static void AddAlarm(int64_t stime, uint32_t device, uint32_t channel, uint32_t type, double pv)
    {
        ASSERT_TRUE(InsertAlarmRecord(type, Sample(stime, device, channel, pv)));
    }

    static HistorySample Sample(int64_t stime, uint32_t device, uint32_t channel, double pv)
    {
        HistorySample sample;
        sample.stime = stime;
        sample.station = 1;
        sample.deviceId = device;
        sample.channelId = channel;
        sample.pv = pv;
        sample.decimals = 1;
        return sample;
    }

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const ShownBox& box : m_boxes) {
            texts.push_back(box.text);
        }
        return texts;
    }

    TempDir m_dir;
    std::vector<ShownBox> m_boxes;
    std::string m_saveAs;  // what the save dialog answers; empty = cancelled
};
