#pragma once
// The routines through which the program talks to the user. The modal ones all go through
// ShowMessageDialog, which fills the one message dialog and shows it; the short forms fix
// kind, caption and defaults, and translate the captions they supply themselves (callers
// translate their own texts). Floating messages, the tree-view dialog and the pop-up
// button list are windows of the shell: it installs them (TMessageWindows); until then
// those routines do nothing.
#include "platform/widgets/color.h"
#include "platform/widgets/controlevents.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TStringList;
class TfrmMessageDialog;
class TDBGridEh;

// Kinds of message (TfrmMessageDialog::DialogType).
inline constexpr int DialogTypeHint = 0;
inline constexpr int DialogTypeAsk = 2;
inline constexpr int DialogTypeAskThreeWay = 3;
inline constexpr int DialogTypeWarn = 5;
inline constexpr int DialogTypeError = 9;
inline constexpr int DialogTypeEdit = 16;

// The one message dialog, made on first use.
TfrmMessageDialog *MessageDialog();
void FreeMessageDialog();

// rememberFlag: in, true shows the "记住" strip; out, false when the user ticked it.
// detailRows: title detail rows ("icon number=text"), kept by the caller.
void ShowMessageDialog(int kind, const QString &caption, const QString &title, TColor titleColor,
                       const QString &detail, bool &rememberFlag, int countdown, const QString &okCaption,
                       int okImage, const TStringList *detailRows, QString &result);
void ShowMessageDialogSimple(int kind, const QString &caption, const QString &title, const QString &detail,
                             const TStringList *detailRows, QString &result);
void ShowHintMessage(const QString &title, const QString &detail = {});
void ShowErrorMessage(const QString &title, const QString &detail = {});
// The text, an empty line and the system-error sentence, in an error box.
void ShowSystemError(const QString &text);
bool AskYesNo(const QString &title, const QString &okCaption = {}, int okImage = -1);
bool AskYesNoRed(const QString &title, const QString &okCaption = {}, int okImage = -1);
// 1 for OK, 0 for "否", -1 for Esc or the close box.
int AskYesNoCancel(const QString &title, const QString &okCaption = {}, int okImage = -1);
void ShowCountdownMessage(const QString &title, const QString &detail, int seconds, const TStringList *detailRows);
// 1 second in developer mode, else 3.
int GetAutoCloseSeconds();
bool InDevelopmentMode();
void SetInDevelopmentMode(bool on);
void ShowAutoCloseMessage(const QString &title, const QString &detail = {});
void ShowAutoCloseMessage1s(const QString &title, const QString &detail = {});

// Makes the top-level guard (platform/widgets/application.h) show what it catches in an
// error box: the error's message as the title, its technical detail as the detail.
void InstallMessageDialogErrorReporter();

// ---- windows of the shell ---------------------------------------------------------
struct TFloatMessageRequest {
    QString text;
    QPoint startPoint;
    bool centred = true;
    int fontSize = 32;
    bool showBorder = false;
    bool alphaBlend = false;
    QString keyword;
    TNotifyEvent onClick;
    bool moveToPoint = false;
    QRect destination;
    int keepShowingSeconds = 0;
    bool blackBackground = false;
    // The control the message speaks of: the message goes when that control is hidden
    // (its screen left for another tab, or closed) and never rises above its screen.
    QWidget *anchor = nullptr;
};

struct TPopupButtonListRequest {
    QWidget *sender = nullptr;
    // Buttons to copy (objects) or plain texts, as a string list with objects.
    const TStringList *buttons = nullptr;
    int buttonWidth = 0;
    bool useText = false;
    bool autoClose = false;
    TNotifyEvent onClick;
    bool alignCenter = true;
};

class TMessageWindows {
public:
    virtual ~TMessageWindows() = default;
    virtual void showFloatMessage(const TFloatMessageRequest &request) = 0;
    // Shows the shared tree view modally; true when the user chose a node.
    virtual bool showTreeViewDialog(const QString &caption, bool canSelect) = 0;
    virtual void showPopupButtonList(const TPopupButtonListRequest &request) = 0;
};
void SetMessageWindows(std::unique_ptr<TMessageWindows> windows);
TMessageWindows *MessageWindows();

void ShowFloatMessageEx(const TFloatMessageRequest &request);
void ShowFloatMessage(const QString &text);
void ShowFloatMessageAtGridCell(TDBGridEh *grid, const QString &text, int x, int y);
void ShowFloatMessageAtControl(QWidget *control, const QString &text, int x, int y);
bool ShowTreeViewDialogEx(const QString &caption, bool canSelect);
bool ShowTreeViewDialog(const QString &caption);
void ShowPopupButtonListEx(const TPopupButtonListRequest &request);
void ShowPopupButtonList(const TStringList *buttons);
void ShowPopupButtonListAt(QWidget *control, const TStringList *texts, const TNotifyEvent &onClick);
