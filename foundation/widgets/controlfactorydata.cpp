// The factory's creators of data-bound controls, pick lists, date edits, grids, charts
// and datasets.
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/translation.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/application.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/dbcheckbox.h"
#include "platform/widgets/dbcomboboxeh.h"
#include "platform/widgets/dbdatetimeediteh.h"
#include "platform/widgets/dbedit.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/dbimage.h"
#include "platform/widgets/dbradiogroup.h"
#include "platform/widgets/ownerlist.h"

#include <QCalendarWidget>
#include <QChartView>
#include <QVBoxLayout>
#include <memory>

namespace {

// Hooks that the rest of the program installs through the setters below. Each starts empty.
// GetSearchValueList uses pickList, the date buttons use calendar, and CreateChart uses chartInit.
struct TFactorySeams {
    TPickListLoader pickList;
    TNotifyEvent calendar;
    std::function<void(QChartView *, const QString &)> chartInit;
};

TFactorySeams &seams()
{
    // A function-local static is built on first use, so every creator and setter shares one set of
    // hooks from then on.
    static TFactorySeams s;
    return s;
}

// Control creators pass each new control through here. It is registered with the owner and set to
// font size 8 before placement, so later styling can override the size.
template <class T> T *made(QObject *owner, T *control)
{
    RegisterOwnedComponent(owner, control);
    SetFontSize(control, 8);
    return control;
}

// Drops a calendar under a date edit; the chosen day goes into the edit.
void dropDownCalendar(QObject *sender)
{
    // A sender that is not a date edit gets no calendar.
    auto *edit = qobject_cast<TDateTimeEditEh *>(sender);
    if (!edit)
        return;
    // A Qt::Popup window closes when the user clicks outside it. WA_DeleteOnClose then deletes it,
    // so each button click builds a fresh popup.
    auto *popup = new QWidget(edit, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *calendar = new QCalendarWidget(popup);
    layout->addWidget(calendar);
    // The calendar opens on the edit's current day when it holds one; otherwise it opens on the
    // calendar's own default.
    if (const auto v = edit->value())
        calendar->setSelectedDate(v->date());
    // The popup is the connection context, so the lambda is dropped once the popup is destroyed
    // and cannot touch it afterwards.
    QObject::connect(calendar, &QCalendarWidget::clicked, popup, [edit, popup](const QDate &d) {
        // An edit that shows the time keeps its current time on the new day; for example, 14:30
        // stays 14:30. An edit without time, or with no value, gets 00:00.
        const QTime t = edit->value() ? edit->value()->time() : QTime(0, 0);
        edit->setValue(QDateTime(d, edit->withTime() ? t : QTime(0, 0)));
        // Emitting textEdited lets handlers that listen for user typing react to a day picked from
        // the calendar as well.
        emit edit->textEdited(edit->text());
        popup->close();
    });
    // The popup opens just below the edit, aligned with its left edge, in screen coordinates.
    popup->move(edit->mapToGlobal(QPoint(0, edit->height())));
    popup->show();
}

// Datasets made for an owner live as long as it does.
class TOwnedDataSet final : public QObject {
public:
    // The holder becomes a child of owner. When the owner is deleted, Qt deletes the holder, and
    // the unique_ptr then deletes the dataset.
    TOwnedDataSet(QObject *owner, std::unique_ptr<TClientDataSet> ds) : QObject(owner), m_ds(std::move(ds)) {}
    TClientDataSet *get() const { return m_ds.get(); }

private:
    // Sole owner of the dataset; get() only lends the pointer.
    std::unique_ptr<TClientDataSet> m_ds;
};

// Gives a date edit its calendar button and tooltip. A click runs the installed calendar hook
// inside runGuarded when one is set, and otherwise drops down the built-in calendar popup.
void setupDateButton(TDateTimeEditEh *edit)
{
    edit->setButtonGlyph(GetBaseImage(156));
    edit->button()->setToolTip(TranslateText(QStringLiteral("日历")));
    QObject::connect(edit, &TButtonEdit::buttonClicked, edit, [edit] {
        runGuarded([&] {
            // An empty hook is false here, so the built-in popup is the default until
            // SetDateCalendarHandler installs one.
            if (const TNotifyEvent &h = seams().calendar)
                h(edit);
            else
                dropDownCalendar(edit);
        });
    });
}

} // namespace

// Replaces any earlier loader. An empty loader makes GetSearchValueList return false and leaves
// lists unfilled.
void SetPickListLoader(TPickListLoader loader)
{
    seams().pickList = std::move(loader);
}

bool GetSearchValueList(TComboBoxEh *combo, const QString &fieldName, bool clearFirst, bool &fixedList,
                        bool booleanTexts)
{
    // fixedList is set to true before anything else. Without a loader, a list therefore counts as
    // fixed, and CreateDBComboBoxEhWithItems adds no refresh button.
    fixedList = true;
    // The combo is cleared when asked, even if no loader is installed to refill it.
    if (clearFirst && combo)
        combo->clearItems();
    if (!seams().pickList)
        return false;
    return seams().pickList(combo, fieldName, clearFirst, fixedList, booleanTexts);
}

// Replaces the calendar hook; an empty handler brings back the built-in popup.
void SetDateCalendarHandler(TNotifyEvent handler)
{
    seams().calendar = std::move(handler);
}

// Replaces the chart hook; CreateChart skips the call while it is empty.
void SetChartInitializer(std::function<void(QChartView *, const QString &)> init)
{
    seams().chartInit = std::move(init);
}

// helpKeyword doubles as the data field name. A read-only edit gets the button-face colour as
// background, so it looks different from editable ones.
TDBEdit *CreateDBEdit(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                      const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                      const QString &hint, const QString &textHint, QChar passwordChar, const TKeyEvent &onKeyDown,
                      TDataSource *source, bool readOnly, bool bold)
{
    auto *e = made(owner, new TDBEdit());
    PlaceControl(parent, e, left, top, width, height, helpContext, name, helpKeyword, hint, true);
    if (readOnly) {
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, ToQColor(TColors::BtnFace));
        e->setPalette(pal);
    }
    e->setPlaceholderText(textHint);
    // Any non-null passwordChar turns on password echo mode.
    if (!passwordChar.isNull())
        e->setEchoMode(QLineEdit::Password);
    SetOnKeyDown(e, onKeyDown);
    e->setDataSource(source);
    e->setDataField(helpKeyword);
    e->setLinkReadOnly(readOnly);
    e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetFontBold(e, bold);
    return e;
}

TDateTimeEditEh *CreateDBDateEdit(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                  const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                                  const QString &hint, const QString &textHint, const TKeyEvent &onKeyDown,
                                  bool withTime)
{
    // The result is not data-bound. SetupEdit does the placement and text hint. withTime also
    // decides whether a day picked from the calendar keeps the time.
    auto *e = made(owner, new TDateTimeEditEh());
    SetupEdit(e, parent, left, top, width, height, helpContext, name, helpKeyword, hint, textHint, false, QChar());
    SetOnKeyDown(e, onKeyDown);
    e->setWithTime(withTime);
    setupDateButton(e);
    return e;
}

TDBDateTimeEditEh *CreateDBDateTimeEdit(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                        const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                                        const QString &hint, const QString &textHint, const TKeyEvent &onKeyDown,
                                        TDataSource *source, bool readOnly, bool withTime)
{
    // The button is set up first and hidden afterwards for read-only edits. A read-only edit
    // therefore shows no calendar button and gets the button-face background.
    auto *e = made(owner, new TDBDateTimeEditEh());
    PlaceControl(parent, e, left, top, width, height, helpContext, name, helpKeyword, hint, true);
    e->setPlaceholderText(textHint);
    e->setDataField(helpKeyword);
    e->setDataSource(source);
    e->setLinkReadOnly(readOnly);
    setupDateButton(e);
    if (readOnly) {
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, ToQColor(TColors::BtnFace));
        e->setPalette(pal);
        e->setButtonVisible(false);
    }
    SetOnKeyDown(e, onKeyDown);
    e->setWithTime(withTime);
    return e;
}

TComboBoxEh *CreateDBComboBoxEhWithItems(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                         const QVariant &helpContext, const QString &name,
                                         const QString &helpKeyword, const QString &hint, const QString &textHint,
                                         const TKeyEvent &onKeyDown, const QString &selectedKey,
                                         const TNotifyEvent &onChange, const TNotifyEvent &onRefresh,
                                         const TStringList *items)
{
    // Entries come from items when given, each as its value and name passed to addKeyedItem.
    // Otherwise the installed loader fills the list from helpKeyword.
    auto *c = made(owner, new TComboBoxEh());
    PlaceControl(parent, c, left, top, width, height, helpContext, name, helpKeyword, hint, true);
    c->setPlaceholderText(textHint);
    SetOnKeyDown(c, onKeyDown);
    // Stays true when items are given, because the loader is not asked, so such combos never get a
    // refresh button.
    bool fixed = true;
    if (items) {
        for (int i = 0; i < items->Count(); ++i)
            c->addKeyedItem(items->ValueFromIndex(i), items->Names(i));
    } else {
        GetSearchValueList(c, helpKeyword, true, fixed, false);
    }
    c->setDropDownRows(32);
    // The combo starts with nothing chosen. A non-empty selectedKey then picks its entry.
    c->setCurrentIndex(-1);
    if (!selectedKey.isEmpty())
        c->selectKey(selectedKey);
    // The change handler is attached after the initial selection, so that selection is not
    // reported to it.
    SetOnChange(c, onChange);
    // A refresh button appears only when the loader reported a list that is not fixed and a
    // refresh handler is given.
    if (!fixed && onRefresh) {
        c->addEditButton(GetBaseImage(28), TranslateText(QStringLiteral("刷新")));
        SetOnButtonClick(c, onRefresh);
    }
    return c;
}

TComboBoxEh *CreateDBComboBoxEh(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                                const QString &hint, const QString &textHint, const TKeyEvent &onKeyDown,
                                const QString &selectedKey, const TNotifyEvent &onChange,
                                const TNotifyEvent &onRefresh)
{
    // The same combo with no item list, so entries always come from the loader.
    return CreateDBComboBoxEhWithItems(owner, parent, left, top, width, height, helpContext, name, helpKeyword, hint,
                                       textHint, onKeyDown, selectedKey, onChange, onRefresh, nullptr);
}

TDBComboBoxEh *CreateDBComboBoxEhBound(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                       const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                                       const QString &hint, const QString &textHint, const TKeyEvent &onKeyDown,
                                       TDataSource *source, const QString &dataField, bool readOnly)
{
    // The data field is first set from helpKeyword, then replaced by dataField when that is
    // non-empty. The loader is not asked to clear first and is asked for Boolean texts.
    auto *c = made(owner, new TDBComboBoxEh());
    PlaceControl(parent, c, left, top, width, height, helpContext, name, helpKeyword, hint, true);
    c->setPlaceholderText(textHint);
    c->setDataField(helpKeyword);
    c->setLinkReadOnly(readOnly);
    // For read-only combos, both the edit and button areas get the button-face colour, and the
    // edit button is hidden.
    if (readOnly) {
        QPalette pal = c->palette();
        pal.setColor(QPalette::Base, ToQColor(TColors::BtnFace));
        pal.setColor(QPalette::Button, ToQColor(TColors::BtnFace));
        c->setPalette(pal);
        c->setEditButtonVisible(false);
    }
    SetOnKeyDown(c, onKeyDown);
    bool fixed = true;
    GetSearchValueList(c, helpKeyword, false, fixed, true);
    c->setDropDownRows(64);
    if (!dataField.isEmpty())
        c->setDataField(dataField);
    // The data source is attached last, after the field and the list are set.
    c->setDataSource(source);
    return c;
}

TButtonEdit *CreateButtonEdit(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                              const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                              const QString &hint, const QString &textHint, const TKeyEvent &onKeyDown,
                              const TNotifyEvent &onButtonClick)
{
    // The button width equals the control height, which makes the button square; for example, a
    // 21-pixel-high edit gets a 21-pixel button. Hints are turned off.
    auto *e = made(owner, new TButtonEdit());
    SetupEdit(e, parent, left, top, width, height, helpContext, name, helpKeyword, hint, textHint, false, QChar());
    SetShowHint(e, false);
    SetOnKeyDown(e, onKeyDown);
    e->setAltButtonWidth(height);
    SetOnButtonClick(e, onButtonClick);
    return e;
}

TDBButtonEdit *CreateDBButtonEdit(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                  const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                                  const QString &hint, const QString &textHint, const TKeyEvent &onKeyDown,
                                  TDataSource *source, const TNotifyEvent &onButtonClick, bool readOnly)
{
    // Data-bound button edit: helpKeyword names the field, and the value is meant to be chosen
    // through onButtonClick.
    auto *e = made(owner, new TDBButtonEdit());
    PlaceControl(parent, e, left, top, width, height, helpContext, name, helpKeyword, hint, true);
    e->setPlaceholderText(textHint);
    e->setDataField(helpKeyword);
    e->setDataSource(source);
    // The value changes only through the button; a read-only one is disabled but keeps
    // showing its button.
    e->setReadOnly(true);
    e->setEnabled(!readOnly);
    e->setButtonVisible(true);
    SetOnKeyDown(e, onKeyDown);
    SetShowHint(e, false);
    SetOnButtonClick(e, onButtonClick);
    return e;
}

TDBCheckBox *CreateDBCheckBox(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                              const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                              const QString &hint, TDataSource *source, bool readOnly)
{
    // The caption is cleared, so the box shows no text of its own. Read-only boxes are both
    // link-read-only and disabled.
    auto *c = made(owner, new TDBCheckBox());
    PlaceControl(parent, c, left, top, width, height, helpContext, name, helpKeyword, hint, true);
    c->setText(QString());
    c->setDataField(helpKeyword);
    c->setDataSource(source);
    SetShowHint(c, false);
    c->setLinkReadOnly(readOnly);
    c->setEnabled(!readOnly);
    return c;
}

TRadioGroup *CreateRadioGroup(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                              const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                              const QString &hint)
{
    // After placement, the group is moved 8 pixels up and made 16 pixels taller. For example, top
    // 100 and height 40 become top 92 and height 56, so 8 extra pixels sit above and below.
    auto *g = made(owner, new TRadioGroup());
    PlaceControl(parent, g, left, top, width, height, helpContext, name, helpKeyword, hint, true);
    g->setTitle(QString());
    g->setGeometry(g->x(), g->y() - 8, g->width(), g->height() + 16);
    return g;
}

TDBRadioGroup *CreateDBRadioGroup(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                  const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                                  const QString &hint, TDataSource *source, const QString &dataField)
{
    // Same title and geometry handling as CreateRadioGroup. The field comes from dataField only
    // when it is non-empty, and the source is attached last.
    auto *g = made(owner, new TDBRadioGroup());
    PlaceControl(parent, g, left, top, width, height, helpContext, name, helpKeyword, hint, true);
    g->setTitle(QString());
    SetShowHint(g, false);
    g->setGeometry(g->x(), g->y() - 8, g->width(), g->height() + 16);
    if (!dataField.isEmpty())
        g->setDataField(dataField);
    g->setDataSource(source);
    return g;
}

TDBImage *CreateDBImage(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                        const QVariant &helpContext, const QString &helpKeyword, const QString &hint,
                        TDataSource *source, const TNotifyEvent &onClick)
{
    // Placed without a name; helpKeyword is the image's data field.
    auto *i = made(owner, new TDBImage());
    PlaceControl(parent, i, left, top, width, height, helpContext, QString(), helpKeyword, hint, true);
    i->setDataField(helpKeyword);
    i->setDataSource(source);
    SetOnClick(i, onClick);
    return i;
}

TDBGridEh *CreateDBGridEh(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                          TDataSource *source)
{
    // The grid has no help, name or hint. It gets one footer row and 17-pixel rows.
    auto *g = made(owner, new TDBGridEh());
    PlaceControl(parent, g, left, top, width, height, 0, QString(), QString(), QString(), true);
    g->setDataSource(source);
    g->setFooterRowCount(1);
    g->setRowHeight(17);
    return g;
}

QChartView *CreateChart(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                        const QString &hint)
{
    // Not passed through made. Instead, the chart's title and legend fonts are set to 8 points on
    // a copy of the title font.
    auto *view = new QChartView();
    RegisterOwnedComponent(owner, view);
    QFont small = view->chart()->titleFont();
    small.setPointSize(8);
    view->chart()->setTitleFont(small);
    view->chart()->legend()->setFont(small);
    PlaceControl(parent, view, left, top, width, height, 0, QString(), QString(), hint, true);
    // The hook runs after placement and receives the hint, so it sees the view at its final size
    // and position.
    if (seams().chartInit)
        seams().chartInit(view, hint);
    return view;
}

// Always returns true. The dataset belongs to a TOwnedDataSet parented to owner, and the source is
// registered with owner, so both go away with it.
bool CreateClientDataSetWithSource(QObject *owner, TDataSource *&source, TClientDataSet *&dataSet)
{
    auto *holder = new TOwnedDataSet(owner, std::make_unique<TClientDataSet>());
    dataSet = holder->get();
    source = new TDataSource(dataSet, owner);
    RegisterOwnedComponent(owner, source);
    return true;
}

bool CreateADODataSetWithSource(QObject *owner, TDataSource *&source, TRecordSet *&dataSet)
{
    // The record set is owned through a TClientDataSet pointer in the holder. The holder needs no
    // further use, because its parent owner deletes it.
    auto *rs = new TRecordSet();
    auto *holder = new TOwnedDataSet(owner, std::unique_ptr<TClientDataSet>(rs));
    Q_UNUSED(holder);
    dataSet = rs;
    source = new TDataSource(rs, owner);
    RegisterOwnedComponent(owner, source);
    return true;
}

TDataSource *CreateClientDataSource(QObject *owner)
{
    // The dataset pointer is discarded here; the dataset is still owned through owner.
    TDataSource *source = nullptr;
    TClientDataSet *ds = nullptr;
    CreateClientDataSetWithSource(owner, source, ds);
    return source;
}
