/*
 * Tests for OpenHelpFile and QtFileFilter. OpenHelpFile looks for the named file in the folder and
 * returns the missing-file text without calling the opener when the file is absent. Otherwise it
 * passes the file's local URL to the opener installed by SetUrlOpener, and returns an empty string
 * on success or the no-opener text when the opener returns false. The opener is global, so each
 * test resets it to an empty function before it ends.
 */
#include "shell/FrameFileDialog.h"
#include "shell/HelpFileOpener.h"

#include "TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(HelpFileOpener, MissingFileIsReportedWithoutAskingTheOpener)
{
    TempDir dir;
    int asked = 0;
    // The counting opener proves that the existence check comes before any call to the opener.
    SetUrlOpener([&](const QUrl&) { ++asked; return true; });
    EXPECT_EQ(OpenHelpFile(QString::fromStdString(dir.Path()), QStringLiteral("QM-6系列使用说明书.pdf"),
                           QStringLiteral("文件未找到！"), QStringLiteral("no opener")),
              QStringLiteral("文件未找到！"));
    EXPECT_EQ(asked, 0);
    SetUrlOpener({});
}

TEST(HelpFileOpener, ExistingFileGoesToTheOpener)
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.Path());
    // An empty file is enough, since only whether it exists is checked.
    QFile file(folder + QStringLiteral("/QM-6系列使用说明书.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QUrl opened;
    SetUrlOpener([&](const QUrl& url) { opened = url; return true; });
    EXPECT_TRUE(OpenHelpFile(folder, QStringLiteral("QM-6系列使用说明书.pdf"), QStringLiteral("missing"),
                             QStringLiteral("no opener"))
                    .isEmpty());
    EXPECT_EQ(opened.toLocalFile(), file.fileName());
    SetUrlOpener([](const QUrl&) { return false; });
    EXPECT_EQ(OpenHelpFile(folder, QStringLiteral("QM-6系列使用说明书.pdf"), QStringLiteral("missing"),
                           QStringLiteral("no opener")),
              QStringLiteral("no opener"));
    SetUrlOpener({});
}

TEST(FrameFileDialog, SystemFilterBecomesQtFilter)
{
    // Each description|pattern pair, ended by "||", keeps only its description, and several
    // descriptions are joined with ";;".
    EXPECT_EQ(QtFileFilter(QStringLiteral("Tervana Project(*.tvn)|*.tvn||")), QStringLiteral("Tervana Project(*.tvn)"));
    EXPECT_EQ(QtFileFilter(QStringLiteral("A(*.a)|*.a|B(*.b)|*.b||")), QStringLiteral("A(*.a);;B(*.b)"));
}
