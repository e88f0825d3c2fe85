/*
 * Builds and keeps up the calendar's controls: a header panel for each column and a day panel for
 * each row and column, all named by position so later calls find them again instead of holding
 * pointers. BuildScheduleCalendar makes the panels once and lays them out. LayoutScheduleCalendar
 * sizes them to the calendar and gives each day as many entry labels as fit, plus an overflow
 * button. RefreshScheduleCells must run before entries are shown: it sets the month's captions and
 * colours and hides every label and button, which PlaceScheduleRecord then fills one entry at a
 * time, counting extra entries on the overflow button.
 */
#include "basedata/employeeschedulecalendar.h"

#include "basedata/employeeschedule.h"
#include "foundation/datefunctions.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/translation.h"
#include "platform/widgets/button.h"
#include "platform/widgets/color.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "shell/fieldcontrols/fieldcontrolevents.h"

#include <algorithm>
#include <array>

namespace {

constexpr int Rows = ScheduleRows;
constexpr int Columns = ScheduleColumns;
// Height of the weekday header row above the days.
constexpr int HeadHeight = 24;
constexpr int LineLeft = 2;
constexpr int LineTop = 2;
constexpr int LineHeight = 16;
constexpr int LineGap = 4;
constexpr int LineFontSize = 8;
constexpr int MoreWidth = 32;
constexpr int MoreHeight = 24;

constexpr TColor WeekendHeadFont = 0x0000FF;
constexpr TColor WeekendBuildColor = 0xC8C8FF;
constexpr TColor BuildFontColor = 0xC0C0C0;
constexpr TColor OutsideEntryColor = 0x808080;
constexpr TColor WeekendDayColor = 0xD0D0FF;
constexpr TColor WeekdayDayColor = 0xC0C0C0;
constexpr TColor OutsideDayColor = 0xE0E0E0;

QString weekNameName(int c)
{
    return QStringLiteral("EmployeeSchedule_panelWeekName_%1").arg(c);
}
QString dayName(int r, int c)
{
    return QStringLiteral("EmployeeSchedule_panelDay_%1_%2").arg(r).arg(c);
}
QString lineName(int r, int c, int n)
{
    return QStringLiteral("EmployeeSchedule_LabelDay_%1_%2_%3").arg(r).arg(c).arg(n);
}
QString moreName(int r, int c)
{
    return QStringLiteral("EmployeeSchedule_dynamicbtnOpenMore_%1_%2").arg(r).arg(c);
}

// The day panels of a calendar by row and column (null where one is missing).
using TDayPanels = std::array<std::array<TPanel *, Columns>, Rows>;
// Gathered once per pass, so the loops below do not search the calendar's children again for each
// cell.
TDayPanels dayPanels(QWidget *calendar)
{
    TDayPanels days{};
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c)
            days[r][c] = ScheduleChildNamed<TPanel>(calendar, dayName(r, c));
    return days;
}

// How many entry lines a day of that height holds: from top 2, 16 high, 4 apart.
int linesThatFit(int height)
{
    // For a height of 60, lines fit at tops 2, 22 and 42 (each needs top + 16 ≤ 60), while top 62
    // does not, giving 3; a height below 18 gives 0.
    int count = 0;
    for (int top = LineTop; height >= top + LineHeight; top += LineHeight + LineGap)
        ++count;
    return count;
}

void setButtonFontColor(QWidget *button, const QColor &color)
{
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, color);
    button->setPalette(p);
}

// ---- building and laying out ------------------------------------------------------------

// The entry lines a day has room for at its present height (made or removed as the height
// asks), and the overflow button at its bottom right.
void layoutDayCell(QObject *owner, TPanel *day, int r, int c)
{
    // Walks label indexes upward: indexes below the count are made or moved, and those above are
    // deleted until the first missing index ends the loop.
    const int fit = linesThatFit(day->height());
    for (int n = 0;; ++n) {
        TLabel *line = ScheduleChildNamed<TLabel>(day, lineName(r, c, n));
        if (n >= fit) {
            if (!line)
                break;
            delete line;
            continue;
        }
        if (!line) {
            // New labels start hidden and empty; a click opens the label's record and a right
            // click offers delete.
            line = CreateLabel(owner, day, LineLeft, 0, day->width(), LineHeight, QString(), QString(),
                               Qt::AlignLeft | Qt::AlignVCenter, TEmployeeScheduleClass::RecordOnClick, false);
            line->setObjectName(lineName(r, c, n));
            line->setWordWrap(false);
            SetFontSize(line, LineFontSize);
            QFont font = line->font();
            font.setUnderline(true);
            line->setFont(font);
            line->setCursor(Qt::PointingHandCursor);
            SetOnContextPopup(line, TEmployeeScheduleClass::RecordContextPopup);
            line->hide();
        }
        // Labels span the whole day width and stack 20 px apart from top 2.
        line->setGeometry(LineLeft, LineTop + n * (LineHeight + LineGap), day->width(), LineHeight);
    }
    TButton *more = ScheduleChildNamed<TButton>(day, moreName(r, c));
    if (!more) {
        // The overflow button starts hidden; RefreshScheduleCells and PlaceScheduleRecord replace
        // its text.
        more = CreateButton(owner, day, 0, 0, MoreWidth, MoreHeight, QStringLiteral("..."), QString(),
                            TEmployeeScheduleClass::OpenMoreOnClick, -1, false);
        more->setObjectName(moreName(r, c));
        SetFontSize(more, LineFontSize);
        more->hide();
    }
    more->setGeometry(day->width() - MoreWidth, day->height() - MoreHeight, MoreWidth, MoreHeight);
    // Raised so it stays above any entry label it overlaps at the bottom right.
    more->raise();
}

} // namespace

void LayoutScheduleCalendar(QObject *owner, TPanel *calendar)
{
    // Integer division: a 700 px wide calendar with seven columns gives 100 px cells, and leftover
    // pixels stay unused at the right and bottom.
    const int w = calendar->width() / Columns;
    // Clamped at 0 for a calendar shorter than the header row.
    const int h = std::max(0, (calendar->height() - HeadHeight) / Rows);
    for (int c = 0; c < Columns; ++c)
        if (TPanel *head = ScheduleChildNamed<TPanel>(calendar, weekNameName(c)))
            head->setGeometry(c * w, 0, w, HeadHeight);
    const TDayPanels days = dayPanels(calendar);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c)
            if (TPanel *day = days[r][c]) {
                day->setGeometry(c * w, HeadHeight + r * h, w, h);
                // The day number's font follows the cell height, at least size 1.
                SetFontSize(day, std::max(1, h * 9 / 10));
                layoutDayCell(owner, day, r, c);
            }
}

void BuildScheduleCalendar(QObject *owner, TPanel *calendar)
{
    for (int c = 0; c < Columns; ++c) {
        // Created with no size; LayoutScheduleCalendar at the end gives the headers and days their
        // geometry.
        TPanel *head = CreatePanel(owner, calendar, 0, 0, 0, HeadHeight, TAlign::None);
        head->setObjectName(weekNameName(c));
        head->setCaption(TranslateText(GetWeekdayName(c)));
        if (IsWeekendIndex(c))
            head->setFontColor(ToQColor(WeekendHeadFont));
    }
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c) {
            TPanel *day = CreatePanel(owner, calendar, 0, 0, 0, 0, TAlign::None);
            day->setObjectName(dayName(r, c));
            if (IsWeekendIndex(c))
                day->setColor(ToQColor(WeekendBuildColor));
            // These are build-time colours; RefreshScheduleCells replaces them on every refresh.
            day->setFontColor(ToQColor(BuildFontColor));
            SetFontBold(day, true);
        }
    LayoutScheduleCalendar(owner, calendar);
}

void RefreshScheduleCells(QWidget *calendar, const QDate &date, const QDate &firstDay, const QDate &today)
{
    // Every header loses bold first; only today's column gets it back below.
    for (int c = 0; c < Columns; ++c)
        if (TPanel *head = ScheduleChildNamed<TPanel>(calendar, weekNameName(c)))
            SetFontBold(head, false);
    const TDayPanels days = dayPanels(calendar);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c) {
            TPanel *day = days[r][c];
            if (!day)
                continue;
            const QDate d = firstDay.addDays(r * Columns + c);
            // Days of the neighbouring months are told apart by year and month.
            const bool inMonth = d.year() == date.year() && d.month() == date.month();
            const bool isToday = d == today;
            // The day's colour: the number's on button face, the background's today (when the
            // number turns white).
            const TColor dayColor = !inMonth ? OutsideDayColor : IsWeekendIndex(c) ? WeekendDayColor : WeekdayDayColor;
            const QColor entryColor = ToQColor(inMonth ? TColors::WindowText : OutsideEntryColor);
            day->setColor(ToQColor(isToday ? dayColor : TColors::BtnFace));
            day->setFontColor(ToQColor(isToday ? TColors::White : dayColor));
            if (isToday)
                if (TPanel *head = ScheduleChildNamed<TPanel>(calendar, weekNameName(c)))
                    SetFontBold(head, true);
            // The first of a month shows a year-month-day caption sized to the cell width divided
            // by its length, so a 100 px cell and an 8-character caption give 12; other days use
            // 90 % of the height.
            if (d.day() == 1) {
                const QString caption = QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
                day->setCaption(caption);
                SetFontSize(day, std::max(1, day->width() / int(caption.size())));
            } else {
                day->setCaption(QString::number(d.day()));
                SetFontSize(day, std::max(1, day->height() * 9 / 10));
            }
            // Every label and overflow button is hidden and the button's text cleared, so
            // PlaceScheduleRecord fills lines from the first and counts overflow from zero.
            for (QWidget *child : day->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                child->hide();
                if (auto *line = qobject_cast<TLabel *>(child))
                    line->setFontColor(entryColor);
                else if (auto *button = qobject_cast<TButton *>(child)) {
                    setButtonFontColor(button, entryColor);
                    button->setText(QString());
                }
            }
        }
}

void PlaceScheduleRecord(QWidget *calendar, int dayNo, const QString &date, const QString &caption,
                         const QString &key)
{
    // Day numbers outside the shown days are ignored.
    if (dayNo < 0 || dayNo >= ScheduleShownDays)
        return;
    // With seven columns, day 9 lies in row 1, column 2.
    const int r = dayNo / Columns;
    const int c = dayNo % Columns;
    TPanel *day = ScheduleChildNamed<TPanel>(calendar, dayName(r, c));
    if (!day)
        return;
    TButton *more = ScheduleChildNamed<TButton>(day, moreName(r, c));
    // Hidden here and shown again only if this entry overflows.
    if (more)
        more->hide();
    // The first hidden label takes the entry; the search stops at the first missing index.
    for (int n = 0;; ++n) {
        TLabel *line = ScheduleChildNamed<TLabel>(day, lineName(r, c, n));
        if (!line)
            break;
        if (line->isHidden()) {
            line->setText(caption);
            SetHelpKeyword(line, key);
            line->show();
            return;
        }
    }
    if (!more)
        return;
    const QString text = more->text();
    const qsizetype plus = text.indexOf(u'+');
    bool ok = false;
    // Reads the count after "+"; a text with no "+" or no number counts as 0, so the first
    // overflow shows "+1" and the next "+2".
    const int counted = plus < 0 ? 0 : text.mid(plus + 1).toInt(&ok);
    more->setText(QStringLiteral("+") + QString::number((ok ? counted : 0) + 1));
    // The help keyword holds the day's date text, which OpenMoreOnClick passes to the picker.
    SetHelpKeyword(more, date);
    more->show();
    more->raise();
}
