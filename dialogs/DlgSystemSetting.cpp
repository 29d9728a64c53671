/*
 * Builds the system settings dialog. The constructor puts the tab control above the OK and close
 * buttons, then CreatePages adds the curve and database pages and fills them. OnOK applies only
 * the curve page and closes the dialog only when ApplySettings returns true.
 */
#include "dialogs/DlgSystemSetting.h"

#include "dialogs/DlgSetChart.h"
#include "dialogs/DlgSetSqlite.h"
#include "framework/StringTable.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// 445 x 290 dialog units of a 9 pt font.
constexpr int kDialogWidth = 668;
// The dialog has this fixed size, so both pages must fit inside it.
constexpr int kDialogHeight = 471;

}  // namespace

CDlgSystemSetting::CDlgSystemSetting(QWidget* parent) : QDialog(parent), m_tab(new QTabWidget(this))
{
    setWindowTitle(QStringLiteral("参数设置"));
    setFixedSize(kDialogWidth, kDialogHeight);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    ok->setDefault(true);
    // Not auto-default, so Enter keeps going to 确定 even when 关闭 has focus.
    close->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CDlgSystemSetting::OnOK);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_tab);
    layout->addLayout(buttons);

    // Runs after m_tab is in the layout, so each page is created with m_tab as its parent.
    CreatePages();
}

void CDlgSystemSetting::CreatePages()
{
    m_pChartPage = new CDlgSetChart(m_tab);
    m_pSqlitePage = new CDlgSetSqlite(m_tab);
    m_tab->addTab(m_pChartPage, LoadQString(10302));
    m_tab->addTab(m_pSqlitePage, LoadQString(10303));
    m_tab->setCurrentIndex(0);
    // Pages are filled only after both are in the tab, and RefreshDbInfo's database read finishes
    // before the dialog is shown.
    m_pChartPage->LoadSettings();
    m_pSqlitePage->RefreshDbInfo();
}

void CDlgSystemSetting::OnOK()
{
    // A false return keeps the dialog open on the curve page's entries.
    if (m_pChartPage->ApplySettings()) {
        accept();
    }
}
