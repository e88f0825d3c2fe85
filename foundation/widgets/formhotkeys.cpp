#include "foundation/widgets/formhotkeys.h"

#include "foundation/widgets/controlhelpers.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/application.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTextEdit>

QString GetKeyName(int key, Qt::KeyboardModifiers modifiers)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9) // the keypad digits arrive as these too
        return QString(QChar(key));
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(key));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("Enter");
    case Qt::Key_Space: return QStringLiteral("Space");
    case Qt::Key_End: return QStringLiteral("End");
    case Qt::Key_Left: return QStringLiteral("←");
    case Qt::Key_Up: return QStringLiteral("↑");
    case Qt::Key_Right: return QStringLiteral("→");
    case Qt::Key_Down: return QStringLiteral("↓");
    case Qt::Key_Delete: return QStringLiteral("Del");
    default: break;
    }
    Q_UNUSED(modifiers);
    return {};
}

QString GetShortcutText(int key, Qt::KeyboardModifiers modifiers)
{
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("Ctrl");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("Shift");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("Alt");
    const QString name = GetKeyName(key, modifiers);
    if (!name.isEmpty())
        parts << name;
    return parts.join(QLatin1Char('+'));
}

void CloseForm(QWidget *form)
{
    if (!form)
        return;
    if (auto *d = qobject_cast<QDialog *>(form))
        d->reject();
    else
        form->close();
}

namespace {

bool endsWithPattern(const QString &text, const QString &pattern)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    return !t.isEmpty() && t.endsWith(pattern, Qt::CaseSensitive);
}

// A data-aware button edit is read-only as text at all times (its value changes only
// through its button); a read-only link disables it instead.
bool isButtonEditReadOnly(const TButtonEdit *edit)
{
    if (auto *db = qobject_cast<const TDBButtonEdit *>(edit))
        return !db->isEnabled() || db->dataLink()->isReadOnly();
    return edit->isReadOnly();
}

bool isColumnEditable(const TDBGridEh *grid, int column)
{
    if (grid->isReadOnly() || grid->columns()[column].readOnly)
        return false;
    const TClientDataSet *ds = grid->dataSet();
    const TField *field = ds ? ds->FindField(grid->columns()[column].fieldName) : nullptr;
    return !field || !field->ReadOnly();
}


// The grid whose cell editor holds the focus (or a control inside it), with that cell;
// null when the focus is in no open cell editor.
QAbstractItemView *focusedCellEditor(QModelIndex &index, QWidget *&editor)
{
    QWidget *focus = QApplication::focusWidget();
    for (QWidget *w = focus ? focus->parentWidget() : nullptr; w; w = w->parentWidget()) {
        auto *view = qobject_cast<QAbstractItemView *>(w);
        if (!view)
            continue;
        index = view->currentIndex();
        editor = index.isValid() ? view->indexWidget(index) : nullptr;
        return editor && (editor == focus || editor->isAncestorOf(focus)) ? view : nullptr;
    }
    return nullptr;
}

// A key that presses a button reaches the button before the cell editor with the focus
// sees it: the value being typed is handed to its cell first, as a click (which takes the
// focus from the editor) would, so that "OK (Enter)" never drops the last number typed.
void commitFocusedCellEditor()
{
    QModelIndex index;
    QWidget *editor = nullptr;
    if (QAbstractItemView *view = focusedCellEditor(index, editor)) {
        if (QAbstractItemDelegate *delegate = view->itemDelegateForIndex(index)) {
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

// True while the focused control is the open editor of a grid cell (or inside one).
bool focusIsInCellEditor()
{
    QModelIndex index;
    QWidget *editor = nullptr;
    return focusedCellEditor(index, editor) != nullptr;
}

// True while the focus is in a grid marked EnterMovesToNextCellProperty, or in one of its
// cell editors.
bool focusInEnterMovingGrid()
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (qobject_cast<QAbstractItemView *>(w) && w->property(EnterMovesToNextCellProperty).toBool())
            return true;
    return false;
}

// Shown on its screen: neither the control nor a parent up to its window is hidden (the
// window itself may not be on the screen yet). Enabled or not.
bool isShownOnForm(const QWidget *control)
{
    for (const QWidget *w = control; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->isHidden())
            return false;
    return control != nullptr;
}

// What a key does to a control that takes typing. Enter is no typing: it confirms (the
// "确定 (Enter)" of a dialog), also from a text box of several lines.
enum class TKeyKind {
    Character, // a letter, a digit, a blank or any other character
    Editing,   // deletes or moves the caret: Delete, Backspace, Home, End, the arrows, pages
    Other,     // Enter, function keys, Escape, Tab and the like
};

TKeyKind keyKind(int key)
{
    // Qt gives a character key its character's code; every other key lies above them.
    if (key >= Qt::Key_Space && key < Qt::Key_Escape)
        return TKeyKind::Character;
    switch (key) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return TKeyKind::Editing;
    default: return TKeyKind::Other;
    }
}

// True when a key typed into the editable grid would open the editor of its current cell.
bool gridStartsEditing(const TDBGridEh *grid)
{
    if (grid->isReadOnly() || !(grid->editTriggers() & QAbstractItemView::AnyKeyPressed))
        return false;
    const QModelIndex current = grid->currentIndex();
    const int column = current.isValid() ? grid->gridColumnOfField(current.column()) : -1;
    return column >= 0 && isColumnEditable(grid, column);
}

} // namespace

bool KeyTypesIntoFocusedInput(QWidget *form, int key, Qt::KeyboardModifiers modifiers)
{
    // A key held with Ctrl, Alt or the Windows key types nothing: it is a command.
    if (!form || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != form->window())
        return false;
    const TKeyKind kind = keyKind(key);
    if (kind == TKeyKind::Other)
        return false;
    if (focusIsInCellEditor())
        return true;
    if (auto *edit = qobject_cast<QLineEdit *>(focus))
        return !edit->isReadOnly();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(focus))
        return !spin->isReadOnly();
    if (qobject_cast<QComboBox *>(focus))
        return true;
    if (auto *memo = qobject_cast<QPlainTextEdit *>(focus))
        return !memo->isReadOnly();
    if (auto *memo = qobject_cast<QTextEdit *>(focus))
        return !memo->isReadOnly();
    // A character typed into an editable grid opens its cell's editor with the character.
    if (auto *grid = qobject_cast<TDBGridEh *>(focus))
        return kind == TKeyKind::Character && gridStartsEditing(grid);
    return false;
}

namespace {

// What one control does with the key; true when the key was used.
bool fireControl(QObject *c, const QString &pattern)
{
    if (auto *g = qobject_cast<TDBGridEh *>(c)) {
        if (!IsControlShown(g))
            return false;
        const int column = FocusGridColumnByCaptionEnd(g, pattern);
        if (column < 0 || !isColumnEditable(g, column))
            return false;
        if (g->columns()[column].editButton) {
            QPointer<TDBGridEh> grid(g);
            // Copied: the handler may set the columns up anew.
            const TGridEditButtonHandler handler = g->columns()[column].onEditButton;
            if (handler)
                handler(g, column);
            if (grid)
                emit grid->editButtonClicked(column);
        }
        return true;
    }
    if (auto *e = qobject_cast<TButtonEdit *>(c)) {
        // A read-only one still takes its key (doing nothing); a hidden one never does.
        if (!endsWithPattern(e->placeholderText(), pattern) || !isShownOnForm(e))
            return false;
        if (!isButtonEditReadOnly(e) && IsControlShown(e)) {
            e->setFocus();
            e->clickButton();
        }
        return true;
    }
    if (auto *e = qobject_cast<QLineEdit *>(c)) {
        if (!endsWithPattern(e->placeholderText(), pattern) || !IsControlShown(e))
            return false;
        e->setFocus();
        return true;
    }
    if (auto *r = qobject_cast<QRadioButton *>(c)) {
        if (!endsWithPattern(r->text(), pattern) || !isShownOnForm(r))
            return false;
        if (r->isEnabled())
            r->setChecked(true);
        return true;
    }
    if (auto *b = qobject_cast<QAbstractButton *>(c); b && !qobject_cast<QCheckBox *>(c)) {
        if ((endsWithPattern(b->text(), pattern) || endsWithPattern(Hint(b), pattern)) && IsControlShown(b)) {
            commitFocusedCellEditor();
            b->click();
            return true;
        }
        return false;
    }
    if (auto *l = qobject_cast<TLabel *>(c)) {
        // A label only shows a caption unless it has a click handler: without one it has
        // nothing to do with the key and leaves it to the controls after it (an amount shown
        // as "金额 (0)" is no key "0").
        if ((endsWithPattern(l->text(), pattern) || endsWithPattern(Hint(l), pattern)) && IsControlShown(l) &&
            OnClick(l)) {
            commitFocusedCellEditor();
            CallOnClick(l);
            return true;
        }
    }
    return false;
}

} // namespace

bool HandleFormHotKeyBasic(QWidget *form, int key, Qt::KeyboardModifiers modifiers)
{
    if (!form)
        return false;
    if (key == Qt::Key_Escape) {
        // With a cell being edited, Escape belongs to that cell: its editor drops what was
        // typed and the screen stays, so a key meant for one cell never closes the screen.
        if (focusIsInCellEditor())
            return false;
        CloseForm(form);
        return true;
    }
    // A key typed into an input is the input's: a caption that ends in "(0)" or "(A)" never
    // takes a digit or a letter from the number or the text being typed.
    if (KeyTypesIntoFocusedInput(form, key, modifiers))
        return false;
    // A grid whose Enter moves on to its next cell (the goods' SKU matrix) keeps Enter, in
    // its cells and in their editors: the screen's "(Enter)" button waits for the user.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier && focusInEnterMovingGrid())
        return false;
    const QString text = GetShortcutText(key, modifiers);
    if (text.isEmpty())
        return false;
    const QString pattern = QLatin1Char('(') + text + QLatin1Char(')');
    // A control may be freed by what an earlier one did (a grid set up anew): each is
    // looked at only while it is alive.
    QList<QPointer<QObject>> components;
    for (QObject *c : OwnedComponents(form))
        components << c;
    try {
        for (const QPointer<QObject> &c : components) {
            auto *w = qobject_cast<QWidget *>(c.data());
            if (!w || w->isHidden())
                continue;
            if (fireControl(w, pattern))
                return true;
        }
    } catch (...) {
        // A key is a convenience: whatever went wrong while looking for its control, the
        // key simply counts as not used.
    }
    return false;
}

QString ShortcutKeyOfText(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    if (!t.endsWith(QLatin1Char(')')))
        return {};
    const int open = t.lastIndexOf(QLatin1Char('('));
    return open < 0 ? QString() : t.mid(open + 1, t.size() - open - 2);
}

QList<TFormShortcut> FormShortcuts(QWidget *form)
{
    QList<TFormShortcut> out;
    if (!form)
        return out;
    const auto add = [&out](QObject *control, const QString &text, int column = -1) {
        const QString key = ShortcutKeyOfText(text);
        if (!key.isEmpty())
            out << TFormShortcut{key, control, column};
    };
    for (QObject *c : OwnedComponents(form)) {
        if (auto *g = qobject_cast<TDBGridEh *>(c)) {
            for (int column = 0; column < g->gridColumnCount(); ++column)
                if (g->columns()[column].visible)
                    add(c, g->columnTitle(column), column);
        } else if (auto *e = qobject_cast<QLineEdit *>(c)) {
            add(c, e->placeholderText());
        } else if (auto *r = qobject_cast<QRadioButton *>(c)) {
            add(c, r->text());
        } else if (auto *b = qobject_cast<QAbstractButton *>(c); b && !qobject_cast<QCheckBox *>(c)) {
            const QString key = ShortcutKeyOfText(b->text());
            add(c, key.isEmpty() ? Hint(b) : b->text());
        } else if (auto *l = qobject_cast<TLabel *>(c)) {
            const QString key = ShortcutKeyOfText(l->text());
            add(c, key.isEmpty() ? Hint(l) : l->text());
        }
    }
    return out;
}

// ---- caption makers --------------------------------------------------------------------

QString MakeFunctionKeyCaption(int &counter)
{
    ++counter;
    // Shift+F1 is left out: the 13th caption is Shift+F2.
    return counter <= 12 ? QStringLiteral("(F%1)").arg(counter) : QStringLiteral("(Shift+F%1)").arg(counter - 11);
}

QString MakeShortcutCaption(const QString &modifier, int &counter)
{
    ++counter;
    if (counter == 11) // after 0 comes F2: F1 is the help key
        ++counter;
    QString key;
    if (counter <= 9)
        key = QString::number(counter);
    else if (counter == 10)
        key = QStringLiteral("0");
    else
        key = QStringLiteral("F%1").arg(counter - 10);
    return QLatin1Char('(') + modifier + QLatin1Char('+') + key + QLatin1Char(')');
}

QString MakeCtrlKeyCaption(int &counter)
{
    return MakeShortcutCaption(QStringLiteral("Ctrl"), counter);
}

QString MakeAltKeyCaption(int &counter)
{
    return MakeShortcutCaption(QStringLiteral("Alt"), counter);
}

void MakeTableModifierKeyCaption(int tableNo, int &counter, QString &text)
{
    if (tableNo == 1)
        text = MakeCtrlKeyCaption(counter);
    else if (tableNo == 2)
        text = MakeAltKeyCaption(counter);
}

namespace {

TFormHotKeyHandler &handlerSlot()
{
    static TFormHotKeyHandler handler;
    return handler;
}

constexpr const char *PreviewProperty = "tesmoraKeyPreview";

// The nearest widget around the control (the control itself included) that has key preview,
// within its window; null when none has.
QWidget *embeddedPreviewForm(QWidget *control)
{
    for (QWidget *w = control; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->property(PreviewProperty).toBool())
            return w;
    // A key sent to the plain window itself (nothing in it has the focus) goes to the form
    // it holds.
    if (control && control->isWindow())
        for (QWidget *child : control->findChildren<QWidget *>())
            if (child->property(PreviewProperty).toBool() && child->window() == control)
                return child;
    return nullptr;
}

// One filter for the whole application: key presses aimed at a window with key preview go
// to the shared handler first.
class TFormKeyPreview final : public QObject {
public:
    explicit TFormKeyPreview(QObject *app) : QObject(app) { app->installEventFilter(this); }

    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return false;
        auto *w = qobject_cast<QWidget *>(obj);
        QWidget *form = w ? w->window() : nullptr;
        // A screen shown inside a plain window (a report chosen from in a dialog of its
        // own) keeps its keys: the nearest form with key preview around the control serves.
        if (form && !form->property(PreviewProperty).toBool())
            form = embeddedPreviewForm(w);
        if (!form)
            return false;
        // A key is delivered first to the focused control (or to the window when none has
        // focus) and travels on to the parents while ignored: it is handled where it arrives
        // and, when sent to the form itself, there. A key that the handler did not use may
        // pass it twice, which does nothing the first pass did not.
        QWidget *first = QApplication::focusWidget();
        if (!first || (first != form && !form->isAncestorOf(first)))
            first = form;
        if (w != first && w != form && w != form->window())
            return false;
        auto *ke = static_cast<QKeyEvent *>(ev);
        bool used = false;
        QPointer<QWidget> guard(form);
        runGuarded([&] { used = HandleFormHotKey(guard, ke->key(), ke->modifiers()); });
        return used;
    }
};

} // namespace

TFormHotKeyHandler SetFormHotKeyHandler(TFormHotKeyHandler handler)
{
    TFormHotKeyHandler old = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return old;
}

bool HandleFormHotKey(QWidget *form, int key, Qt::KeyboardModifiers modifiers)
{
    if (const TFormHotKeyHandler &h = handlerSlot())
        return h(form, key, modifiers);
    return HandleFormHotKeyBasic(form, key, modifiers);
}

void InstallFormKeyPreview(QWidget *form)
{
    if (!form || !qApp)
        return;
    static QPointer<TFormKeyPreview> filter;
    if (!filter)
        filter = new TFormKeyPreview(qApp);
    form->setProperty(PreviewProperty, true);
}

bool FocusGridColumn(TDBGridEh *grid, int column)
{
    if (!grid)
        return false;
    grid->setFocus();
    const int field = grid->fieldIndexOfColumn(column);
    const QModelIndex current = grid->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    if (field >= 0 && grid->model() && row < grid->model()->rowCount())
        grid->setCurrentIndex(grid->model()->index(row, field));
    return field >= 0;
}

int FocusGridColumnByCaptionEnd(TDBGridEh *grid, const QString &pattern)
{
    if (!grid)
        return -1;
    for (int c = 0; c < grid->gridColumnCount(); ++c) {
        if (!grid->columns()[c].visible || !endsWithPattern(grid->columnTitle(c), pattern))
            continue;
        FocusGridColumn(grid, c);
        return c;
    }
    return -1;
}
