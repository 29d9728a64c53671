#pragma once
#include <QString>
#include <QUrl>

#include <functional>

// Opens a file of `folder` with the desktop's opener. Returns the message to show (empty on
// success): `missingText` when the file is not there (the opener is then not asked),
// `failedText` when no program opened it.
QString OpenHelpFile(const QString& folder, const QString& fileName, const QString& missingText,
                     const QString& failedText);

// Tests replace the desktop's opener; an empty handler restores it.
using UrlOpener = std::function<bool(const QUrl& url)>;
void SetUrlOpener(UrlOpener opener);
