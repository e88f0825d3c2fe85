/*
 * Opens Qt's open, save and folder dialogs with a sensible start folder, and shows the file list's
 * modification dates in the display language. Each Ask function builds a dialog on the stack and
 * sets its mode. It then goes through chosen, which installs the date-translating proxy before
 * exec and returns the first selected path, or empty text on cancel. The start folder falls back
 * from the remembered folder to Documents to home.
 */
#include "foundation/widgets/filedialogs.h"

#include "foundation/widgets/qttranslations.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QStandardPaths>

namespace {

// Column of the modification date in Qt's file list (name, size, kind, date).
constexpr int DateColumn = 3;

// The file list as Qt's model fills it, with the dates written in the display language's
// format: Qt writes them in the system's (a machine without a Chinese locale: "16 Dec").
class TFileListInLanguage final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Only the display text of the date column is replaced. Sorting and other roles still come
    // from the source model through the identity proxy.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == DateColumn)
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel())) {
                const QDateTime modified = files->lastModified(mapToSource(index));
                // An invalid time, such as a date Qt could not read, falls through to Qt's own
                // text.
                if (modified.isValid())
                    return QtDisplayLocale().toString(modified, QLocale::ShortFormat);
            }
        return QIdentityProxyModel::data(index, role);
    }
};

QString chosen(QFileDialog &dialog)
{
    ShowFileDialogInDisplayLanguage(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives empty text when nothing was selected.
    return dialog.selectedFiles().value(0);
}

} // namespace

QString FileDialogStartFolder(const QString &remembered)
{
    // An empty or non-folder remembered path is skipped, so a stale setting falls back to
    // Documents.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString FileDialogProposedPath(const QString &proposed)
{
    if (proposed.isEmpty())
        return FileDialogStartFolder();
    // Any text containing '/' counts as a path and is kept as it is; only a bare file name is put
    // into the start folder.
    if (QFileInfo(proposed).isAbsolute() || proposed.contains(u'/'))
        return proposed;
    return QDir(FileDialogStartFolder()).filePath(proposed);
}

void ShowFileDialogInDisplayLanguage(QFileDialog &dialog)
{
    // (A native dialog has no list of Qt's: the proxy is unused there.)
    if (!dynamic_cast<TFileListInLanguage *>(dialog.proxyModel()))
        dialog.setProxyModel(new TFileListInLanguage(&dialog));
}

QString AskOpenFileName(QWidget *owner, const QString &caption, const QString &folder, const QString &filter)
{
    QFileDialog dialog(owner, caption, FileDialogStartFolder(folder), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosen(dialog);
}

QString AskSaveFileName(QWidget *owner, const QString &caption, const QString &proposed, const QString &filter)
{
    QFileDialog dialog(owner, caption, FileDialogProposedPath(proposed), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return chosen(dialog);
}

QString AskExistingFolder(QWidget *owner, const QString &caption, const QString &folder)
{
    QFileDialog dialog(owner, caption, FileDialogStartFolder(folder));
    dialog.setFileMode(QFileDialog::Directory);
    // ShowDirsOnly hides files so that only folders can be picked.
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return chosen(dialog);
}
