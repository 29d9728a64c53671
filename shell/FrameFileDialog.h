#pragma once
#include <QString>

#include <functional>

class QWidget;

// The file-open and file-save dialogs of the frame's commands. `filter` is the system's
// filter text ("Tervana Project(*.tvn)|*.tvn||"); the files' suffix names the folder the
// dialog opens in when `startFolder` is empty (the one last used for such files). The result
// is the chosen path, empty when the user cancelled.
QString ChooseOpenFile(QWidget* parent, const QString& filter, const QString& suffix, const QString& startFolder = {});
QString ChooseSaveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                       const QString& startFolder = {});

// Tests answer the dialogs without a window: the handler gets whether a save is asked and
// the filter, and returns the path. An empty handler restores the real dialogs.
using FileDialogHandler = std::function<QString(bool save, const QString& filter)>;
void SetFileDialogHandler(FileDialogHandler handler);

// "Name(*.x)|*.x||" as Qt's "Name(*.x)".
QString QtFileFilter(const QString& filter);
