/*
 * Keeps the database page's desktop hooks in one function-local static. It starts from Qt file
 * dialogs and QDesktopServices, and a test may swap it through SetDatabasePageDesktop.
 */
#include "dialogs/DatabasePageDesktop.h"

#include "framework/FileDialog.h"
#include "framework/StringTable.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// Filter string 10458 "Name(*.db3)|*.db3||" in Qt's form "Name(*.db3)".
QString Db3Filter()
{
    return LoadQString(10458).section(QLatin1Char('|'), 0, 0);
}

QString ChooseDb3File(QWidget* parent, bool save, const QString& suggestedName)
{
    const QString suffix = QStringLiteral("db3");
    return RunFileDialog(parent, {save, Db3Filter(), suffix, suffix, QString(), suggestedName});
}

DatabasePageDesktop RealDesktop()
{
    return {
        [](QWidget* parent) { return ChooseDb3File(parent, false, {}); },
        [](QWidget* parent, const QString& name) { return ChooseDb3File(parent, true, name); },
        [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); },
    };
}

DatabasePageDesktop& Desktop()
{
    // The static is built on first use, so both the getter and the setter always find a real
    // desktop to return or overwrite.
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
    // Only chooseImportFile is tested. A desktop with an empty import chooser is replaced whole by
    // the real one, even if its other members are set.
    Desktop() = desktop.chooseImportFile ? std::move(desktop) : RealDesktop();
}
