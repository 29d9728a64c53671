/*
 * Routes the frame's open and save dialogs to a test handler when one is set. Otherwise they go to
 * RunFileDialog with the filter converted to Qt's form.
 */
#include "shell/FrameFileDialog.h"

#include "framework/FileDialog.h"

#include <QStringList>

namespace {

FileDialogHandler g_handler;

}  // namespace

QString QtFileFilter(const QString& filter)
{
    // For example, "A(*.a)|*.a|B(*.b)|*.b||" splits into four parts, because empty parts are
    // skipped. The even-indexed names join into "A(*.a);;B(*.b)".
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList names;
    for (int i = 0; i < parts.size(); i += 2) {
        names << parts[i];
    }
    return names.join(QStringLiteral(";;"));
}

QString ChooseOpenFile(QWidget* parent, const QString& filter, const QString& suffix, const QString& startFolder)
{
    if (g_handler) {
        // The handler gets only the save flag and the filter; the parent, suffix and start folder
        // are not passed on.
        return g_handler(false, filter);
    }
    return RunFileDialog(parent, {false, QtFileFilter(filter), QString(), suffix, startFolder, QString()});
}

QString ChooseSaveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix, const QString& startFolder)
{
    if (g_handler) {
        return g_handler(true, filter);
    }
    return RunFileDialog(parent, {true, QtFileFilter(filter), defaultSuffix, defaultSuffix, startFolder, QString()});
}

void SetFileDialogHandler(FileDialogHandler handler)
{
    g_handler = std::move(handler);
}
