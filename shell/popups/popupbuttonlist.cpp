/*
 * Shows a popup list built from a caller's list of entries, either as copies of the caller's
 * buttons or, in text mode, as numbered white labels on black. FormShow makes cells on demand and
 * keeps them for later showings. It hides every cell, fills and shows those that ShownPopupCells
 * maps the entries to, sizes the window, and places it beside the sender control or under the
 * cursor. A click hides the list first, then runs the copied button's handler with the original
 * button as sender, or in text mode ProcedureOnClick with the label. Losing activation also hides
 * the list, and AutoClose hides it after three seconds unless a newer showing has begun.
 */
#include "shell/popups/popupbuttonlist.h"

#include "foundation/widgets/controlfactory.h"
#include "platform/stringlist.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "platform/widgets/sharedform.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/popups/popupdelay.h"
#include "shell/popups/popupgeometry.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace {
constexpr int AutoCloseMs = 3000;
constexpr double TextModeAlpha = 192.0 / 255.0;

// The button an entry copies, whichever button type the caller stored.
QAbstractButton *entryButton(const TStringList &list, int i)
{
    // Tried from the most specific type down. The answer is null when the entry's object is none
    // of these, and the caller then falls back to the entry's string.
    if (TButton *b = list.ObjectAs<TButton>(i))
        return b;
    if (QPushButton *b = list.ObjectAs<QPushButton>(i))
        return b;
    return list.ObjectAs<QAbstractButton>(i);
}

// "保存 (F5)" -> "保存"; the copy gets its own key in parentheses.
QString captionStem(const QString &caption)
{
    // Cuts at the first " (", so "Print (Ctrl+P)" becomes "Print"; a caption without one is kept
    // whole.
    const int open = caption.indexOf(QStringLiteral(" ("));
    return open < 0 ? caption : caption.left(open);
}

QScreen *screenAtOrPrimary(QPoint p)
{
    // May still be null without any screen; place then leaves the screen rectangles at their
    // defaults.
    if (QScreen *s = QGuiApplication::screenAt(p))
        return s;
    return QGuiApplication::primaryScreen();
}
} // namespace

TfrmPopupButtonList::TfrmPopupButtonList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPopupButtonList"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    InitTransparentForm(this);
    // The cells are opaque: the list is not see-through (text mode only blends, below).
    setAttribute(Qt::WA_TranslucentBackground, false);
}

void TfrmPopupButtonList::makeCells(int count)
{
    const auto onClick = [this](QObject *cell) { ItemClick(cell); };
    // Cells only grow. With 3 buttons made earlier and count 5, only PopupButton3 and PopupButton4
    // are added.
    if (UseText) {
        for (int i = int(LabelArray.size()); i < count; ++i) {
            const QRect r = PopupCellRect(i, true);
            TLabel *l =
                CreateLabel(this, this, r.x(), r.y(), r.width(), r.height(), QString(), QString(), Qt::AlignLeft,
                            onClick, true);
            l->setObjectName(QStringLiteral("PopupLabel%1").arg(i));
            l->setFontColor(Qt::white);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            LabelArray.push_back(l);
        }
    } else {
        for (int i = int(ButtonArray.size()); i < count; ++i) {
            const QRect r = PopupCellRect(i, false);
            TButton *b =
                CreateButton(this, this, r.x(), r.y(), r.width(), r.height(), QString(), QString(), onClick, -1, false);
            b->setObjectName(QStringLiteral("PopupButton%1").arg(i));
            ButtonArray.push_back(b);
        }
    }
}

void TfrmPopupButtonList::fillTextCell(TLabel *cell, int entry)
{
    // Entry 0 "save=Save all" shows "1 Save all" with hint "Save all" and help keyword "save".
    // Entry 1 "Close" shows "2 Close" with "Close" as both.
    const QString item = ButtonList->Strings(entry);
    // A plain text (no "name=") is its own name.
    const bool named = item.contains(ButtonList->NameValueSeparator());
    const QString text = named ? ButtonList->ValueFromIndex(entry) : item;
    const QString name = named ? ButtonList->Names(entry) : item;
    cell->setText(QString::number(entry + 1) + QLatin1Char(' ') + text);
    SetHint(cell, text);
    SetHelpKeyword(cell, name);
}

void TfrmPopupButtonList::fillButtonCell(TButton *cell, int entry)
{
    QAbstractButton *source = entryButton(*ButtonList, entry);
    const QString stem = captionStem(source ? source->text() : ButtonList->Strings(entry));
    // The letters A..Z let the key handler press a cell; further cells go without one.
    cell->setText(entry < 26 ? stem + QStringLiteral(" (") + QChar(u'A' + entry) + QLatin1Char(')') : stem);
    SetHint(cell, source ? Hint(source) : QString());
    auto *sourceButton = qobject_cast<TButton *>(source);
    // Cells are reused, so a source that is not a TButton resets to -1 any images left from an
    // earlier showing.
    cell->setImageIndex(sourceButton ? sourceButton->imageIndex() : -1);
    cell->setHotImageIndex(sourceButton ? sourceButton->hotImageIndex() : -1);
    cell->setDisabledImageIndex(sourceButton ? sourceButton->disabledImageIndex() : -1);
    TNotifyEvent handler = source ? OnClick(source) : TNotifyEvent();
    if (!handler && source) {
        // A button wired through its clicked signal rather than a click handler.
        QPointer<QAbstractButton> target(source);
        handler = [target](QObject *) {
            if (target)
                target->click();
        };
    }
    // Both arrays are indexed by entry, not by cell, and FormShow sized them to the entry count
    // before filling.
    ButtonOnClickEventArray[size_t(entry)] = std::move(handler);
    m_copiedButtons[size_t(entry)] = source;
    SetHelpContextObject<QObject>(cell, source);
    // The tag lets ItemClick map a pressed cell back to its entry.
    SetTag(cell, entry);
}

void TfrmPopupButtonList::FormShow()
{
    // Opacity and colour are set even for an empty list, before the early return.
    setWindowOpacity(UseText ? TextModeAlpha : 1.0);
    QPalette p = palette();
    p.setColor(QPalette::Window, UseText ? Qt::black : Qt::white);
    setPalette(p);
    // Without entries the list is neither resized, placed nor given a delayed hide.
    if (!ButtonList || ButtonList->Count() == 0)
        return;

    const int n = ButtonList->Count();
    makeCells(n);
    // Everything is hidden first, so cells left over from a longer earlier list stay out of sight.
    for (QWidget *w : ButtonArray)
        w->hide();
    for (QWidget *w : LabelArray)
        w->hide();
    const int made = UseText ? int(LabelArray.size()) : int(ButtonArray.size());
    const std::vector<int> shown = ShownPopupCells(n, made);
    // Reset to n empty slots, so no handler or button of an earlier showing survives.
    ButtonOnClickEventArray.assign(size_t(n), TNotifyEvent());
    m_copiedButtons.assign(size_t(n), nullptr);
    for (int entry = 0; entry < n; ++entry) {
        const int cell = shown[size_t(entry)];
        if (UseText) {
            fillTextCell(LabelArray[size_t(cell)], entry);
            LabelArray[size_t(cell)]->show();
        } else {
            fillButtonCell(ButtonArray[size_t(cell)], entry);
            ButtonArray[size_t(cell)]->show();
        }
    }
    resize(PopupClientSize(shown, UseText));
    place();

    // A delayed hide compares numbers. The timer of showing 4 firing during showing 5 does
    // nothing.
    ++m_showing;
    if (AutoClose) {
        const quint64 showing = m_showing;
        RunPopupDelayed(this, AutoCloseMs, [this, showing](QObject *) {
            if (m_showing == showing)
                FormHideSelf();
        });
    }
}

void TfrmPopupButtonList::place()
{
    const int n = ButtonList->Count();
    TPopupPlacementInput in;
    in.windowSize = size();
    in.cursor = QCursor::pos();
    // Without a control to stand beside, the list goes under the cursor.
    in.alignCenter = AlignCenter || !SenderControl;
    const std::vector<int> shown = ShownPopupCells(n, UseText ? int(LabelArray.size()) : int(ButtonArray.size()));
    // The reference entry is clamped to the last one, then mapped through shown to the rectangle
    // of its cell.
    in.referenceCell = PopupCellRect(shown[size_t(std::min(PopupReferenceCell(n), n - 1))], UseText);
    QPoint anchor = in.cursor;
    if (!in.alignCenter) {
        // The control's rectangle in global coordinates; its centre picks the screen instead of
        // the cursor.
        in.control = QRect(SenderControl->mapToGlobal(QPoint(0, 0)), SenderControl->size());
        anchor = in.control.center();
    }
    if (QScreen *screen = screenAtOrPrimary(anchor)) {
        in.screen = screen->geometry();
        in.workArea = screen->availableGeometry();
    }
    move(PopupListPosition(in));
}

std::vector<QWidget *> TfrmPopupButtonList::shownCells() const
{
    std::vector<QWidget *> cells;
    if (!ButtonList)
        return cells;
    const int made = UseText ? int(LabelArray.size()) : int(ButtonArray.size());
    // Counts only entries that have a cell, so a list grown since the last showing never indexes
    // past the made cells.
    for (int i : ShownPopupCells(std::min(ButtonList->Count(), made), made))
        cells.push_back(UseText ? static_cast<QWidget *>(LabelArray[size_t(i)])
                                : static_cast<QWidget *>(ButtonArray[size_t(i)]));
    return cells;
}

void TfrmPopupButtonList::FormHideSelf()
{
    hide();
}

void TfrmPopupButtonList::ItemClick(QObject *cell)
{
    // Hidden before the handler runs, so a handler that shows the list again is not undone
    // afterwards.
    FormHideSelf();
    if (UseText) {
        // Copied first: the handler may show the list again.
        if (const TNotifyEvent handler = ProcedureOnClick)
            handler(cell);
        return;
    }
    const qint64 entry = Tag(cell);
    // A tag outside the current arrays, as after a shorter list was shown, is ignored.
    if (entry < 0 || entry >= qint64(ButtonOnClickEventArray.size()))
        return;
    const TNotifyEvent handler = ButtonOnClickEventArray[size_t(entry)];
    QObject *source = m_copiedButtons[size_t(entry)];
    // The handler gets the caller's original button as sender, not the cell. Nothing runs unless
    // both a handler and a button are present.
    if (handler && source)
        handler(source);
}

void TfrmPopupButtonList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Clicking elsewhere takes the list away, as when a cell is clicked.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        FormHideSelf();
}

// One holder serves the three functions below, so every caller works with the same list window.
static TSharedForm<TfrmPopupButtonList> popupForm;

TfrmPopupButtonList *PopupButtonListForm()
{
    return popupForm.Get();
}

TfrmPopupButtonList *ExistingPopupButtonListForm()
{
    return popupForm.Existing();
}

void FreePopupButtonListForm()
{
    popupForm.Free();
}
