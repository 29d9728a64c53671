#include "dialogs/DatabasePageDesktop.h"

#include "framework/StringTable.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace {

// Filter string 10458 "Name(*.db3)|*.db3||" in Qt's form "Name(*.db3)".
QString Db3Filter()
{
    return LoadQString(10458).section(QLatin1Char('|'), 0, 0);
}

QString RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& suggestedName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilter(Db3Filter());
    dialog.setDefaultSuffix(QStringLiteral("db3"));
    if (!suggestedName.isEmpty()) {
        dialog.selectFile(suggestedName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().first();
}

DatabasePageDesktop RealDesktop()
{
    return {
        [](QWidget* parent) { return RunFileDialog(parent, QFileDialog::AcceptOpen, {}); },
        [](QWidget* parent, const QString& name) { return RunFileDialog(parent, QFileDialog::AcceptSave, name); },
        [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); },
    };
}

DatabasePageDesktop& Desktop()
{
    static DatabasePageDesktop desktop = RealDesktop();
    return desktop;
}

}  // namespace

const DatabasePageDesktop& GetDatabasePageDesktop()
{
    return Desktop();
}

void SetDatabasePageDesktop(DatabasePageDesktop desktop)
{
    Desktop() = desktop.chooseImportFile ? std::move(desktop) : RealDesktop();
}
