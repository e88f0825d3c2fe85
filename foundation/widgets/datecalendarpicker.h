#pragma once
// The shared pop-up calendar of date fields: a whole year at once, twelve month sheets in
// four columns of three, a column of years on the left, a "今天" label and a close label
// on the right. A click on a day writes it straight into the control that opened the
// calendar (a date edit keeps its time part) and closes it. Made on first use and kept.
//
// Layout, all in pixels of a 24-px cell:
//   month sheets from x 76, y 4: a caption row, a weekday row ("⑦" Sunday first) and six
//   week rows, 168 x 192 each; columns 24 px apart, a separator line 12 px right of each
//   column (2 px wide before July, else 1 px);
//   close label at x 872, "今天" at x 824, top 76; client 900 x 584;
//   the year column at x 4: (584 - 8) / 24 = 24 labels, the middle one (12) the shown year.
// "Today" comes from the computer's clock (DateServices().ComputerNow()), so tests can fix it.
#include "foundation/datefunctions.h"

#include <QDialog>
#include <QPointer>
#include <QVariant>

class TLabel;
class TShape;

class TfrmDateCalendarPicker : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDateCalendarPicker(QWidget *parent = nullptr);

    int YearInShowing = 0;
    const int CellSize = 24;
    const int CellFontSize = 12;
    QList<TLabel *> YearControlArray;
    QList<TLabel *> MonthControlArray;
    // 12 x 42 cells: (month - 1) * 42 + week * 7 + weekday, weeks starting on Sunday.
    QList<TLabel *> DayControlArray;
    QVariant OrigDateValue;
    bool IsOK = false;
    TDateTime ResultDateValue = 0;
    QPointer<QWidget> InputControl;

    TLabel *closeLabel() const { return m_close; }
    TLabel *todayLabel() const { return m_today; }
    QList<TShape *> separators() const { return m_separators; }
    // The weekday header labels, month by month (7 each).
    QList<TLabel *> weekdayLabels() const { return m_weekdays; }
    TLabel *dayLabel(int month, int week, int weekday) const
    {
        return DayControlArray.value((month - 1) * 42 + week * 7 + weekday);
    }

    void ShowYear(int year);
    // Takes the day written in the sender's hint ("YYYY-MM-DD").
    void DayOnClick(QObject *sender);
    void btnOKClick(QObject *sender) { DayOnClick(sender); }
    // In the current year takes today; in another year only switches to the current one.
    void GotoTodayOnClick(QObject *sender);
    // Losing the focus hides the calendar.
    void FormDeactivate();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void buildMonth(int month, int x, int y);
    TLabel *cellLabel(int x, int y, int width, const QString &caption, bool clickable);
    void writeToInputControl(TDateTime date);

    TLabel *m_close = nullptr;
    TLabel *m_today = nullptr;
    QList<TShape *> m_separators;
    QList<TLabel *> m_weekdays;
    bool m_wasActive = false;
};

// The calendar, made on first use; nullptr before when create is false.
TfrmDateCalendarPicker *DateCalendarPickerForm(bool create = true);

// Opens the calendar for a control on a date (any value TryTextToDateTime reads; another
// value shows the current year). Not modal: shown centred at the pointer, false at once.
// Modal: true when a day was taken, the day in result.
bool ShowDateCalendarPicker(QWidget *control, const QVariant &dateValue, bool modal, TDateTime &result);
// The calendar for a control, not modal, opened on the computer's current date.
void PickDateForControl(QWidget *control);
