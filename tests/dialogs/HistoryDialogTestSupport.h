#pragma once
// The world of the history dialogs' tests: the program's folder in a temporary folder with
// the history database open in it, message boxes and save dialogs answered without a window,
// and the dialogs' worker threads brought to their end.
#include "TempDir.h"
#include "TestApplication.h"
#include "dialogs/HistoryQueryControls.h"
#include "dialogs/HistoryJobLink.h"
#include "framework/Locale.h"
#include "framework/MessageBox.h"
#include "history/HistoryDb.h"
#include "history/HistoryInserts.h"
#include "model/ChartSettings.h"
#include "platform/ModuleDir.h"
#include "platform/PrivateProfile.h"

#include <array>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

constexpr int64_t kT0 = 1709625600;  // 2024-03-05, where the tests' logs start

struct ShownBox {
    std::string text;
    MessageIcon icon;
};

class HistoryDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RestoreCNumericAndTime();
        SetModuleDirOverride(m_dir.Path());
        ResetDatabasePathForTests();
        std::string error;
        ASSERT_TRUE(OpenHistoryDb(&error)) << error;
        SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_boxes.push_back({request.text.toStdString(), request.icon});
            return IDOK;
        });
        SetSaveFileChooser([this](QWidget*, const QString&) { return QString::fromStdString(m_saveAs); });
    }

    void TearDown() override
    {
        WaitForHistoryJobs();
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
        WaitForHistoryJobs();
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
        }
    }

    static void AddHistory(int64_t stime, uint32_t device, uint32_t channel, double pv)
    {
        ASSERT_TRUE(LogRows(std::array{Sample(stime, device, channel, pv)}));
    }

    static void AddAlarm(int64_t stime, uint32_t device, uint32_t channel, uint32_t type, double pv)
    {
        ASSERT_TRUE(LogRows({}, std::array{AlarmEntry{type, Sample(stime, device, channel, pv)}}));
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

// A fixture for one history dialog, whose time range is kept in `section` of "setting.ini".
template <class Dialog>
class HistoryDialogFixture : public HistoryDialogTest {
protected:
    explicit HistoryDialogFixture(const char* section) : m_section(section) {}

    // The dialog as the user finds it once the device list arrived.
    std::unique_ptr<Dialog> Open()
    {
        auto dialog = std::make_unique<Dialog>();
        dialog->show();
        FinishQueries();
        return dialog;
    }

    void Query(Dialog& dialog)
    {
        dialog.QueryButton()->click();
        EXPECT_FALSE(dialog.QueryButton()->isEnabled());
        FinishQueries();
        EXPECT_TRUE(dialog.QueryButton()->isEnabled());
    }

    std::string Profile(const char* key) { return GetPrivateProfileString(m_section, key, "", GetSettingsPath()); }

private:
    const char* m_section;
};
