/*
 * Gives the program's message routines one shared state and one reused modal dialog. Every modal
 * routine narrows to ShowMessageDialog, which checks the detail rows, fills MessageDialog()'s
 * fields, runs it with exec and copies its result and the "no note" tick back to the caller. The
 * error reporter turns a rethrown exception into one of these error boxes. Floating messages, the
 * tree view and the button list go to whatever TMessageWindows was set last, and do nothing while
 * that is null.
 */
#include "foundation/widgets/messageroutines.h"

#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/translation.h"
#include "platform/dataset/fieldvalueerror.h"
#include "platform/stringlist.h"
#include "platform/widgets/application.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <QCursor>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The QPointer turns null when the dialog is deleted anywhere, so MessageDialog() then builds a
// fresh one.
struct TRoutineState {
    QPointer<TfrmMessageDialog> dialog;
    std::unique_ptr<TMessageWindows> windows;
    bool developmentMode = false;
};

TRoutineState &state()
{
    static TRoutineState s;
    return s;
}

} // namespace

TfrmMessageDialog *MessageDialog()
{
    if (!state().dialog)
        state().dialog = new TfrmMessageDialog();
    return state().dialog;
}

// The QPointer clears itself on delete, so the next MessageDialog() makes a new dialog, and a
// second free deletes null, which does nothing.
void FreeMessageDialog()
{
    delete state().dialog.data();
}

// Trims and parses a detail row's name, " 3 " giving 3; a name such as "x", or an empty one,
// throws EAppError with the name in its text.
static int rowIconNumber(const QString &name)
{
    bool ok = false;
    const int n = name.trimmed().toInt(&ok);
    if (!ok)
        throw EAppError(QStringLiteral("'%1' is not a valid integer value").arg(name));
    return n;
}

// Worked case: caption "数量 (F2)", value "abc" and kind Integer give "【数量】：", a line break, then
// "“abc”" followed by the translated integer sentence.
static QString FieldValueErrorText(const EFieldValueError &error)
{
    // A column title may end in its key, "数量 (F2)": the field is named without it.
    static const QRegularExpression keySuffix(
        QStringLiteral("\\s*\\(((Ctrl|Shift|Alt)\\+)*(F[0-9]{1,2}|[A-Z0-9]|Enter|Space|End|Del)\\)$"));
    // An empty caption falls back to the field name; the key suffix is stripped either way, so a
    // trailing "(Ctrl+Shift+S)" goes too.
    QString caption = error.caption().isEmpty() ? error.fieldName() : error.caption();
    caption.remove(keySuffix);
    QString what;
    switch (error.kind()) {
    case EFieldValueError::TKind::Integer: what = TranslateText(QStringLiteral("不是有效的整数。")); break;
    case EFieldValueError::TKind::Number: what = TranslateText(QStringLiteral("不是有效的数字。")); break;
    case EFieldValueError::TKind::DateTime: what = TranslateText(QStringLiteral("不是有效的日期。")); break;
    case EFieldValueError::TKind::Other: what = TranslateText(QStringLiteral("不是有效的值。")); break;
    }
    return QStringLiteral("【") + caption.trimmed() + QStringLiteral("】：") + QStringLiteral("\r\n") +
           QStringLiteral("“") + error.value() + QStringLiteral("”") + what;
}

void InstallMessageDialogErrorReporter()
{
    SetErrorReporter([](const std::exception_ptr &error) {
        // A value a field refused is said in the display language, and only so: the
        // program's own English text would tell the user nothing more.
        try {
            std::rethrow_exception(error);
        } catch (const EFieldValueError &e) {
            ShowErrorMessage(FieldValueErrorText(e));
            return;
        } catch (...) {
        }
        // Reached for every exception but a field error.
        const TErrorText text = DescribeException(error);
        ShowErrorMessage(text.message, text.detail);
    });
}

void ShowMessageDialog(int kind, const QString &caption, const QString &title, TColor titleColor,
                       const QString &detail, bool &rememberFlag, int countdown, const QString &okCaption,
                       int okImage, const TStringList *detailRows, QString &result)
{
    // Cleared first, so a throw from the row check below leaves the caller an empty result rather
    // than an old one.
    result.clear();
    // A row whose name is no icon number is the caller's error: it is raised here, before
    // the window opens, rather than out of the middle of its showing.
    if (detailRows)
        for (int i = 0; i < detailRows->Count(); ++i)
            rowIconNumber(detailRows->Names(i));
    // One dialog serves every call; the fields below overwrite what the previous call left, and
    // the "no note" tick is reset to unticked.
    TfrmMessageDialog *dlg = MessageDialog();
    const QPoint cursor = QCursor::pos();
    dlg->SecondsCountdown = countdown;
    dlg->setWindowTitle(caption);
    dlg->DialogType = kind;
    dlg->setTitle(title, titleColor);
    dlg->hide();
    dlg->suiCheckBoxNoNote->setChecked(false);
    dlg->txtDetail->setPlainText(detail);
    dlg->btnOK->setText(okCaption);
    dlg->btnOK->setImageIndex(okImage);
    dlg->pnlSetting->setVisible(rememberFlag);
    dlg->TitleDetailList = detailRows;
    dlg->exec();
    // The dialog reads the caller's list only during exec; clearing it keeps the dialog from
    // holding a pointer the caller may free.
    dlg->TitleDetailList = nullptr;
    result = dlg->ReturnResult;
    // rememberFlag is only ever lowered here, never raised, so a caller that passed false still
    // has false.
    if (dlg->suiCheckBoxNoNote->isChecked())
        rememberFlag = false;
    // The dialog moved the pointer onto its OK button: give it back.
    if (QCursor::pos() != cursor && CanMoveMousePointer())
        QCursor::setPos(cursor);
}

void ShowMessageDialogSimple(int kind, const QString &caption, const QString &title, const QString &detail,
                             const TStringList *detailRows, QString &result)
{
    bool remember = false;
    ShowMessageDialog(kind, caption, title, TColors::WindowText, detail, remember, 0, QString(), -1, detailRows,
                      result);
}

void ShowHintMessage(const QString &title, const QString &detail)
{
    QString result;
    ShowMessageDialogSimple(DialogTypeHint, TranslateText(QStringLiteral("提示")), title, detail, nullptr, result);
}

void ShowErrorMessage(const QString &title, const QString &detail)
{
    QString result;
    ShowMessageDialogSimple(DialogTypeError, TranslateText(QStringLiteral("错误")), title, detail, nullptr, result);
}

void ShowSystemError(const QString &text)
{
    ShowErrorMessage(text + QStringLiteral("\r\n\r\n") +
                     TranslateText(QStringLiteral("系统出现错误。请联系系统管理员或者软件提供商。")));
}

// Every question box has the same translated caption and no detail, remember strip or countdown;
// the dialog's result text is returned unchanged.
static QString ask(int kind, const QString &title, TColor colour, const QString &okCaption, int okImage)
{
    bool remember = false;
    QString result;
    ShowMessageDialog(kind, TranslateText(QStringLiteral("询问")), title, colour, QString(), remember, 0, okCaption,
                      okImage, nullptr, result);
    return result;
}

bool AskYesNo(const QString &title, const QString &okCaption, int okImage)
{
    // True only when the result text is exactly "6"; any other text, empty included, is false. The
    // red form below differs only in its title colour.
    return ask(DialogTypeAsk, title, TColors::WindowText, okCaption, okImage) == QLatin1String("6");
}

bool AskYesNoRed(const QString &title, const QString &okCaption, int okImage)
{
    return ask(DialogTypeAsk, title, TColors::Red, okCaption, okImage) == QLatin1String("6");
}

int AskYesNoCancel(const QString &title, const QString &okCaption, int okImage)
{
    bool ok = false;
    // A result that does not parse as an integer, such as an empty one, is reported as 0.
    const int n = ask(DialogTypeAskThreeWay, title, TColors::WindowText, okCaption, okImage).toInt(&ok);
    return ok ? n : 0;
}

void ShowCountdownMessage(const QString &title, const QString &detail, int seconds, const TStringList *detailRows)
{
    bool remember = false;
    QString result;
    ShowMessageDialog(DialogTypeHint, TranslateText(QStringLiteral("确定")), title, TColors::WindowText, detail,
                      remember, seconds, QString(), -1, detailRows, result);
}

bool InDevelopmentMode()
{
    return state().developmentMode;
}

void SetInDevelopmentMode(bool on)
{
    state().developmentMode = on;
}

int GetAutoCloseSeconds()
{
    return InDevelopmentMode() ? 1 : 3;
}

void ShowAutoCloseMessage(const QString &title, const QString &detail)
{
    ShowCountdownMessage(title, detail, GetAutoCloseSeconds(), nullptr);
}

void ShowAutoCloseMessage1s(const QString &title, const QString &detail)
{
    ShowCountdownMessage(title, detail, 1, nullptr);
}

// Destroys any windows set before; passing null makes the shell routines do nothing again.
void SetMessageWindows(std::unique_ptr<TMessageWindows> windows)
{
    state().windows = std::move(windows);
}

TMessageWindows *MessageWindows()
{
    return state().windows.get();
}

void ShowFloatMessageEx(const TFloatMessageRequest &request)
{
    if (TMessageWindows *w = MessageWindows())
        w->showFloatMessage(request);
}

void ShowFloatMessage(const QString &text)
{
    TFloatMessageRequest r;
    r.text = text;
    ShowFloatMessageEx(r);
}

// The point is in origin's coordinates and is mapped to the screen; with no origin it is taken as
// already on screen. The origin also becomes the anchor.
static void floatAt(QWidget *origin, const QString &text, int x, int y, int fontSize, bool black)
{
    TFloatMessageRequest r;
    r.text = text;
    r.startPoint = origin ? origin->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    r.centred = false;
    r.fontSize = fontSize;
    r.blackBackground = black;
    r.anchor = origin;
    ShowFloatMessageEx(r);
}

void ShowFloatMessageAtGridCell(TDBGridEh *grid, const QString &text, int x, int y)
{
    // The viewport as origin makes x and y count from the cell area, not the grid's frame.
    floatAt(grid ? grid->viewport() : nullptr, text, x, y, 18, false);
}

void ShowFloatMessageAtControl(QWidget *control, const QString &text, int x, int y)
{
    floatAt(control, text, x, y, 8, true);
}

// False both when the user chose nothing and when no shell windows are installed.
bool ShowTreeViewDialogEx(const QString &caption, bool canSelect)
{
    TMessageWindows *w = MessageWindows();
    return w && w->showTreeViewDialog(caption, canSelect);
}

bool ShowTreeViewDialog(const QString &caption)
{
    return ShowTreeViewDialogEx(caption, false);
}

void ShowPopupButtonListEx(const TPopupButtonListRequest &request)
{
    // A null or empty list returns before the shell is asked.
    if (!request.buttons || request.buttons->Count() == 0)
        return;
    if (TMessageWindows *w = MessageWindows())
        w->showPopupButtonList(request);
}

void ShowPopupButtonList(const TStringList *buttons)
{
    TPopupButtonListRequest r;
    r.buttons = buttons;
    ShowPopupButtonListEx(r);
}

void ShowPopupButtonListAt(QWidget *control, const TStringList *texts, const TNotifyEvent &onClick)
{
    TPopupButtonListRequest r;
    r.sender = control;
    r.buttons = texts;
    r.useText = true;
    r.onClick = onClick;
    r.alignCenter = false;
    ShowPopupButtonListEx(r);
}
