#pragma once
// The file routines the Excel output and import share: deleting files, the open and save
// dialogs, cleaning a proposed file name and opening a file with the desktop's program for
// it. The dialogs, the desktop hand-over and the plain messages go through replaceable
// handlers so that code without a screen (tests, tools) can answer them.
#include <QString>
#include <QStringList>
#include <functional>

// ---- handlers (process-wide; an empty handler restores the default)
// The open (save false) or save dialog: the proposed name, the filter; the chosen name or
// empty when cancelled. Default: the Qt file dialog owned by the active window.
using TExcelFileDialog = std::function<QString(bool save, const QString &proposedName, const QString &filter)>;
void SetExcelFileDialog(TExcelFileDialog dialog);
// Hands a file to the desktop's program for its type; true when the desktop took it.
// Default: QDesktopServices::openUrl.
using TShellOpenHandler = std::function<bool(const QString &fileName)>;
void SetShellOpenHandler(TShellOpenHandler handler);
// A plain system message (not the program's message dialog). Default: a QMessageBox.
using TPlainMessageHandler = std::function<void(const QString &text)>;
void SetPlainMessageHandler(TPlainMessageHandler handler);
void ShowPlainMessage(const QString &text);
// The plain message for a workbook that could not be written: "无法写入文件：" + the path, then
// why (the system's reason when there is one).
class EAppError;
void ShowFileWriteFailure(const QString &fileName, const EAppError &error);

// Cells whose texts were cut to what a cell holds (32,767 characters), in the order met: the
// first MaxCells named ("B2"), every one counted.
struct TCutTextCells {
    static constexpr int MaxCells = 100;
    QStringList Cells;
    qint64 Count = 0;
    void Note(int row, int column);
};
// The text cut to what a cell holds (never half a character at the end), or as it stands.
QString CutToCellText(const QString &text, bool &cut);
// The plain message naming them: "单元格" + " " + the cells joined with ", " (then ", ..."
// when more were cut than named) + " " + "的文字超过32767个字符，已截断。"; none shown for none.
void ShowCutTextsMessage(const QStringList &cells, qint64 count);

// ---- files
// False when the file does not exist; true when it was deleted; false when deleting failed,
// and then with showMessage the plain message "无法删除文件。\r\n" + the path.
bool DeleteFileWithMessage(const QString &fileName, bool showMessage);
bool DeleteFileQuietly(const QString &fileName);

// Workbooks are written and read as .xlsx: an extension "xls" asked for by a caller is
// served as "xlsx" (SpreadsheetExtension); any other extension stays as it is.
QString SpreadsheetExtension(const QString &extension);
// "(*.ext)" or empty for no extension.
QString FileDialogFilter(const QString &extension);
// The open dialog; the chosen name, or empty when cancelled.
QString SelectFileToOpen(const QString &extension);
// The open dialog with a filter of its own ("Excel (*.xlsx *.xlsm)"); empty when cancelled.
QString SelectFileToOpenFiltered(const QString &filter);
// Removes each of \ / : * ? " < > | from the name.
void RemoveInvalidFileNameChars(QString &name);
// A chosen name completed with "." + extension unless it already ends so (case ignored).
QString CompleteSaveFileName(const QString &chosen, const QString &extension);
// The save dialog proposing the cleaned default name; the completed chosen name, or empty.
QString SelectFileToSave(const QString &defaultName, const QString &extension);
// Asks the desktop to open the file with its associated program; false when it could not.
bool ShellOpenFile(const QString &fileName);
// A file the program has just written for the user (an export, a filled template): handed to
// the desktop's program for it; where none takes it (no spreadsheet program installed) a
// floating message says where the file is, so that the work is never lost from sight.
void ShowWrittenFile(const QString &fileName);
// The floating message naming a written file (its full path).
QString WrittenFileText(const QString &fileName);
