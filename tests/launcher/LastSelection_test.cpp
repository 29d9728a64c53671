/*
 * Checks that the last combo selection reads 0 when nothing is stored, and that a written value
 * lands in the user-scope settings file.
 */
#include "launcher/LastSelection.h"

#include "TempDir.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

TEST(LastSelection, KeptPerUserUnderTheLaunchersKey)
{
    TempDir config;
    // User settings are redirected into the temp folder so the test can read the written file.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.Path()));
    EXPECT_EQ(ReadLastComboSelection(), 0);

    WriteLastComboSelection(2);
    EXPECT_EQ(ReadLastComboSelection(), 2);
    std::stringstream file;
    file << std::ifstream(config.File("应用程序向导生成的本地应用程序/TervanaQM.conf")).rdbuf();
    EXPECT_NE(file.str().find("[TervanaQMSettings]\nLastComboSelection=2\n"), std::string::npos) << file.str();
}
