/*
 * Builds the launcher dialog at fixed pixel positions, fills the editable edition list, restores
 * the saved selection, and wires OK and Cancel. The scan member hashes the executable's folder
 * while the dialog is shown. OK turns the list state into a row, waits on the scan for the
 * matching file, starts it and stores the selection.
 */
#include "launcher/TervanaQMDlg.h"

#include "launcher/EditionTable.h"
#include "launcher/LastSelection.h"
#include "launcher/ProgramChoice.h"
#include "launcher/ProgramStart.h"
#include "platform/ModuleDir.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString kTitle = QStringLiteral("TervanaQM");

// The layout in dialog units (204 x 99) turned into pixels, 1.5 x 1.625 pixels per unit.
constexpr QSize kDialogSize(306, 161);
constexpr QPoint kComboPos(38, 31);
constexpr int kComboWidth = 228;
constexpr QRect kOkRect(53, 93, 75, 41);
constexpr QRect kCancelRect(173, 93, 75, 41);

}  // namespace

// The scan thread starts in the initializer list before any widget exists, so hashing overlaps the
// user's choice.
CTervanaQMDlg::CTervanaQMDlg(std::map<std::string, std::string> expectedDigests, QWidget* parent)
    : QDialog(parent), m_expectedDigests(std::move(expectedDigests)), m_scan(GetModuleDir())
{
    setWindowTitle(kTitle);
    setFixedSize(kDialogSize);

    m_comboEdition = new QComboBox(this);
    // Editable so the user can type, but NoInsert keeps typed text out of the list;
    // ChosenEditionRow then rejects text that differs from the current item.
    m_comboEdition->setEditable(true);
    m_comboEdition->setInsertPolicy(QComboBox::NoInsert);
    m_comboEdition->move(kComboPos);
    m_comboEdition->resize(kComboWidth, m_comboEdition->sizeHint().height());
    // Added in row order, which is already sorted: item i is row i.
    for (const std::string_view name : g_strEditionNames) {
        m_comboEdition->addItem(QString::fromUtf8(name.data(), qsizetype(name.size())));
    }
    m_nLastSelection = ReadLastComboSelection();
    // A stored index outside the list, for example 7 with four items, leaves no item selected, so
    // OK reports a missing module until the user picks one.
    m_comboEdition->setCurrentIndex(m_nLastSelection >= 0 && m_nLastSelection < m_comboEdition->count()
                                        ? m_nLastSelection
                                        : -1);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setGeometry(kOkRect);
    // Makes Enter in the dialog trigger OK.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setGeometry(kCancelRect);
    connect(ok, &QPushButton::clicked, this, &CTervanaQMDlg::OnBnClickedOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CTervanaQMDlg::SetMessageSink(MessageSink sink)
{
    m_messageSink = std::move(sink);
}

void CTervanaQMDlg::ShowMessage(const QString& text)
{
    if (m_messageSink) {
        m_messageSink(text);
        return;
    }
    // Without a sink, the warning is modal over the dialog.
    QMessageBox(QMessageBox::Warning, kTitle, text, QMessageBox::Ok, this).exec();
}

void CTervanaQMDlg::OnBnClickedOk()
{
    const int row = ChosenEditionRow(m_comboEdition->currentIndex(), m_comboEdition->currentText().toStdString());
    // Waits here for the scan if it is still running.
    const std::optional<std::string> program = FindProgramForRow(row, m_expectedDigests, m_scan);
    // No row, no expected digest, or no file with that digest all end here, and the dialog stays
    // open.
    if (!program) {
        ShowMessage(QStringLiteral("未查到运行模块，请重新安装程序！"));
        return;
    }
    // After a failed start the message is shown and execution still continues: the selection is
    // saved and the dialog closes.
    if (!StartProgram(*program)) {
        ShowMessage(QStringLiteral("运行模块打开失败，请重新安装程序！"));
    }
    m_nLastSelection = m_comboEdition->currentIndex();
    WriteLastComboSelection(m_nLastSelection);
    accept();
}
