/*
 * Builds run-time controls with shared defaults and places them on a parent. Each creator
 * allocates a control and passes it to made, which registers it with the owner and sets an 8-point
 * font. PlaceControl then names, parents, sizes, hints and enables it, and type-specific settings
 * follow. Small helpers for fonts, parenting, help contexts and button images are used both by
 * these creators and by the composite creators. Registration must come before naming, and any
 * resize that depends on the font must come after the font is set.
 */
#include "foundation/widgets/controlfactory.h"

#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/translation.h"
#include "foundation/widgets/webtools.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/icontable.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/panel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>

// An object reference is stored as the help-context property unchanged. Any other value goes
// through toInt, so a value that does not convert becomes context 0. A null control is ignored.
void SetHelpContextValue(QObject *control, const QVariant &helpContext)
{
    if (!control)
        return;
    if (helpContext.canConvert<TObjectRef>() && helpContext.typeId() == qMetaTypeId<TObjectRef>())
        control->setProperty(ControlProps::HelpContext, helpContext);
    else
        SetHelpContext(control, helpContext.toInt());
}

void SetFontSize(QWidget *control, int points)
{
    // The font is copied, changed and set back, so only the point size changes and the family and
    // style are kept. SetFontBold follows the same pattern and touches only the weight.
    QFont f = control->font();
    f.setPointSize(points);
    control->setFont(f);
}

void SetFontBold(QWidget *control, bool bold)
{
    QFont f = control->font();
    f.setBold(bold);
    control->setFont(f);
}

void SetControlParent(QWidget *control, QWidget *parent)
{
    if (!control)
        return;
    // Qt hides a widget whenever its parent changes, so it is shown again once it has a parent.
    // With a null parent the control is detached and stays hidden.
    control->setParent(parent);
    if (parent)
        control->show();
}

// All steps run in order inside one try block, with naming first. If a step raises, for example on
// a duplicate name, the remaining steps (parenting, geometry, hints, enabling) are skipped, the
// error box is shown and false is returned instead of the exception. With a null parent the
// control keeps its current parent and is only sized. The hint is always switched on.
bool PlaceControl(QWidget *parent, QWidget *control, int left, int top, int width, int height,
                  const QVariant &helpContext, const QString &name, const QString &helpKeyword, const QString &hint,
                  bool enabled)
{
    try {
        SetComponentName(control, name);
        if (parent)
            SetControlParent(control, parent);
        control->setGeometry(left, top, width, height);
        SetHint(control, hint);
        SetHelpKeyword(control, helpKeyword);
        SetHelpContextValue(control, helpContext);
        control->setEnabled(enabled);
        SetShowHint(control, true);
        return true;
    } catch (...) {
        ShowErrorMessage(name + QStringLiteral(" ") + QStringLiteral("\r\n"), QString());
        return false;
    }
}

// A control made by a creator belongs to the owner from its first moment, so that a name
// clash is found among the owner's controls.
template <class T> static T *made(QObject *owner, T *control)
{
    // Every creator starts from this 8-point font. Callers and composite creators change it
    // afterwards, for example to 9 points or to a size derived from the row height.
    RegisterOwnedComponent(owner, control);
    SetFontSize(control, 8);
    return control;
}

void SetupEdit(QLineEdit *edit, QWidget *parent, int left, int top, int width, int height,
               const QVariant &helpContext, const QString &name, const QString &helpKeyword, const QString &hint,
               const QString &textHint, bool readOnly, QChar passwordChar)
{
    // PlaceControl always enables the edit here. Read-only is a separate setting, so a read-only
    // edit stays enabled (its text can still be selected) while refusing input.
    PlaceControl(parent, edit, left, top, width, height, helpContext, name, helpKeyword, hint, true);
    SetShowHint(edit, true);
    // Clearing first means the edit starts empty. A caller's text is set afterwards, as in
    // CreateEditFull.
    edit->clear();
    edit->setPlaceholderText(textHint);
    edit->setReadOnly(readOnly);
    // Any non-null character switches to password echo. The character itself is not passed on, so
    // the edit shows its own mask symbol.
    if (!passwordChar.isNull())
        edit->setEchoMode(QLineEdit::Password);
}

void SetButtonImages(TButton *button, int n)
{
    if (!button)
        return;
    // Example: n = 16 gives images 16, 17 and 18. n = -3 gives -1 for all three.
    button->setImageIndex(n < 0 ? -1 : n);
    button->setHotImageIndex(n < 0 ? -1 : n + 1);
    button->setDisabledImageIndex(n < 0 ? -1 : n + 2);
}

QChar GetPasswordChar(bool masked)
{
    return masked ? QLatin1Char('*') : QChar();
}

QString GetDateEditFormat(bool withTime)
{
    return withTime ? QStringLiteral("YYYY-MM-DD HH:NN:SS") : QStringLiteral("YYYY-MM-DD");
}

QString MakeLabelName(const QString &name)
{
    return QStringLiteral("Label_") + name;
}

static TPanel *makePanel(QObject *owner, QWidget *parent, int left, int top, int width, int height, TAlign align)
{
    // CreatePanel, CreateRzPanel and CreateSizePanel all come here and produce the same panel. The
    // gradient variants only add a gradient afterwards.
    auto *p = made(owner, new TPanel());
    PlaceControl(parent, p, left, top, width, height, 0, QString(), QString(), QString(), true);
    // The caption is emptied, so the panel shows no text unless the caller sets one.
    p->setCaption(QString());
    SetControlAlign(p, align);
    return p;
}

TPanel *CreatePanel(QObject *owner, QWidget *parent, int left, int top, int width, int height, TAlign align)
{
    return makePanel(owner, parent, left, top, width, height, align);
}

TPanel *CreateRzPanel(QObject *owner, QWidget *parent, int left, int top, int width, int height, TAlign align)
{
    return makePanel(owner, parent, left, top, width, height, align);
}

TPanel *CreateGradientPanel(QObject *owner, QWidget *parent, int left, int top, int width, int height, TAlign align)
{
    TPanel *p = makePanel(owner, parent, left, top, width, height, align);
    // The gradient runs from the button-face colour to the highlight colour.
    p->setGradient(ToQColor(TColors::BtnFace), ToQColor(TColors::Highlight));
    return p;
}

TPanel *CreateColouredGradientPanel(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                    TAlign align, TColor start, TColor stop)
{
    TPanel *p = makePanel(owner, parent, left, top, width, height, align);
    p->setGradient(ToQColor(start), ToQColor(stop));
    return p;
}

TPanel *CreateSizePanel(QObject *owner, QWidget *parent, int left, int top, int width, int height, TAlign align)
{
    return makePanel(owner, parent, left, top, width, height, align);
}

QScrollArea *CreateScrollBox(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                             const QString &hint, TAlign align)
{
    auto *s = made(owner, new QScrollArea());
    PlaceControl(parent, s, left, top, width, height, 0, QString(), QString(), hint, true);
    // With widgetResizable false, the content widget keeps its own size and the area scrolls when
    // the content is larger, instead of stretching it to fit.
    s->setWidgetResizable(false);
    SetControlAlign(s, align);
    return s;
}

TLabel *CreateLabel(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                    const QString &caption, const QString &helpKeyword, Qt::Alignment alignment,
                    const TNotifyEvent &onClick, bool bold)
{
    auto *l = made(owner, new TLabel());
    // The caption doubles as the hint, and the label gets neither a name nor a help context.
    PlaceControl(parent, l, left, top, width, height, 0, QString(), helpKeyword, caption, true);
    // Only the horizontal bits of the caller's alignment are kept, and text is always centred
    // vertically. For example, AlignRight | AlignTop becomes AlignRight | AlignVCenter.
    l->setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    l->setWordWrap(true);
    l->setText(caption);
    l->setFontColor(ToQColor(TColors::WindowText));
    SetFontBold(l, bold);
    SetOnClick(l, onClick);
    return l;
}

TLabel *CreateURLLabel(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                       const QString &caption, const QString &url, bool bold)
{
    auto *l = made(owner, new TLabel());
    PlaceControl(parent, l, left, top, width, height, 0, QString(), QString(), caption, true);
    l->setWordWrap(true);
    l->setText(caption);
    l->setFontColor(ToQColor(TColors::Blue));
    l->setCursor(Qt::PointingHandCursor);
    // The URL is kept in a property and also captured by value in the click handler. Changing the
    // property later therefore does not change what a click opens.
    l->setProperty("url", url);
    SetFontBold(l, bold);
    SetOnClick(l, [url](QObject *) { OpenURL(url); });
    return l;
}

TButton *CreateButton(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                      const QString &caption, const QString &helpKeyword, const TNotifyEvent &onClick, int imageIndex,
                      bool bold)
{
    auto *b = made(owner, new TButton());
    PlaceControl(parent, b, left, top, width, height, 0, QString(), helpKeyword, caption, true);
    b->setText(caption);
    // With autoDefault off, the button does not become the dialog's default when it gets focus, so
    // Enter does not press whichever button was focused last.
    b->setAutoDefault(false);
    SetOnClick(b, onClick);
    b->setUsesBaseImages(true);
    SetButtonImages(b, imageIndex);
    b->setWordWrap(true);
    SetFontBold(b, bold);
    return b;
}

QLineEdit *CreateEditFull(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                          const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                          const QString &hint, const QString &textHint, QChar passwordChar, bool numbersOnly,
                          bool readOnly, bool bold, const TKeyEvent &onKeyDown, const QString &text)
{
    auto *e = made(owner, new QLineEdit());
    SetupEdit(e, parent, left, top, width, height, helpContext, name, helpKeyword, hint, textHint, readOnly,
              passwordChar);
    SetOnKeyDown(e, onKeyDown);
    // The text is set here, after SetupEdit has cleared the edit.
    e->setText(text);
    // The pattern [0-9]* accepts digits only, and also accepts empty text. The validator is a Qt
    // child of the edit and is destroyed with it.
    if (numbersOnly)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    SetFontBold(e, bold);
    e->resize(width, height); // the height again, after the font
    return e;
}

QLineEdit *CreateEdit(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                      const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                      const QString &hint, const QString &textHint, bool numbersOnly, bool readOnly, bool bold,
                      const TKeyEvent &onKeyDown, const QString &text)
{
    // Identical to CreateEditFull, but passes no password character, so echo stays normal.
    return CreateEditFull(owner, parent, left, top, width, height, helpContext, name, helpKeyword, hint, textHint,
                          QChar(), numbersOnly, readOnly, bold, onKeyDown, text);
}

QPlainTextEdit *CreateMemo(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                           const QVariant &helpContext, bool readOnly)
{
    auto *m = made(owner, new QPlainTextEdit());
    PlaceControl(parent, m, left, top, width, height, helpContext, QString(), QString(), QString(), true);
    m->clear();
    m->setReadOnly(readOnly);
    // The vertical scroll bar is shown even when the text fits.
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

QCheckBox *CreateCheckBox(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                          const QVariant &helpContext, const QString &caption, const QString &helpKeyword,
                          const QString &hint, bool checked, bool autoSize, const TNotifyEvent &onClick)
{
    auto *c = made(owner, new QCheckBox());
    PlaceControl(parent, c, left, top, width, height, helpContext, QString(), helpKeyword, hint, true);
    c->setText(caption);
    if (autoSize)
        c->resize(std::max(width, c->sizeHint().width()), height);
    c->setChecked(checked);
    SetOnClick(c, onClick);
    SetTag(c, 0);
    return c;
}

QRadioButton *CreateRadioButton(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                const QString &name, const QString &caption, const QString &helpKeyword,
                                const QString &hint)
{
    auto *r = made(owner, new QRadioButton());
    // The radio button gets a name but no click handler, unlike the check box.
    PlaceControl(parent, r, left, top, width, height, 0, name, helpKeyword, hint, true);
    r->setText(caption);
    return r;
}

TImage *CreateImage(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                    const QString &helpKeyword, const QString &hint)
{
    auto *i = made(owner, new TImage());
    PlaceControl(parent, i, left, top, width, height, 0, QString(), helpKeyword, hint, true);
    return i;
}

TImage *CreateImageButton(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                          const QString &helpKeyword, const QString &hint, bool enabled, const TNotifyEvent &onClick,
                          int iconIndex)
{
    TImage *i = CreateImage(owner, parent, left, top, width, height, helpKeyword, hint);
    // The enabled flag is applied after CreateImage, which always places the image enabled.
    i->setEnabled(enabled);
    SetOnClick(i, onClick);
    // At the icon table's own size, the icon is loaded as is. Any other width draws the image-list
    // bitmap at that width; the height is not passed to the drawing.
    if (width == TIconTable::IconSize) {
        LoadIconToImage(i, iconIndex);
    } else {
        QPixmap pm;
        DrawImageListBitmap(iconIndex, pm, width);
        i->setPicture(pm);
    }
    return i;
}

TShape *CreateShape(QObject *owner, QWidget *parent, int left, int top, int width, int height, const QString &name,
                    const QString &helpKeyword, TColor penColor, TShapeKind kind)
{
    auto *s = made(owner, new TShape());
    PlaceControl(parent, s, left, top, width, height, 0, name, helpKeyword, QString(), true);
    s->setBrushColor(QColor());
    s->setPenColor(ToQColor(penColor));
    s->setShape(kind);
    // lower() stacks the shape beneath its siblings, so controls placed over it stay on top.
    // CreateMarkedLabel relies on this and raises its label.
    s->lower();
    return s;
}

QTreeWidget *CreateTreeView(QObject *owner, QWidget *parent, TAlign align)
{
    auto *t = made(owner, new QTreeWidget());
    t->setHeaderHidden(true);
    // No rectangle is taken from the caller: a fixed initial geometry is set, and then the given
    // alignment is applied.
    PlaceControl(parent, t, 123, 123, 123, 123, 0, QString(), QString(), QString(), true);
    SetControlAlign(t, align);
    return t;
}

QListWidget *CreateListBox(QObject *owner, QWidget *parent, TAlign align)
{
    auto *l = made(owner, new QListWidget());
    PlaceControl(parent, l, 123, 123, 123, 123, 0, QString(), QString(), QString(), true);
    SetControlAlign(l, align);
    return l;
}

QMenu *CreatePopupMenu(QObject *owner)
{
    // The menu gets no Qt parent; its only tie to the owner is this registration.
    auto *m = new QMenu();
    RegisterOwnedComponent(owner, m);
    return m;
}

QTimer *CreateTimer(QObject *owner, int interval, const TNotifyEvent &onTimer)
{
    // The timer is both a Qt child of the owner and an entry in the owner's list.
    auto *t = new QTimer(owner);
    RegisterOwnedComponent(owner, t);
    // The timer is left stopped with its interval set, so the caller must start it.
    t->stop();
    t->setInterval(interval);
    // The timer is the connection's context object, so the connection ends when the timer is
    // destroyed. The handler is captured by value, an empty handler is skipped on each tick, and a
    // non-empty one runs through runGuarded.
    QObject::connect(t, &QTimer::timeout, t, [t, onTimer] {
        if (onTimer)
            runGuarded([&] { onTimer(t); });
    });
    return t;
}
