#pragma once
#include <QString>

#include <functional>

class QWidget;

// What the database page asks of the desktop: the file dialogs and showing a folder in the
// file manager. Tests replace it so that no window opens.
struct DatabasePageDesktop {
    // The .db3 file to import, empty when cancelled.
    std::function<QString(QWidget* parent)> chooseImportFile;
    // The file to back up to, starting from a suggested name; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& suggestedName)> chooseBackupFile;
    // Opens the folder in the file manager (no file manager is sure to select a file).
    std::function<void(const QString& folder)> showFolder;
};

const DatabasePageDesktop& GetDatabasePageDesktop();
// Replaces the desktop; one with empty members restores the real one.
void SetDatabasePageDesktop(DatabasePageDesktop desktop);
