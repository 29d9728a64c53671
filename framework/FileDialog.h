#pragma once
#include <QString>

class QFileDialog;
class QWidget;

// One file choice of the program.
struct FileDialogRequest {
    bool save = false;
    QString filter;         // Qt's form, "Name(*.x)"
    QString defaultSuffix;  // given to a chosen name without one
    // The kind of file (project, export, backup): each kind opens in the folder last used for it.
    QString folderKey;
    QString startFolder;    // opens here when set, whatever was used last
    QString suggestedName;
};

// Qt's own file dialog in the program's language (kinds of files and dates too), showing the
// details of the files with every column readable, opened in the request's folder, else in the
// folder last used for its kind (kept in the settings store), else in the user's home; the
// folder of a chosen file is kept for the next choice of that kind. Returns the chosen path,
// empty when the user cancelled.
QString RunFileDialog(QWidget* parent, const FileDialogRequest& request);

// Sets a dialog up as RunFileDialog shows it (without running it).
void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

// The folder a request opens in.
QString FileDialogFolder(const FileDialogRequest& request);
