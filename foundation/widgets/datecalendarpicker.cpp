/*
 * Shows the shared year calendar, writes the clicked day into the control that opened it, and
 * manages when it is shown and hidden. The single form lives behind a guarded pointer, so it is
 * rebuilt on demand if a modal dialog it was lent to is freed. FormCreate lays out the labels
 * once. ShowDateCalendarPicker sets OrigDateValue and InputControl, then shows the form. Each
 * showing goes through showEvent, FormShow and ShowYear, which refill every label. A click on a
 * day label is read back from the label's hint by DayOnClick and passed to writeToInputControl.
 */
#include "foundation/widgets/datecalendarpicker.h"

#include "foundation/widgets/colorpalette.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/quickselectdate.h"
#include "foundation/widgets/translation.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/shape.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>

namespace {

QPointer<TfrmDateCalendarPicker> &instance()
{
    // A QPointer becomes null when the form is deleted, so DateCalendarPickerForm makes a new one
    // instead of returning a dangling pointer.
    static QPointer<TfrmDateCalendarPicker> form;
    return form;
}

const QColor Grey(128, 128, 128);
const QColor Dark(40, 40, 40);
const QColor Red(255, 0, 0);

QDate computerToday()
{
    return DateOf(DateServices().ComputerNow());
}

QString monthCaption(int month)
{
    // Each caption is its own literal so that the translation table has a row for it.
    static const char16_t *const captions[] = {u"1月", u"2月", u"3月", u"4月",  u"5月",  u"6月",
                                               u"7月", u"8月", u"9月", u"10月", u"11月", u"12月"};
    // month must be 1 to 12; it indexes the table directly, with no range check.
    return TranslateText(QString::fromUtf16(captions[month - 1]));
}

void setLabelFont(TLabel *label, int points, bool bold, bool underline = false)
{
    QFont f = label->font();
    f.setPointSize(points);
    f.setBold(bold);
    f.setUnderline(underline);
    label->setFont(f);
}

QColor fontColor(const TLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// A date edit takes the day in front of whatever it held from the 11th character on, so an
// existing time part stays; the change counts as the user's, so a bound edit writes it.
void putDayIntoDateEdit(TDateTimeEditEh *edit, TDateTime date)
{
    // Example: with the text "2023-05-01 08:30" and a picked 2024-02-29, the result is "2024-02-29
    // 08:30".
    edit->setText(DateToYMDText(date) + edit->text().mid(10));
    // Emitting textEdited here, rather than relying on setText, is what marks the change as the
    // user's.
    emit edit->textEdited(edit->text());
}

void putDayIntoField(TClientDataSet *ds, TField *field, TDateTime date)
{
    if (!ds || !field || !ds->Active())
        return;
    // Edit() comes before CanModify, so the field is checked in the state it will actually be
    // written in.
    ds->Edit();
    if (field->CanModify())
        field->SetAsDateTime(date);
}

// A window shown while a modal dialog is up is blocked by it unless it belongs to that
// dialog; so a calendar opened from inside a dialog is lent to it, and given back to the
// application at its next use outside. Should the dialog be freed meanwhile, the calendar
// goes with it and is made again on next use.
void lendToModalDialog(TfrmDateCalendarPicker *form)
{
    QWidget *modal = QApplication::activeModalWidget();
    // The calendar itself may be the active modal widget while it runs under exec(); it must not
    // become its own parent.
    QWidget *wanted = modal && modal != form ? modal : nullptr;
    if (form->parentWidget() != wanted)
        form->setParent(wanted, form->windowFlags());
}

} // namespace

TfrmDateCalendarPicker *DateCalendarPickerForm(bool create)
{
    if (!instance() && create)
        instance() = new TfrmDateCalendarPicker();
    return instance();
}

TfrmDateCalendarPicker::TfrmDateCalendarPicker(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmDateCalendarPicker"));
    setWindowTitle(TranslateText(QStringLiteral("选择日期")));
    FormCreate();
}

TLabel *TfrmDateCalendarPicker::cellLabel(int x, int y, int width, const QString &caption, bool clickable)
{
    TLabel *l = CreateLabel(this, this, x, y, width, CellSize, caption, QString(), Qt::AlignHCenter, {}, false);
    l->setWordWrap(false);
    SetHint(l, QString());
    l->setFontColor(Grey);
    setLabelFont(l, CellFontSize, false);
    if (clickable) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    return l;
}

void TfrmDateCalendarPicker::FormCreate()
{
    // 224/255 is about 88% opaque.
    setWindowOpacity(224.0 / 255.0);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    // Month sheets, three to a column; a thin line half a cell right of each finished column.
    const int sheetWidth = 7 * CellSize;
    // The first column starts after the three-cell-wide year column: 3 * 24 + 4 = 76. Later
    // columns sit 192 px apart, at 76, 268, 460 and 652.
    int x = 3 * CellSize + 4;
    int y = 4;
    int columnHeight = 0;
    for (int month = 1; month <= 12; ++month) {
        // A new column starts before months 4, 7 and 10, closing the column just finished. Its
        // separator is as tall as that column: y + 4 = 580 + 4 = 584.
        if (month == 4 || month == 7 || month == 10) {
            const int lineWidth = month == 7 ? 2 : 1;
            TShape *line = CreateShape(this, this, x + sheetWidth + CellSize / 2, 0, lineWidth, y + 4, QString(),
                                       QString(), RGBColor(40, 40, 40), TShapeKind::Rectangle);
            line->setBrushColor(Dark);
            m_separators.append(line);
            x += sheetWidth + CellSize;
            y = 4;
        }
        buildMonth(month, x, y);
        y += 8 * CellSize;
        columnHeight = y;
    }
    const int clientHeight = columnHeight + 4;

    const int right = x + sheetWidth + 4;
    // right is 652 + 168 + 4 = 824, so the close label sits at 824 + 72 - 24 = 872 and lines up
    // with the right edge of the "today" label.
    m_close = cellLabel(right + 72 - CellSize, 4, CellSize, QStringLiteral(" X "), true);
    SetOnClick(m_close, [this](QObject *) { CloseForm(this); });
    m_today = cellLabel(right, 4 + 3 * CellSize, 72, TranslateText(QStringLiteral("今天")), true);
    SetOnClick(m_today, [this](QObject *sender) { GotoTodayOnClick(sender); });
    resize(right + 72 + 4, clientHeight);

    // (584 - 8) / 24 = 24 year labels; label 12 is styled as the shown year, matching the middle
    // index used by ShowYear.
    const int count = (clientHeight - 8) / CellSize;
    for (int i = 0; i < count; ++i) {
        TLabel *l = cellLabel(4, 4 + i * CellSize, 2 * CellSize, QString(), true);
        if (i == count / 2) {
            l->setFontColor(Qt::white);
            setLabelFont(l, CellFontSize, true);
        }
        SetOnClick(l, [this](QObject *sender) {
            bool ok = false;
            // Before the first ShowYear the labels are empty and toInt fails, so a click does
            // nothing.
            const int year = static_cast<TLabel *>(sender)->text().toInt(&ok);
            if (ok)
                ShowYear(year);
        });
        YearControlArray.append(l);
    }

    InstallFormKeyPreview(this);
}

void TfrmDateCalendarPicker::buildMonth(int month, int x, int y)
{
    TLabel *caption = cellLabel(x, y, 7 * CellSize, monthCaption(month), false);
    MonthControlArray.append(caption);
    static const char16_t *const weekdays[] = {u"⑦", u"①", u"②", u"③", u"④", u"⑤", u"⑥"};
    for (int d = 0; d < 7; ++d) {
        // Column d matches the sheet's Sunday-first weeks: d 0 is Sunday.
        TLabel *h = cellLabel(x + d * CellSize, y + CellSize, CellSize, QString::fromUtf16(weekdays[d]), false);
        setLabelFont(h, CellFontSize + 2, false);
        m_weekdays.append(h);
    }
    for (int week = 0; week < 6; ++week)
        for (int d = 0; d < 7; ++d) {
            // Cells are appended month by month, week by week, then by weekday. This order is the
            // (month - 1) * 42 + week * 7 + weekday index used by ShowYear and dayLabel.
            TLabel *cell = cellLabel(x + d * CellSize, y + (2 + week) * CellSize, CellSize, QString(), true);
            SetOnClick(cell, [this](QObject *sender) { DayOnClick(sender); });
            DayControlArray.append(cell);
        }
}

void TfrmDateCalendarPicker::ShowYear(int year)
{
    YearInShowing = year;
    const QDate today = computerToday();
    for (int month = 1; month <= 12; ++month) {
        const QDate first(year, month, 1);
        // Qt numbers Monday 1 ... Sunday 7; the sheet's weeks start on Sunday.
        const QDate start = first.addDays(-(first.dayOfWeek() % 7));
        for (int i = 0; i < 42; ++i) {
            const QDate day = start.addDays(i);
            TLabel *cell = DayControlArray[(month - 1) * 42 + i];
            // The full date goes into the hint, where DayOnClick reads it back; the label shows
            // only the last two characters, the day number.
            const QString text = day.toString(QStringLiteral("yyyy-MM-dd"));
            cell->setText(text.right(2));
            SetHint(cell, text);
            const bool inMonth = day.month() == month && day.year() == year;
            bool bold = false;
            // Days from neighbouring months are dimmed. Today takes precedence over the weekend
            // red, and dayOfWeek 6 and 7 are Saturday and Sunday.
            if (!inMonth)
                cell->setFontColor(Dark);
            else if (day == today) {
                cell->setFontColor(Qt::white);
                bold = true;
            } else if (day.dayOfWeek() >= 6)
                cell->setFontColor(Red);
            else
                cell->setFontColor(Grey);
            setLabelFont(cell, CellFontSize, bold);
        }
        const bool current = year == today.year() && month == today.month();
        MonthControlArray[month - 1]->setFontColor(current ? QColor(Qt::white) : Grey);
    }
    const int middle = int(YearControlArray.size()) / 2;
    for (int i = 0; i < YearControlArray.size(); ++i) {
        TLabel *l = YearControlArray[i];
        // Example: with 24 labels and year 2024, label 0 shows 2012 and label 23 shows 2035. The
        // computer's current year is underlined wherever it falls.
        const int shown = year + i - middle;
        l->setText(QString::number(shown));
        setLabelFont(l, CellFontSize, i == middle, shown == today.year());
    }
}

void TfrmDateCalendarPicker::FormShow()
{
    // Cleared on every showing, so a modal caller sees true only if a day was taken during this
    // showing.
    IsOK = false;
    TDateTime date = 0;
    // A value that cannot be read as a date opens on the computer's current year.
    if (!TryTextToDateTime(OrigDateValue, date))
        date = DateServices().ComputerNow();
    ShowYear(DateOf(date).year());
}

void TfrmDateCalendarPicker::showEvent(QShowEvent *event)
{
    // Reset before showing, so an inactive report that arrives during the show does not hide the
    // window; see changeEvent.
    m_wasActive = false;
    FormShow();
    QDialog::showEvent(event);
}

void TfrmDateCalendarPicker::DayOnClick(QObject *sender)
{
    TDateTime date = 0;
    if (!sender || !TryParseDateTimeText(Hint(sender), date))
        return;
    // The result is stored and written to the control before accept() closes the window.
    ResultDateValue = date;
    IsOK = true;
    writeToInputControl(date);
    accept();
}

void TfrmDateCalendarPicker::writeToInputControl(TDateTime date)
{
    // The control itself or the first of its owners that can hold a date.
    for (QObject *c = InputControl.data(); c;) {
        // The first matching kind ends the walk, even when nothing could be written, for example
        // when the data link refuses edit().
        if (auto *be = qobject_cast<TDBButtonEdit *>(c)) {
            TFieldDataLink *link = be->dataLink();
            if (link->edit())
                if (TField *f = link->field())
                    if (f->CanModify())
                        f->SetAsDateTime(date);
            return;
        }
        if (auto *grid = qobject_cast<TDBGridEh *>(c)) {
            TClientDataSet *ds = grid->dataSet();
            // The grid's current model column is taken as the field index; with no current cell,
            // the field under grid column 0 is used.
            const int fieldIndex =
                grid->currentIndex().isValid() ? grid->currentIndex().column() : grid->fieldIndexOfColumn(0);
            if (ds && ds->Active() && fieldIndex >= 0 && fieldIndex < ds->FieldCount())
                putDayIntoField(ds, &ds->Fields(fieldIndex), date);
            return;
        }
        if (auto *edit = qobject_cast<TDateTimeEditEh *>(c)) {
            putDayIntoDateEdit(edit, date);
            return;
        }
        QObject *owner = ComponentOwner(c);
        // The owner chain is preferred; the parent chain is the fallback when a component has no
        // owner.
        c = owner ? owner : c->parent();
    }
}

void TfrmDateCalendarPicker::GotoTodayOnClick(QObject *sender)
{
    const TDateTime now = DateServices().ComputerNow();
    // In another year the first click only switches to the current year; a second click then takes
    // today.
    if (YearInShowing != DateOf(now).year()) {
        ShowYear(DateOf(now).year());
        return;
    }
    // DayOnClick reads the date from the hint, so today's date is put there just before the call.
    SetHint(sender, DateToYMDText(now));
    DayOnClick(sender);
}

void TfrmDateCalendarPicker::FormDeactivate()
{
    hide();
}

void TfrmDateCalendarPicker::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Only a calendar that had the focus hides: the window system may report the window
    // inactive while it is still being shown.
    if (isActiveWindow())
        m_wasActive = true;
    else if (m_wasActive && isVisible())
        FormDeactivate();
}

bool TfrmDateCalendarPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *l = qobject_cast<TLabel *>(watched)) {
        if (event->type() == QEvent::Enter) {
            // The hover background is the label's own text colour darkened, so each colour gets
            // its matching highlight.
            l->setBackgroundColor(ToQColor(DarkenColorTimes(FromQColor(fontColor(l)), 2)));
            l->setOpaque(true);
        } else if (event->type() == QEvent::Leave) {
            l->setOpaque(false);
        }
    }
    // The base filter's answer is returned, so Enter and Leave still reach the label.
    return QDialog::eventFilter(watched, event);
}

bool ShowDateCalendarPicker(QWidget *control, const QVariant &dateValue, bool modal, TDateTime &result)
{
    TfrmDateCalendarPicker *form = DateCalendarPickerForm(true);
    form->OrigDateValue = dateValue;
    form->InputControl = control;
    // Hiding first means the following show always raises a fresh showEvent, which reloads the
    // year from the new OrigDateValue.
    form->hide();
    lendToModalDialog(form);
    if (!modal) {
        form->show();
        const QPoint p = QCursor::pos();
        PlaceFormCentredAt(form, p.x(), p.y());
        form->raise();
        form->activateWindow();
        // Non-modal: the day is written into the control on click, and result is left unchanged.
        return false;
    }
    const QPoint p = QCursor::pos();
    PlaceFormCentredAt(form, p.x(), p.y());
    // exec() blocks until accept, reject, or a hide after losing focus.
    form->exec();
    if (form->IsOK)
        result = form->ResultDateValue;
    return form->IsOK;
}

void PickDateForControl(QWidget *control)
{
    TDateTime unused = 0;
    const TDateTimeParts p = DecodeDateTime(DateServices().ComputerNow());
    // Built from the decoded parts, so only whole seconds are kept.
    const QDateTime now(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
    ShowDateCalendarPicker(control, QVariant(now), false, unused);
}
