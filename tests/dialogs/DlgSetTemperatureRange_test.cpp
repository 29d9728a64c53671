/*
 * Tests the dialog for the curve's temperature range: it opens showing 0.00 and 50.00, accept
 * stores both edits as numbers in m_dMinimum and m_dMaximum without checking their order, and
 * reject leaves the stored values untouched.
 */
#include "dialogs/DlgSetTemperatureRange.h"

#include "DlgSystemSettingTestSupport.h"

#include <QLineEdit>

namespace {

class DlgSetTemperatureRangeTest : public ::testing::Test, public WithSettingsDialogTestApp {};

TEST_F(DlgSetTemperatureRangeTest, OpensWithTheDefaultRange)
{
    CDlgSetTemperatureRange dlg;
    EXPECT_EQ(dlg.windowTitle(), "设置曲线温度范围");
    EXPECT_EQ(dlg.m_edMinimum->text(), "0.00");
    EXPECT_EQ(dlg.m_edMaximum->text(), "50.00");
}

TEST_F(DlgSetTemperatureRangeTest, OkTakesBothBoundsAsTyped)
{
    // The first case keeps a minimum above the maximum, and the last shows that non-numeric or
    // empty text is taken as 0.
    const struct {
        const char* low;
        const char* high;
        double minimum;
        double maximum;
    } cases[] = {
        {"80", "20", 80.0, 20.0},
        {"-12.5", "300.25", -12.5, 300.25},
        {"abc", "", 0.0, 0.0},
    };
    for (const auto& c : cases) {
        CDlgSetTemperatureRange dlg;
        dlg.m_edMinimum->setText(c.low);
        dlg.m_edMaximum->setText(c.high);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(dlg.m_dMinimum, c.minimum);
        EXPECT_DOUBLE_EQ(dlg.m_dMaximum, c.maximum);
    }
}

TEST_F(DlgSetTemperatureRangeTest, CancelKeepsTheValues)
{
    CDlgSetTemperatureRange dlg;
    dlg.m_edMinimum->setText("10");
    dlg.reject();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // The typed 10 is not taken on reject, so the minimum stays at its initial 0.
    EXPECT_DOUBLE_EQ(dlg.m_dMinimum, 0.0);
}

}  // namespace
