/*
 * Routes the file dialogs, the desktop hand-over and plain messages through handlers kept in one
 * static THandlers; each falls back to its default while empty. Saving goes: clean the proposed
 * name, map the extension, ask, then complete the chosen name. Over-long cell texts go through
 * CutToCellText cell by cell; TCutTextCells collects them and ShowCutTextsMessage reports them
 * once.
 */
#include "shell/excel/excelfiles.h"

#include "foundation/widgets/filedialogs.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/errors.h"
#include "platform/spreadsheet/cellref.h"
#include "platform/spreadsheet/xlsxlimits.h"
#include "shell/shelltext.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {
struct THandlers {
    TExcelFileDialog FileDialog;
    TShellOpenHandler ShellOpen;
    TPlainMessageHandler PlainMessage;
};

THandlers &handlers()
{
    // Made on first use; an empty std::function tests false, so setting an empty handler brings
    // back the default.
    static THandlers h;
    return h;
}

QString defaultFileDialog(bool save, const QString &proposedName, const QString &filter)
{
    // The owner is null when no window of the program is active; no start directory is given.
    QWidget *owner = QApplication::activeWindow();
    return save ? AskSaveFileName(owner, {}, proposedName, filter) : AskOpenFileName(owner, {}, proposedName, filter);
}

QString showFileDialog(bool save, const QString &proposedName, const QString &filter)
{
    const TExcelFileDialog &dialog = handlers().FileDialog;
    return dialog ? dialog(save, proposedName, filter) : defaultFileDialog(save, proposedName, filter);
}
} // namespace

void SetExcelFileDialog(TExcelFileDialog dialog)
{
    handlers().FileDialog = std::move(dialog);
}

void SetShellOpenHandler(TShellOpenHandler handler)
{
    handlers().ShellOpen = std::move(handler);
}

void SetPlainMessageHandler(TPlainMessageHandler handler)
{
    handlers().PlainMessage = std::move(handler);
}

void ShowPlainMessage(const QString &text)
{
    // A set handler replaces the hint box entirely.
    if (handlers().PlainMessage) {
        handlers().PlainMessage(text);
        return;
    }
    // The program's own hint box (提示, 确定 (Enter)), like every other message of it.
    ShowHintMessage(text);
}

void ShowFileWriteFailure(const QString &fileName, const EAppError &error)
{
    // The reason is the system's own text (no space left, no permission...); the path is
    // named once, in the first line.
    QString reason = error.detail().isEmpty() ? error.message() : error.detail();
    const QString prefix = fileName + QStringLiteral(": ");
    // The path already heads the message, so a reason that starts with it loses that prefix:
    // "C:/a.xlsx: Permission denied" becomes "Permission denied".
    if (reason.startsWith(prefix))
        reason.remove(0, prefix.size());
    ShowPlainMessage(TranslateText(QStringLiteral("无法写入文件：")) + fileName + QStringLiteral("\r\n") + reason);
}

bool DeleteFileWithMessage(const QString &fileName, bool showMessage)
{
    const QFileInfo info(fileName);
    // exists() follows links, so a dangling link reports false yet can still be removed; an empty
    // name or a missing file returns false without a message.
    if (fileName.isEmpty() || (!info.exists() && !info.isSymLink()))
        return false;
    if (QFile::remove(fileName))
        return true;
    if (showMessage)
        ShowPlainMessage(QStringLiteral("无法删除文件。") + QStringLiteral("\r\n") + fileName);
    return false;
}

bool DeleteFileQuietly(const QString &fileName)
{
    return DeleteFileWithMessage(fileName, false);
}

QString SpreadsheetExtension(const QString &extension)
{
    // Case is ignored: "XLS" becomes "xlsx", "csv" stays "csv".
    return extension.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0 ? QStringLiteral("xlsx") : extension;
}

QString FileDialogFilter(const QString &extension)
{
    // e.g. "xlsx" gives "(*.xlsx)", with no description text.
    return extension.isEmpty() ? QString() : QStringLiteral("(*.%1)").arg(extension);
}

QString SelectFileToOpen(const QString &extension)
{
    return showFileDialog(false, {}, FileDialogFilter(SpreadsheetExtension(extension)));
}

QString SelectFileToOpenFiltered(const QString &filter)
{
    return showFileDialog(false, {}, filter);
}

void RemoveInvalidFileNameChars(QString &name)
{
    for (QChar c : QStringView(u"\\/:*?\"<>|"))
        name.remove(c);
}

QString CompleteSaveFileName(const QString &chosen, const QString &extension)
{
    if (chosen.isEmpty() || extension.isEmpty())
        return chosen;
    // The lower-cased suffix is only compared (case ignored); the appended one keeps the extension
    // as given. "Report.XLSX" stays as it is, "Report" becomes "Report.xlsx", "Report.xls" becomes
    // "Report.xls.xlsx".
    const QString suffix = u'.' + extension.toLower();
    if (chosen.endsWith(suffix, Qt::CaseInsensitive))
        return chosen;
    return chosen + u'.' + extension;
}

QString SelectFileToSave(const QString &defaultName, const QString &extension)
{
    QString proposed = defaultName;
    RemoveInvalidFileNameChars(proposed);
    const QString ext = SpreadsheetExtension(extension);
    // A cancelled dialog gives an empty name, which CompleteSaveFileName returns unchanged.
    return CompleteSaveFileName(showFileDialog(true, proposed, FileDialogFilter(ext)), ext);
}

void TCutTextCells::Note(int row, int column)
{
    // Every cut is counted but only the first MaxCells are named: 150 cuts leave 100 names and
    // Count 150, which makes the message end with ", ...".
    if (++Count <= MaxCells)
        Cells.push_back(CellReference(row, column));
}

QString CutToCellText(const QString &text, bool &cut)
{
    // size() counts UTF-16 code units, so the limit is in code units, not characters.
    cut = text.size() > XlsxMaxCellTextChars;
    if (!cut)
        return text;
    qsizetype keep = XlsxMaxCellTextChars;
    // A high surrogate as the last kept unit would lose its low half, so one unit fewer is kept.
    if (text[keep - 1].isHighSurrogate())
        --keep;
    return text.left(keep);
}

void ShowCutTextsMessage(const QStringList &cells, qint64 count)
{
    if (cells.isEmpty())
        return;
    QString named = cells.join(QStringLiteral(", "));
    if (count > cells.size())
        named += QStringLiteral(", ...");
    ShowPlainMessage(TranslateText(QStringLiteral("单元格")) + u' ' + named + u' ' +
                     TranslateText(QStringLiteral("的文字超过32767个字符，已截断。")));
}

QString WrittenFileText(const QString &fileName)
{
    return TranslateText(QStringLiteral("文件已写入：")) + QStringLiteral("\r\n") +
           QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

void ShowWrittenFile(const QString &fileName)
{
    // The floating message shows only when the desktop did not take the file.
    if (!ShellOpenFile(fileName))
        ShowFloatMessage(WrittenFileText(fileName));
}

bool ShellOpenFile(const QString &fileName)
{
    if (handlers().ShellOpen)
        return handlers().ShellOpen(fileName);
    // The absolute path turns a relative name into a valid file URL.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
}
