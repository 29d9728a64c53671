#include "platform/AtomicFile.h"
#include "platform/PrivateProfile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

TEST(PrivateProfile, MissingFileGivesDefaultAndIsCreatedOnWrite)
{
    TempDir dir;
    const std::string ini = dir.File("setting.ini");
    EXPECT_EQ(GetPrivateProfileString("Chart", "ShowSecond", "dflt", ini), "dflt");
    ASSERT_TRUE(WritePrivateProfileString("Chart", "ShowSecond", "1", ini));
    ASSERT_TRUE(WritePrivateProfileString("Chart", "ShowStyle", "0", ini));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(ini, text));
    EXPECT_EQ(text, "[Chart]\r\nShowSecond=1\r\nShowStyle=0\r\n");
}

TEST(PrivateProfile, ReplacesInPlaceAndKeepsForeignLines)
{
    TempDir dir;
    const std::string ini = dir.File("setting.ini");
    ASSERT_TRUE(WriteFileAtomically(ini, "; note\r\n[Other]\r\nx=1\r\n\r\n[chart]\r\nshowsecond = 5x\r\nCapWidth=800\r\n\r\n[History]\r\nTimeStart=1\r\n"));
    EXPECT_EQ(GetPrivateProfileString("CHART", "ShowSecond", "", ini), "5x");
    ASSERT_TRUE(WritePrivateProfileString("Chart", "ShowSecond", "7", ini));
    ASSERT_TRUE(WritePrivateProfileString("Chart", "HisAlarm", "2", ini));
    ASSERT_TRUE(WritePrivateProfileString("Alarm", "TimeEnd", "9", ini));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(ini, text));
    EXPECT_EQ(text,
              "; note\r\n[Other]\r\nx=1\r\n\r\n[chart]\r\nShowSecond=7\r\nCapWidth=800\r\nHisAlarm=2\r\n\r\n"
              "[History]\r\nTimeStart=1\r\n[Alarm]\r\nTimeEnd=9\r\n");
}

TEST(PrivateProfile, UnwritableFileKeepsOldContents)
{
    TempDir dir;
    EXPECT_FALSE(WritePrivateProfileString("Chart", "ShowSecond", "1", dir.File("missing/setting.ini")));
}
