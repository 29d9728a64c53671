#include "shell/FrameFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

FileDialogHandler g_handler;

QString WithSuffix(const QString& path, const QString& defaultSuffix)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty()) {
        return path;
    }
    return path + QLatin1Char('.') + defaultSuffix;
}

}  // namespace

QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList names;
    for (int i = 0; i < parts.size(); i += 2) {
        names << parts[i];
    }
    return names.join(QStringLiteral(";;"));
}

QString ChooseOpenFile(QWidget* parent, const QString& filter)
{
    if (g_handler) {
        return g_handler(false, filter);
    }
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QtFileFilter(filter));
}

QString ChooseSaveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix)
{
    if (g_handler) {
        return g_handler(true, filter);
    }
    QFileDialog dialog(parent, QString(), QString(), QtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return WithSuffix(dialog.selectedFiles().first(), defaultSuffix);
}

void SetFileDialogHandler(FileDialogHandler handler)
{
    g_handler = std::move(handler);
}
