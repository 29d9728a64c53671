/*
 * Builds and runs Qt's own (non-native) file dialog from a FileDialogRequest. RunFileDialog has
 * PrepareFileDialog set the mode, filter, default suffix and start folder, then swap in a delegate
 * that rewrites the details view's type and date columns. The start folder is chosen by
 * FileDialogFolder: the request's startFolder, then the folder stored for its folderKey, then the
 * home folder. After a modal run, the chosen path gets the default suffix if it has none, and its
 * folder is stored under folderKey for the next request of that kind.
 */
#include "framework/FileDialog.h"

#include "framework/ProfileSettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

const QString kFolderSection = QStringLiteral("FileDialogFolders");
// QFileSystemModel's details columns are name 0, size 1, type 2 and date modified 3.
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// Writes the kinds of files in the program's language (Qt's translation lacks them) and the
// modification dates in its locale, as the rest of its dates.
class FileDetailsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only a file system model supplies dates and file info, so any other model keeps the base
        // text.
        const auto* model = qobject_cast<const QFileSystemModel*>(index.model());
        if (model == nullptr) {
            return;
        }
        if (index.column() == kDateColumn) {
            option->text = QLocale().toString(model->lastModified(index), QLocale::ShortFormat);
        } else if (index.column() == kTypeColumn) {
            const QString suffix = model->fileInfo(index).suffix();
            // Example: "data.csv" shows "CSV 文件", and "README", which has no suffix, shows "文件".
            option->text = model->isDir(index) ? QStringLiteral("文件夹")
                           : suffix.isEmpty()  ? QStringLiteral("文件")
                                               : suffix.toUpper() + QStringLiteral(" 文件");
        }
    }
};

// Every column of the details as wide as its contents; the name takes the rest.
void MakeColumnsReadable(QFileDialog& dialog)
{
    // The view is found by its object name; when no child has that name, the columns stay as Qt
    // lays them out.
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (details == nullptr) {
        return;
    }
    QHeaderView* header = details->header();
    // Turned off so the last column does not stretch as well and compete with the name column's
    // Stretch.
    header->setStretchLastSection(false);
    for (int column = 0; column < header->count(); ++column) {
        header->setSectionResizeMode(column, column == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
    // Parented to the view, which deletes it; the one delegate serves both columns.
    auto* delegate = new FileDetailsDelegate(details);
    details->setItemDelegateForColumn(kTypeColumn, delegate);
    details->setItemDelegateForColumn(kDateColumn, delegate);
}

QString WithSuffix(const QString& path, const QString& defaultSuffix)
{
    // Example: "out" with suffix "csv" gives "out.csv", while "out.txt" stays as chosen; an empty
    // path or empty suffix is returned unchanged.
    if (path.isEmpty() || defaultSuffix.isEmpty() || !QFileInfo(path).suffix().isEmpty()) {
        return path;
    }
    return path + QLatin1Char('.') + defaultSuffix;
}

}  // namespace

QString FileDialogFolder(const FileDialogRequest& request)
{
    for (const QString& folder : {request.startFolder, GetProfileString(kFolderSection, request.folderKey)}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            return folder;
        }
    }
    return QDir::homePath();
}

void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request)
{
    // The tree view that MakeColumnsReadable looks for exists only in Qt's own dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setDirectory(FileDialogFolder(request));
    if (!request.suggestedName.isEmpty()) {
        dialog.selectFile(request.suggestedName);
    }
    MakeColumnsReadable(dialog);
    dialog.resize(860, 520);
}

QString RunFileDialog(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent);
    PrepareFileDialog(dialog, request);
    // Cancelling, or accepting with nothing selected, gives an empty string and stores no folder.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    const QString path = WithSuffix(dialog.selectedFiles().first(), request.defaultSuffix);
    if (!request.folderKey.isEmpty()) {
        // The stored folder is that of the final path, so the next request with this key opens
        // there unless it sets startFolder.
        WriteProfileString(kFolderSection, request.folderKey, QFileInfo(path).absolutePath());
    }
    return path;
}
