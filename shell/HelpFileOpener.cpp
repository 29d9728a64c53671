/*
 * Checks that the joined path names a regular file, then opens its local-file URL and returns the
 * message to show.
 */
#include "shell/HelpFileOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

UrlOpener g_opener;

}  // namespace

QString OpenHelpFile(const QString& folder, const QString& fileName, const QString& missingText,
                     const QString& failedText)
{
    const QString path = QDir(folder).filePath(fileName);
    if (!QFileInfo(path).isFile()) {
        return missingText;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    // A handler set through SetUrlOpener replaces QDesktopServices; an empty one falls back to it.
    const bool opened = g_opener ? g_opener(url) : QDesktopServices::openUrl(url);
    return opened ? QString() : failedText;
}

void SetUrlOpener(UrlOpener opener)
{
    g_opener = std::move(opener);
}
