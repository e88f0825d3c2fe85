/*
 * Builds a modal chooser with one large image button per item, laid out in columns that fit the
 * screen. ShowSelectItemForm stores the title and items on the shared form and runs exec, whose
 * showEvent calls FormShow. FormShow grows ButtonArray as needed, hides any surplus buttons, reads
 * each "image=caption" line and sizes and centres the dialog. A click, or a Ctrl release caught by
 * eventFilter, reaches ButtonItemClick, which records the button's tag as SelectedIndex and
 * accepts. IsSelected is reset on each show and stops a second choice from the same show.
 */
#include "shell/smalldialogs/selectitemform.h"

#include "foundation/numberfunctions.h"
#include "foundation/widgets/controlfactory.h"
#include "platform/widgets/button.h"
#include "platform/widgets/fixeddialog.h"
#include "platform/widgets/sharedform.h"
#include "shell/mainwindow/generalformobject.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <algorithm>

int SelectItemButtonHeight(int itemCount)
{
    // The max(1, …) keeps an empty list from dividing by zero. Examples: 1 or 0 items give 160,
    // clamped to 80; 3 items give 53; 5 items give 32, raised to 36.
    return std::clamp(160 / std::max(1, itemCount), 36, 80);
}

int SelectItemMargin(int buttonHeight)
{
    // Integer division happens before the multiply, so the margin moves in steps: h 36 gives 0, h
    // 53 gives 8, h 80 gives 16.
    return buttonHeight / 37 * 8;
}

TfrmSelectItem::TfrmSelectItem(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectItem"));
    setWindowTitle(QStringLiteral("选择"));
    SetFixedDialogFlags(this); // sized to its items on every show
    InitGeneralForm(this);
}

void TfrmSelectItem::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmSelectItem::FormShow()
{
    // Cleared here so a choice from the previous use neither blocks ButtonItemClick nor shows up
    // as this show's answer.
    IsSelected = false;
    setWindowTitle(FormTitle);
    const int count = int(ItemList.size());
    // Buttons are only ever added, never deleted. Each button's tag is its position in
    // ButtonArray, which is also the item's position in ItemList, so ButtonItemClick can report
    // the tag as SelectedIndex.
    while (ButtonArray.size() < count) {
        TButton *b = CreateButton(this, this, 0, 0, 80, 80, QString(), QString(),
                                  [this](QObject *sender) { ButtonItemClick(sender); }, -1, true);
        b->setObjectName(QStringLiteral("ButtonItem%1").arg(ButtonArray.size()));
        SetTag(b, ButtonArray.size());
        // Focus sits on the buttons, so their key events must pass through this dialog's
        // eventFilter.
        b->installEventFilter(this);
        ButtonArray << b;
    }
    // Buttons left over from a longer earlier list stay alive but hidden.
    for (int i = count; i < ButtonArray.size(); ++i)
        ButtonArray[i]->hide();

    const int h = SelectItemButtonHeight(count);
    const int m = SelectItemMargin(h);
    // This 1024×768 area is used only when there is no primary screen.
    QRect area(0, 0, 1024, 768);
    int screenWidth = area.width();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
        screenWidth = screen->geometry().width();
    }
    // A column may grow to the available height less 96 before the next column starts.
    const int limit = area.height() - 96;
    int left = m + 16, top = m + 16, lowest = 0;
    for (int i = 0; i < count; ++i) {
        TButton *b = ButtonArray[i];
        const QString line = ItemList[i];
        // For example, "3=Cash" gives image 3 and caption "Cash". A line without "=" is taken
        // whole as the image with an empty caption. A name that is no number gives image -1.
        const int eq = int(line.indexOf(u'='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString caption = eq < 0 ? QString() : line.mid(eq + 1);
        // Each button is four heights wide, and its font grows with the height: h 80 gives size
        // 21.
        b->setGeometry(left, top, 4 * h, h);
        SetFontSize(b, h / 4 + 1);
        SetButtonImages(b, TextToInt32(name).value_or(-1));
        b->setText(caption);
        b->show();
        lowest = std::max(lowest, top + h);
        top += h + m;
        // The bottom of the button just placed is top - m. The wrap happens only when more items
        // follow, so left still marks the last column when the width is computed below.
        if (top - m > limit && i + 1 < count) {
            left += 4 * h + m;
            top = m + 16;
        }
    }
    if (count > 0)
        ButtonArray[count > 1 ? 1 : 0]->setFocus();
    // Example with 3 items: h 53, m 8, and the tops are 24, 85 and 146. So lowest is 199, the
    // width is 24+212+8+16 = 260 and the height is 8+199+16 = 223.
    const int width = left + 4 * h + m + 16;
    const int height = m + lowest + 16;
    setFixedSize(width, height);
    move((screenWidth - width) / 2, (area.height() - height) / 2);
}

void TfrmSelectItem::ButtonItemClick(QObject *sender)
{
    // Every later click or Ctrl release in the same show is ignored.
    if (IsSelected || !sender)
        return;
    IsSelected = true;
    SelectedIndex = int(Tag(sender));
    accept();
}

void TfrmSelectItem::focusButton(int step)
{
    // Only buttons that carry a current item can take part in cycling.
    const int count = std::min(int(ItemList.size()), int(ButtonArray.size()));
    if (count == 0)
        return;
    // If focus is outside the shown buttons it goes to the first one. Otherwise it wraps around:
    // step -1 from index 0 with 3 items gives (0-1+3)%3 = 2.
    int current = int(ButtonArray.indexOf(qobject_cast<TButton *>(focusWidget())));
    if (current < 0 || current >= count)
        current = 0;
    else
        current = (current + step + count) % count;
    ButtonArray[current]->setFocus();
}

bool TfrmSelectItem::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Shift+Tab can arrive as Backtab or as Tab with Shift. This test must come before the
        // plain-Tab test, or Shift+Tab would move forward.
        if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier))) {
            focusButton(-1);
            return true;
        }
        if (key->key() == Qt::Key_Tab) {
            focusButton(1);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeated releases are skipped. The Ctrl release is consumed even when no visible
        // item button has focus.
        if (key->key() == Qt::Key_Control && !key->isAutoRepeat()) {
            if (auto *b = qobject_cast<TButton *>(focusWidget()); b && ButtonArray.contains(b) && b->isVisible())
                ButtonItemClick(b);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

static TSharedForm<TfrmSelectItem> selectItemForm;

TfrmSelectItem *SelectItemForm()
{
    return selectItemForm.Get();
}

void FreeSelectItemForm()
{
    selectItemForm.Free();
}

bool ShowSelectItemForm(const QString &title, const QStringList &items, bool dialogBorder, int &selectedIndex)
{
    TfrmSelectItem *form = SelectItemForm();
    form->FormTitle = title;
    form->ItemList = items;
    form->DialogBorder = dialogBorder;
    // The flags are reapplied on every call because the border choice can change from one call to
    // the next.
    SetFixedDialogFlags(form, dialogBorder);
    form->exec();
    // SelectedIndex is never reset, so it still holds an earlier choice when nothing was picked.
    // selectedIndex only means something when true is returned.
    selectedIndex = form->SelectedIndex;
    return form->IsSelected;
}
