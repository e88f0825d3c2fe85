#include "shell/popups/popupwindows.h"

#include "platform/stringlist.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/popups/floatmessageform.h"
#include "shell/popups/popupbuttonlist.h"
#include "shell/popups/treeviewform.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTextEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextDocument>

#include <algorithm>

static void setTextAlignment(QPlainTextEdit *memo, Qt::Alignment alignment)
{
    QTextOption option = memo->document()->defaultTextOption();
    option.setAlignment(alignment);
    memo->document()->setDefaultTextOption(option);
}

// Centre of the main window, or of the screen while there is none.
static QPoint mainFormCentre()
{
    if (QWidget *main = FindMainForm(); main && main->isVisible())
        return main->frameGeometry().center();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().center();
    return {};
}

// A message about a control is placed above it where the caller asks, as long as it stays
// on the screen that holds the control (above that screen lie the main window's tabs with
// their close buttons) and lies over no other message about a control (the balloons of
// fields one above the other would cover each other). A message asked above the screen's top
// (about a control of its first row, which keeps a strip above its buttons for messages)
// stands in that strip instead, just above the control and ending at its left edge: it leads
// to the control's own balloon, which starts right of that edge. Where it cannot stand there
// either, it goes below the control at the same distance, so that it covers neither the
// control it speaks of nor the toolbar above it, and messages stacked above one control stay
// stacked (in mirrored order) below.
static const TModuleForm *ScreenOf(QWidget *anchor)
{
    for (QWidget *w = anchor; w; w = w->parentWidget())
        if (auto *screen = qobject_cast<TModuleForm *>(w))
            return screen;
    return nullptr;
}

static bool OverOtherMessage(const TfrmFloatMessage *form, const QRect &place)
{
    for (const TfrmFloatMessage *other : FloatMessageFormPool())
        if (other != form && other->isVisible() && other->Anchor() && other->frameGeometry().intersects(place))
            return true;
    return false;
}

// Where the user types or clicks on a screen: its shown inputs that take typing and its
// buttons, in global coordinates; the control a message speaks of (and what holds it or
// lies in it) aside.
static QList<QRect> TypingPlaces(const TModuleForm &screen, const QWidget *anchor)
{
    QList<QRect> places;
    for (const QWidget *w : screen.findChildren<QWidget *>()) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
            continue;
        const auto *line = qobject_cast<const QLineEdit *>(w);
        const auto *plain = qobject_cast<const QPlainTextEdit *>(w);
        const auto *rich = qobject_cast<const QTextEdit *>(w);
        const bool typing = (line && !line->isReadOnly()) || (plain && !plain->isReadOnly()) ||
                            (rich && !rich->isReadOnly()) || qobject_cast<const QComboBox *>(w) ||
                            qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractButton *>(w);
        if (!typing || !w->isEnabled() || w == anchor || anchor->isAncestorOf(w) || w->isAncestorOf(anchor))
            continue;
        places << QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    return places;
}

static QPoint preferredStart(const TfrmFloatMessage *form, QWidget *anchor, QPoint start)
{
    const TModuleForm *screen = ScreenOf(anchor);
    if (!screen)
        return start;
    const int top = screen->mapToGlobal(QPoint(0, 0)).y();
    const auto overOtherMessage = [form](QPoint at) { return OverOtherMessage(form, QRect(at, form->size())); };
    if (start.y() >= top && !overOtherMessage(start))
        return start;
    const QPoint anchorTopLeft = anchor->mapToGlobal(QPoint(0, 0));
    const int anchorTop = anchorTopLeft.y();
    if (start.y() < top) {
        const QPoint leading(anchorTopLeft.x() - form->width(), std::max(top, anchorTop - form->height()));
        if (leading.x() >= screen->mapToGlobal(QPoint(0, 0)).x() && leading.y() + form->height() <= anchorTop &&
            !overOtherMessage(leading))
            return leading;
    }
    const int aboveBy = anchorTop - start.y(); // the caller's distance above the control
    const QPoint below(start.x(), std::max(top, anchorTop + anchor->height() + aboveBy - form->height()));
    return start.y() < top || !overOtherMessage(below) ? below : start;
}

// A message about a control goes where the rules above put it unless it would lie over an
// input of the screen the user may type into next (the inputs above a field of the order's
// header, say) or a button: then it takes the free place nearest to that one, inside the
// screen, over no input, button or other message. Where none is free it stays where it was put.
static QPoint anchoredStart(const TfrmFloatMessage *form, QWidget *anchor, QPoint start)
{
    const QPoint preferred = preferredStart(form, anchor, start);
    const TModuleForm *screen = ScreenOf(anchor);
    if (!screen)
        return preferred;
    const QList<QRect> inputs = TypingPlaces(*screen, anchor);
    const auto free = [&](QPoint at) {
        const QRect place(at, form->size());
        return std::none_of(inputs.begin(), inputs.end(), [&](const QRect &r) { return r.intersects(place); }) &&
               !OverOtherMessage(form, place);
    };
    if (free(preferred))
        return preferred;
    const QRect bounds(screen->mapToGlobal(QPoint(0, 0)), screen->size());
    if (bounds.width() < form->width() || bounds.height() < form->height())
        return preferred;
    // Rings of places around the preferred one, nearest first, every 4 px: the search ends at
    // the first ring no nearer than the best free place found, or past the screen's edges.
    constexpr int Step = 4;
    const auto inside = [&](QPoint at) { return bounds.contains(QRect(at, form->size())); };
    QPoint best = preferred;
    qint64 bestDistance = -1;
    const int rings = (bounds.width() + bounds.height()) / Step + 1;
    for (int ring = 1; ring <= rings; ++ring) {
        const qint64 nearest = qint64(ring) * Step;
        if (bestDistance >= 0 && nearest * nearest >= bestDistance)
            break;
        for (int dy = -ring; dy <= ring; ++dy)
            for (int dx = -ring; dx <= ring; dx += (dy == -ring || dy == ring) ? 1 : 2 * ring) {
                const QPoint at(preferred.x() + dx * Step, preferred.y() + dy * Step);
                const qint64 distance = qint64(dx * Step) * (dx * Step) + qint64(dy * Step) * (dy * Step);
                if ((bestDistance < 0 || distance < bestDistance) && inside(at) && free(at)) {
                    best = at;
                    bestDistance = distance;
                }
            }
    }
    return best;
}

void TPopupWindows::showFloatMessage(const TFloatMessageRequest &request)
{
    TfrmFloatMessage *form = GetFreeFloatMessageForm();
    setTextAlignment(form->TextControl, request.centred ? Qt::AlignHCenter : Qt::AlignLeft);
    SetHelpKeyword(form->TextControl, request.keyword);
    SetOnClick(form->TextControl, request.onClick);
    form->MessageText = request.text;
    form->TextFontSize = request.fontSize;
    form->ShowBorder = request.showBorder;
    form->AlphaBlendEnabled = request.alphaBlend;
    form->MoveToPoint = request.moveToPoint;
    form->FromPoint = request.startPoint;
    form->DestinationRect = request.destination;
    form->KeepShowingForSeconds = request.keepShowingSeconds;
    form->UseBlackBackground = request.blackBackground;
    form->SetAnchor(request.anchor);
    form->FormShow();
    if (request.centred && !request.moveToPoint)
        form->move(mainFormCentre() - QPoint(form->width() / 2, form->height() / 2));
    form->show();
    if (!request.centred)
        form->move(anchoredStart(form, request.anchor, request.startPoint));
}

bool TPopupWindows::showTreeViewDialog(const QString &caption, bool canSelect)
{
    TfrmTreeView *form = TreeViewForm();
    if (!caption.isEmpty())
        form->setWindowTitle(caption);
    form->hide();
    form->CanSelect = canSelect;
    form->exec();
    return form->IsSelected;
}

void TPopupWindows::showPopupButtonList(const TPopupButtonListRequest &request)
{
    if (!request.buttons || request.buttons->Count() == 0)
        return;
    TfrmPopupButtonList *form = PopupButtonListForm();
    form->SenderControl = request.sender;
    form->ButtonList = request.buttons;
    form->ButtonWidth = request.buttonWidth;
    form->UseText = request.useText;
    form->AutoClose = request.autoClose;
    form->ProcedureOnClick = request.onClick;
    form->AlignCenter = request.alignCenter;
    form->FormShow();
    form->show();
    form->activateWindow();
}

void InstallPopupWindows()
{
    TreeViewForm();
    SetMessageWindows(std::make_unique<TPopupWindows>());
}

void UninstallPopupWindows()
{
    if (dynamic_cast<TPopupWindows *>(MessageWindows()))
        SetMessageWindows(nullptr);
    FreePopupButtonListForm();
    FreeTreeViewForm();
    FreeFloatMessageForms();
}
