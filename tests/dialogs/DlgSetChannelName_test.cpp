/*
 * Tests the channel rename dialog, which edits the name of one channel that a ChannelRef picks out
 * and writes the name back only when OK gets a non-empty name. Enter in the edit accepts the
 * dialog and Escape is ignored. An empty name raises an error box and leaves the channel's name
 * unchanged. A ChannelRef without a channel makes exec end at once with Rejected.
 */
#include "dialogs/DlgSetChannelName.h"

#include "DlgSystemSettingTestSupport.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

class DlgSetChannelNameTest : public ::testing::Test, public WithSettingsDialogTestApp {
protected:
    void SetUp() override { m_device->m_channels[2].m_strName = "通道3"; }

    std::shared_ptr<CDevice> m_device = std::make_shared<CDevice>();
    MessageBoxRecorder m_boxes;
};

TEST_F(DlgSetChannelNameTest, EnterRenamesTheChannel)
{
    CDlgSetChannelName dlg(ChannelRef{m_device, 2}, nullptr);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "修改通道名称");
    EXPECT_EQ(dlg.m_edName->text(), "通道3");
    dlg.m_edName->setText("炉膛上部");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.m_edName, &enter);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_device->m_channels[2].m_strName, "炉膛上部");
}

TEST_F(DlgSetChannelNameTest, EmptyNameIsRefusedAndEscapeIsIgnored)
{
    CDlgSetChannelName dlg(ChannelRef{m_device, 2}, nullptr);
    dlg.show();
    dlg.m_edName->clear();
    dlg.OnOK();
    EXPECT_EQ(m_boxes.LastText(), "请输入通道名称！");
    EXPECT_EQ(m_boxes.boxes.back().icon, MessageIcon::Error);
    EXPECT_EQ(m_device->m_channels[2].m_strName, "通道3");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.m_edName, &escape);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(DlgSetChannelNameTest, NoChannelEndsAtOnce)
{
    CDlgSetChannelName dlg(ChannelRef{}, nullptr);
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
}

}  // namespace
