/*
 * A modal progress dialog, with two bars and a text line, that a file-wide pointer records while
 * it runs so other code can reach it through GetOpenProgressDialog. exec runs OnInitDialog first.
 * Only mode kModeReadAllParams queues the reading of all of the device's registers and enters the
 * event loop; any other mode returns cancel at once. Finish clears the pointer and ends the
 * dialog. Closing while the serial pool is busy asks first and requests an abort.
 */
#include "dialogs/DlgProgressBar.h"

#include "comm/SerialCommandPool.h"
#include "framework/MessageBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

namespace {

// Holds the last dialog registered by OnInitDialog, until Finish or its destructor clears it.
CDlgProgressBar* g_pOpenProgressDialog = nullptr;

}  // namespace

CDlgProgressBar* GetOpenProgressDialog()
{
    return g_pOpenProgressDialog;
}

CDlgProgressBar::CDlgProgressBar(int mode, QWidget* parent)
    : QDialog(parent),
      m_nMode(mode),
      m_pStepBar(new QProgressBar(this)),
      m_pOverallBar(new QProgressBar(this)),
      m_pText(new QLabel(QStringLiteral("--"), this))
{
    setWindowTitle(QStringLiteral("正在执行，请稍后..."));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pText->setTextFormat(Qt::PlainText);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("通道进度:"), this), 0, 0);
    layout->addWidget(m_pStepBar, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("总体进度:"), this), 1, 0);
    layout->addWidget(m_pOverallBar, 1, 1);
    layout->addWidget(m_pText, 2, 0, 1, 2);
    for (QProgressBar* bar : {m_pStepBar, m_pOverallBar}) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
    }
    m_pStepBar->setMinimumWidth(300);
}

CDlgProgressBar::~CDlgProgressBar()
{
    // Clears the pointer only if it still names this dialog.
    if (g_pOpenProgressDialog == this)
        g_pOpenProgressDialog = nullptr;
}

bool CDlgProgressBar::OnInitDialog()
{
    // Without a parent, the dialog returns cancel without registering itself.
    if (!parentWidget()) {
        setResult(IDCANCEL);
        return false;
    }
    g_pOpenProgressDialog = this;
    if (m_nMode != kModeReadAllParams) {
        Finish(IDCANCEL);
        return false;
    }
    GetSerialCommandPool().QueueReadAllReg(m_pDevice);
    return true;
}

int CDlgProgressBar::exec()
{
    // When the start fails, the result set by setResult or Finish is returned without an event
    // loop.
    if (!OnInitDialog())
        return result();
    return QDialog::exec();
}

void CDlgProgressBar::Finish(int result)
{
    if (g_pOpenProgressDialog == this)
        g_pOpenProgressDialog = nullptr;
    done(result);
}

int CDlgProgressBar::OnJobDone(int endCode)
{
    Finish(endCode);
    return 1;
}

void CDlgProgressBar::closeEvent(QCloseEvent* event)
{
    CSerialCommandPool& pool = GetSerialCommandPool();
    // While the pool is busy, a No answer ignores the close and the dialog stays open.
    if (pool.IsSerialBusy()) {
        if (ShowPromptBox(this, QStringLiteral("当前正在批量写入寄存器，是否强制终止？"), MessageIcon::Question,
                          MessageButtons::YesNo) != IDYES) {
            event->ignore();
            return;
        }
        // On Yes, an abort is requested before the dialog closes with cancel.
        pool.RequestSerialAbort();
    }
    event->accept();
    Finish(IDCANCEL);
}

void CDlgProgressBar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Escape, Enter and Return are swallowed, so no key closes or accepts the dialog.
    case Qt::Key_Escape:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
