#include "model/ChartSettings.h"
#include "platform/AtomicFile.h"
#include "platform/ModuleDir.h"
#include "platform/PrivateProfile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class ChartSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { SetModuleDirOverride(m_dir.Path()); }
    void TearDown() override
    {
        // Clearing the override and the cached database path keeps one test's folder from leaking
        // into the next.
        SetModuleDirOverride("");
        ResetDatabasePathForTests();
    }
    std::string Ini() const { return m_dir.File("setting.ini"); }
    std::string Key(const char* key) const { return GetPrivateProfileString("Chart", key, "<none>", Ini()); }

    TempDir m_dir;
};

}  // namespace

TEST_F(ChartSettingsTest, MissingFileIsCreatedWithSixKeysInOrder)
{
    LoadChartSettings();
    std::string text;
    ASSERT_TRUE(ReadWholeFile(Ini(), text));
    // The file is written with CRLF line endings and its keys in this fixed order. The default
    // span of 1 minute gives 60 seconds.
    EXPECT_EQ(text, "[Chart]\r\nShowSecond=1\r\nShowStyle=0\r\nHisChannel=1\r\nHisAlarm=2\r\nCapWidth=800\r\nCapHeigh=500\r\n");
    EXPECT_EQ(g_ChartSettings.spanMinutes, 1);
    EXPECT_EQ(g_ChartSettings.spanSeconds, 60);
    EXPECT_EQ(g_ChartSettings.timeLabelFormat, "%H:%M:%S");
    EXPECT_EQ(g_ChartSettings.channelRecordPeriodMs, 1000);
    EXPECT_EQ(g_ChartSettings.alarmRecordPeriodMs, 2000);
    EXPECT_EQ(g_ChartSettings.captureRect, (Rect{0, 0, 800, 500}));
}

TEST_F(ChartSettingsTest, UnusableValuesAreRepairedAndWrittenBackAtOnce)
{
    // Unusable values are replaced by the default or clamped to a limit. ShowSecond 99999 becomes
    // 1440, the minutes in a day. HisAlarm 3000000 becomes 2147483, the most seconds whose
    // milliseconds fit in a signed 32-bit int. Text with trailing letters, such as "5x", is left
    // as written.
    const struct {
        const char* key;
        const char* written;
        const char* stored;
    } cases[] = {
        {"ShowSecond", "0", "1"},       {"ShowSecond", "-3", "1"},     {"ShowSecond", "15", "15"},
        {"ShowSecond", "5x", "5x"},     {"ShowSecond", "99999", "1440"},
        {"ShowStyle", "7", "0"},        {"ShowStyle", "3", "3"},
        {"HisChannel", "", "1"},        {"HisAlarm", "-1", "2"},      {"HisAlarm", "3000000", "2147483"},
        {"CapWidth", "100", "800"},     {"CapWidth", "20000", "9600"}, {"CapWidth", "-5", "9600"},
        {"CapHeigh", "499", "500"},     {"CapHeigh", "6000", "5400"},  {"CapHeigh", "600", "600"},
    };
    for (const auto& c : cases) {
        // Removing the file first makes each case start with only its one written key.
        std::filesystem::remove(Ini());
        ASSERT_TRUE(WritePrivateProfileString("Chart", c.key, c.written, Ini()));
        LoadChartSettings();
        EXPECT_EQ(Key(c.key), c.stored) << c.key << "=" << c.written;
    }
}

TEST_F(ChartSettingsTest, LoadedValuesAreInForceAndSavedAtExit)
{
    ASSERT_TRUE(WriteFileAtomically(Ini(), "[Chart]\r\nShowSecond=15\r\nShowStyle=3\r\nCapWidth=1024\r\n"));
    LoadChartSettings();
    // ShowSecond 15 minutes gives 900 seconds, and ShowStyle 3 selects the "%d %b" label format.
    EXPECT_EQ(g_ChartSettings.spanSeconds, 900);
    EXPECT_EQ(GetTimeLabelFormat(), "%d %b");
    EXPECT_EQ(g_ChartSettings.captureRect.right, 1024);

    g_ChartSettings.channelRecordPeriodMs = 60000;
    g_ChartSettings.alarmRecordPeriodMs = 4500;
    g_ChartSettings.timeLabelFormat = "%H:00";
    SetCaptureRect(Rect{0, 0, 0, 0});  // ignored
    SaveChartSettings();
    // Periods are saved in whole seconds: 60000 ms becomes 60, and 4500 ms is cut down to 4. The
    // "%H:00" format saves as style 2, and the width stays 1024 because the zero rectangle was not
    // taken.
    EXPECT_EQ(Key("HisChannel"), "60");
    EXPECT_EQ(Key("HisAlarm"), "4");
    EXPECT_EQ(Key("ShowStyle"), "2");
    EXPECT_EQ(Key("CapWidth"), "1024");
}

TEST_F(ChartSettingsTest, DatabasePathCreatesItsFolderOnFirstCallOnly)
{
    const std::string folder = m_dir.File("db");
    EXPECT_EQ(GetDatabasePath(), folder + "/db_qm6.db3");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The folder removed after the first call is not made again, so the path is worked out and the
    // folder created only once, until ResetDatabasePathForTests.
    std::filesystem::remove(folder);
    EXPECT_EQ(GetDatabasePath(), folder + "/db_qm6.db3");
    EXPECT_FALSE(std::filesystem::exists(folder));
}
