// The employee schedule's month calendar over the demo account set on the real stand-in,
// opened as the program opens it (the "frmEmployeeSchedule" list screen calls it after its
// showing): six weeks from the Sunday on or before the first of the month, the entries
// placed in their days (the first and last shown day included, days outside and entries
// without content left out), "+1", "+2" on a full day, the colours of today's cell, the
// employee filter, add and open through the edit screen (a scripted stand-in for it),
// delete with its question and a refused delete shown without a refresh, and a new
// layout when the screen changes size. A picture of the calendar is saved.
#include "basedata/employeeschedule.h"
#include "tests/basedata/basedatalisttesting.h"

#include "basedata/basedataeditlink.h"
#include "foundation/datefunctions.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messagedialog.h"
#include "platform/stringlist.h"
#include "platform/widgets/color.h"
#include "platform/widgets/controlevents.h"
#include "server/interfacehints.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/support/scriptededitform.h"
#include "tests/support/sqlitefile.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QTextEdit>
#include <sqlite3.h>

namespace {

using Step = TScriptedEditStep;

// Records the pop-up button lists and the buttons they offer.
class TPopupRecorder final : public TMessageWindows {
public:
    void showFloatMessage(const TFloatMessageRequest &) override {}
    bool showTreeViewDialog(const QString &, bool) override { return false; }
    void showPopupButtonList(const TPopupButtonListRequest &r) override
    {
        QList<TButton *> offered;
        for (int i = 0; r.buttons && i < r.buttons->Count(); ++i)
            offered << r.buttons->ObjectAs<TButton>(i);
        shown << offered;
    }
    QList<QList<TButton *>> shown;
};

struct TSeenBox {
    int kind = -1;
    QString title;
};

// One value of the account set's database file (empty when there is none).
QString QueryText(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    QString value;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return value;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

QDate D(const char *text)
{
    return QDate::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd"));
}

// How many entry lines a day of that height holds: lines 16 high from top 2, 4 apart, while
// the line's bottom stays inside the day.
int LinesFor(int height)
{
    int n = 0;
    while (2 + n * 20 + 16 <= height)
        ++n;
    return n;
}

class ScheduleCalendar : public TBaseDataListFixture<1366> {
protected:
    void SetUp() override
    {
        TBaseDataListFixture<1366>::SetUp();
        DateServices().computerNow = [this] { return today; };
        driver.On([this](QWidget *w) {
            auto *d = qobject_cast<TfrmMessageDialog *>(w);
            if (!d || !started)
                return false;
            boxes.push_back({d->DialogType, d->txtTitle->toPlainText().replace(QStringLiteral("\r\n"), QStringLiteral("\n"))});
            if (d->DialogType == DialogTypeAsk)
                PressKey(d, answerYes ? Qt::Key_Return : Qt::Key_Escape);
            if (d->isVisible())
                d->reject();
            return true;
        });
        Start();
        started = true;
        RegisterScriptedEditForm(*ctx().FormFactory);
        auto recorder = std::make_unique<TPopupRecorder>();
        popups = recorder.get();
        SetMessageWindows(std::move(recorder));
    }
    void TearDown() override
    {
        SetMessageWindows(nullptr);
        ScriptedEditScript().Reset();
        DateServices().computerNow = nullptr;
        TBaseDataListFixture<1366>::TearDown();
    }

    QString databaseFile() const
    {
        return QDir(server->DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
    }
    // A schedule row written on the server behind the client's back, stamped a little
    // before now (after the demo's stamps, before anything the stand-in stamps later).
    void AddEntry(int no, int employee, const QString &date, const QString &content, int secondsAgo = 600)
    {
        ExecOnDatabaseFile(databaseFile(),
                           QStringLiteral("insert into EmployeeSchedule (EmployeeScheduleNo, EmployeeScheduleCode, "
                                          "EmployeeScheduleName, EmployeeNo, ScheduleDate, Content, EditDate) values "
                                          "(%1, 'T%1', 'T%1', %2, '%3', %4, datetime('now', '-%5 seconds'))")
                               .arg(no)
                               .arg(employee)
                               .arg(date)
                               .arg(content.isNull() ? QStringLiteral("null") : u'\'' + content + u'\'')
                               .arg(secondsAgo));
    }
    QString EmployeeName(int no) const
    {
        return QueryText(databaseFile(), QStringLiteral("select EmployeeName from Employee where EmployeeNo = %1").arg(no));
    }

    TfrmBaseData *OpenSchedule()
    {
        TfrmBaseData *list = Show(QStringLiteral("frmEmployeeSchedule"));
        return list;
    }
    template <class T> static T *Named(TfrmBaseData *list, const QString &name)
    {
        return list->findChild<T *>(name);
    }
    static TPanel *Day(TfrmBaseData *list, int r, int c)
    {
        return Named<TPanel>(list, QStringLiteral("EmployeeSchedule_panelDay_%1_%2").arg(r).arg(c));
    }
    static TButton *More(TfrmBaseData *list, int r, int c)
    {
        return Named<TButton>(list, QStringLiteral("EmployeeSchedule_dynamicbtnOpenMore_%1_%2").arg(r).arg(c));
    }
    static QWidget *DateControl(TfrmBaseData *list)
    {
        return Named<QWidget>(list, QStringLiteral("dynamicEmployeeSchedule_ScheduleDate"));
    }
    // Types a date into the bar's date control; its change refreshes the calendar.
    static void ChooseDate(TfrmBaseData *list, const QString &date)
    {
        ASSERT_NE(DateControl(list), nullptr);
        SetControlValue(DateControl(list), date, true);
    }
    // The bar's search button: the calendar loaded again.
    static void Search(TfrmBaseData *list)
    {
        auto *bar = Named<TPanel>(list, QStringLiteral("EmployeeSchedule_SearchPanel"));
        ASSERT_NE(bar, nullptr);
        for (TButton *b : bar->findChildren<TButton *>(Qt::FindDirectChildrenOnly))
            if (b->text().startsWith(QStringLiteral("搜索"))) {
                b->click();
                return;
            }
        FAIL() << "no search button";
    }
    // The shown entry lines of a day, as "caption" texts in line order.
    static QStringList Lines(TfrmBaseData *list, int r, int c)
    {
        QStringList out;
        for (int n = 0;; ++n) {
            auto *line = Named<TLabel>(list, QStringLiteral("EmployeeSchedule_LabelDay_%1_%2_%3").arg(r).arg(c).arg(n));
            if (!line)
                break;
            if (!line->isHidden())
                out << line->text();
        }
        return out;
    }
    // Every shown line of the calendar with its key.
    static QHash<QString, QString> ShownKeys(TfrmBaseData *list)
    {
        QHash<QString, QString> keys;
        for (TLabel *line : list->findChildren<TLabel *>())
            if (line->objectName().startsWith(QStringLiteral("EmployeeSchedule_LabelDay_")) && !line->isHidden())
                keys.insert(HelpKeyword(line), line->text());
        return keys;
    }
    static TLabel *LineWithKey(TfrmBaseData *list, const QString &key)
    {
        for (TLabel *line : list->findChildren<TLabel *>())
            if (line->objectName().startsWith(QStringLiteral("EmployeeSchedule_LabelDay_")) && !line->isHidden() &&
                HelpKeyword(line) == key)
                return line;
        return nullptr;
    }
    int LinesPerDay(TfrmBaseData *list) { return LinesFor(Day(list, 0, 0)->height()); }

    TDateTime today = EncodeDateTime(2024, 6, 19, 10, 0, 0); // a Wednesday
    TPopupRecorder *popups = nullptr;
    std::vector<TSeenBox> boxes;
    bool answerYes = true;
    bool started = false;
};

} // namespace

// The first shown day is the Sunday on or before the first of the month: the month itself
// when it starts on a Sunday; 42 days follow.
TEST(ScheduleRange, TheSundayOnOrBeforeTheFirstOfTheMonth)
{
    const struct {
        const char *date;
        const char *first;
    } cases[] = {
        {"2024-09-15", "2024-09-01"}, // September 2024 starts on a Sunday
        {"2023-10-31", "2023-10-01"}, // so does October 2023
        {"2024-06-19", "2024-05-26"}, // June 2024 starts on a Saturday
        {"2024-02-29", "2024-01-28"}, // February 2024 on a Thursday
        {"2024-07-01", "2024-06-30"}, // July 2024 on a Monday
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(ScheduleFirstDay(D(c.date)), D(c.first));
    }
}

// The calendar replaces the list when the list screen shows: the bar and the grid hidden,
// the search bar with its add button, the week-day heads and 42 days; a month starting on a
// Sunday starts on its first day, the 42nd day closes the sixth week.
TEST_F(ScheduleCalendar, TheListScreenShowsSixWeeksFromTheSundayBeforeTheMonth)
{
    TfrmBaseData *list = OpenSchedule();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(Named<TPanel>(list, QStringLiteral("EmployeeSchedule_Panel")), nullptr);
    EXPECT_TRUE(list->pnlBaseDataOperatingButton->isHidden());
    EXPECT_TRUE(list->pnlMain->isHidden());
    // The date control starts on today by the computer's clock.
    EXPECT_EQ(ControlCaption(DateControl(list)), QStringLiteral("2024-06-19"));
    auto *add = Named<TButton>(list, QStringLiteral("EmployeeSchedule_dynamicButton_Add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), list->btnAdd->text());
    auto *remove = Named<TButton>(list, QStringLiteral("EmployeeSchedule_dynamicButton_Delete"));
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isHidden());
    EXPECT_EQ(remove->text(), list->btnDelete->text());

    const char16_t *weekdays[] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
    for (int c = 0; c < 7; ++c) {
        auto *head = Named<TPanel>(list, QStringLiteral("EmployeeSchedule_panelWeekName_%1").arg(c));
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->caption(), QString::fromUtf16(weekdays[c]));
        EXPECT_EQ(head->fontColor() == ToQColor(TColors::Red), c == 0 || c == 6) << c;
    }

    const struct {
        const char *chosen;
        const char *first;
    } months[] = {{"2024-09-15", "2024-09-01"}, {"2024-06-19", "2024-05-26"}};
    for (const auto &m : months) {
        SCOPED_TRACE(m.chosen);
        ChooseDate(list, QLatin1String(m.chosen));
        QDate date, first, last;
        GetScheduleRange(*list, date, first, last);
        EXPECT_EQ(date, D(m.chosen));
        EXPECT_EQ(first, D(m.first));
        EXPECT_EQ(last, D(m.first).addDays(41));
        int days = 0;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 7; ++c) {
                TPanel *day = Day(list, r, c);
                ASSERT_NE(day, nullptr);
                ++days;
                const QDate d = D(m.first).addDays(r * 7 + c);
                // The first of a month reads as a date; other days as their number.
                const QString caption =
                    d.day() == 1 ? QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day())
                                 : QString::number(d.day());
                EXPECT_EQ(day->caption(), caption) << r << "," << c;
            }
        EXPECT_EQ(days, 42);
    }
    EXPECT_EQ(Day(list, 6, 0), nullptr);
    EXPECT_EQ(Named<TPanel>(list, QStringLiteral("EmployeeSchedule_panelDay_0_7")), nullptr);

    // Shown again, the calendar is the one already built, over the list again.
    list->close();
    list->pnlMain->show();
    ShowAndSettle(list);
    EXPECT_EQ(list->findChildren<TPanel *>(QStringLiteral("EmployeeSchedule_Panel")).size(), 1);
    EXPECT_TRUE(list->pnlMain->isHidden());
    EXPECT_TRUE(list->pnlBaseDataOperatingButton->isHidden());

    // A text that is no date goes back to today.
    SetControlValue(DateControl(list), QStringLiteral("no date"), false);
    EXPECT_EQ(GetScheduleDate(*list), D("2024-06-19"));
    EXPECT_EQ(ControlCaption(DateControl(list)), QStringLiteral("2024-06-19"));
}

// The entries of June 2024's six weeks: on the first and the last shown day placed, the day
// before and after not, an entry without content not; each line reads "name: content" (and
// " | remark" when the module has a remark field) and carries its record's key.
TEST_F(ScheduleCalendar, EntriesOnTheFirstAndLastShownDayArePlacedAndOutsideNot)
{
    AddEntry(101, 5, QStringLiteral("2024-05-26"), QStringLiteral("第一天"));
    AddEntry(102, 4, QStringLiteral("2024-07-06"), QStringLiteral("最后一天"));
    AddEntry(103, 5, QStringLiteral("2024-05-25"), QStringLiteral("前一天"));
    AddEntry(104, 4, QStringLiteral("2024-07-07"), QStringLiteral("后一天"));
    AddEntry(105, 5, QStringLiteral("2024-06-10"), QString());
    AddEntry(106, 5, QStringLiteral("2024-06-11"), QStringLiteral(""));
    TfrmBaseData *list = OpenSchedule();
    ASSERT_NE(list, nullptr);

    EXPECT_EQ(Lines(list, 0, 0), QStringList{EmployeeName(5) + QStringLiteral(": 第一天")});
    EXPECT_EQ(Lines(list, 5, 6), QStringList{EmployeeName(4) + QStringLiteral(": 最后一天")});
    const QHash<QString, QString> shown = ShownKeys(list);
    EXPECT_TRUE(shown.contains(QStringLiteral("101")));
    EXPECT_TRUE(shown.contains(QStringLiteral("102")));
    for (const char *outside : {"103", "104", "105", "106"})
        EXPECT_FALSE(shown.contains(QLatin1String(outside))) << outside;
    // The demo's own June entries (24th, 25th, 28th, 30th) in their days.
    EXPECT_EQ(shown.size(), 6) << QStringList(shown.values()).join(u'|').toStdString();
    EXPECT_EQ(Lines(list, 5, 0), QStringList{EmployeeName(6) + QStringLiteral(": 月末全盘")}); // 2024-06-30
    EXPECT_TRUE(Lines(list, 1, 2).isEmpty()) << "2024-06-11: an empty content";

    // With a remark field, a remark follows the content after " | ".
    TModuleClass &schedule = module(QStringLiteral("frmEmployeeSchedule"));
    const QString remarkField = schedule.RemarkField;
    schedule.RemarkField = QStringLiteral("Remark");
    ExecOnDatabaseFile(databaseFile(), QStringLiteral("update EmployeeSchedule set Remark = '带样衣', EditDate = "
                                                      "datetime('now', '-60 seconds') where EmployeeScheduleNo = 101"));
    Search(list);
    schedule.RemarkField = remarkField;
    EXPECT_EQ(Lines(list, 0, 0), QStringList{EmployeeName(5) + QStringLiteral(": 第一天 | 带样衣")});

    // Chosen one month later, the first day is the 30th of June: the 26th of May leaves.
    ChooseDate(list, QStringLiteral("2024-07-15"));
    EXPECT_FALSE(ShownKeys(list).contains(QStringLiteral("101")));
    EXPECT_TRUE(ShownKeys(list).contains(QStringLiteral("104")));
    EXPECT_EQ(Lines(list, 0, 0), QStringList{EmployeeName(6) + QStringLiteral(": 月末全盘")});
}

// An employee chosen in the bar narrows the calendar to that employee's entries; the "+n"
// button's picker opens on the day with the employee's key.
TEST_F(ScheduleCalendar, TheChosenEmployeeNarrowsTheEntries)
{
    TfrmBaseData *list = OpenSchedule();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(ShownKeys(list).size(), 4);
    EXPECT_EQ(ScheduleMoreSearchValues(*list, QStringLiteral("2024-06-12")),
              QStringList{QStringLiteral("ScheduleDate=2024-06-12")});
    QWidget *employee = Named<QWidget>(list, QStringLiteral("dynamicEmployeeSchedule_EmployeeName"));
    ASSERT_NE(employee, nullptr);
    SetButtonEditValue(employee, 5, EmployeeName(5), true);
    EXPECT_EQ(ShownKeys(list).keys(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(ScheduleMoreSearchValues(*list, QStringLiteral("2024-06-12")),
              (QStringList{QStringLiteral("EmployeeNo=5"), QStringLiteral("ScheduleDate=2024-06-12")}));
    SetButtonEditValue(employee, 0, QString(), true);
    EXPECT_EQ(ShownKeys(list).size(), 4);
}

// A day with more entries than lines counts the rest on its button: "+1", then "+2"; the
// button carries the day's date. A day that fits shows no button.
TEST_F(ScheduleCalendar, AFullDayCountsTheRestOnItsButton)
{
    TfrmBaseData *list = OpenSchedule();
    ASSERT_NE(list, nullptr);
    const int fit = LinesPerDay(list);
    ASSERT_GT(fit, 0);
    // 2024-06-12: row 2, column 3.
    int no = 200;
    for (int i = 0; i < fit; ++i)
        AddEntry(++no, 2, QStringLiteral("2024-06-12"), QStringLiteral("会议%1").arg(i));
    const struct {
        int extra;
        const char *caption; // empty: no button
    } steps[] = {{0, ""}, {1, "+1"}, {1, "+2"}};
    int secondsAgo = 500;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.caption);
        // Each later entry stamped after the ones before, so the next sync brings it.
        for (int i = 0; i < s.extra; ++i, secondsAgo -= 100) {
            ++no;
            AddEntry(no, 2, QStringLiteral("2024-06-12"), QStringLiteral("追加%1").arg(no), secondsAgo);
        }
        Search(list);
        EXPECT_EQ(Lines(list, 2, 3).size(), fit);
        TButton *more = More(list, 2, 3);
        ASSERT_NE(more, nullptr);
        if (*s.caption == 0) {
            EXPECT_TRUE(more->isHidden());
        } else {
            EXPECT_FALSE(more->isHidden());
            EXPECT_EQ(more->text(), QLatin1String(s.caption));
            EXPECT_EQ(HelpKeyword(more), QStringLiteral("2024-06-12"));
        }
        EXPECT_TRUE(More(list, 2, 2)->isHidden());
    }
}

// Today's day takes its colour as background with a white number and its week-day head
// turns bold; other days show their number in their light colour on button face, and days
// outside the month list their entries in grey.
TEST_F(ScheduleCalendar, TodaysCellAndTheOtherDaysColours)
{
    const QColor face = ToQColor(TColors::BtnFace);
    const QColor white = ToQColor(TColors::White);
    const struct {
        const char *name;
        TDateTime today;
        int r, c;
        TColor colour;
    } cases[] = {
        {"a weekday of the month", EncodeDateTime(2024, 6, 19, 9), 3, 3, 0xC0C0C0},
        {"a Saturday of the month", EncodeDateTime(2024, 6, 22, 9), 3, 6, 0xD0D0FF},
        {"a Sunday of the month", EncodeDateTime(2024, 6, 2, 9), 1, 0, 0xD0D0FF},
        {"a day of the next month", EncodeDateTime(2024, 7, 2, 9), 5, 2, 0xE0E0E0},
    };
    AddEntry(301, 3, QStringLiteral("2024-05-27"), QStringLiteral("五月"));
    TfrmBaseData *list = OpenSchedule();
    ASSERT_NE(list, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        today = c.today;
        ChooseDate(list, QStringLiteral("2024-06-15"));
        Search(list);
        TPanel *day = Day(list, c.r, c.c);
        EXPECT_EQ(day->color(), ToQColor(c.colour));
        EXPECT_EQ(day->fontColor(), white);
        for (int col = 0; col < 7; ++col) {
            auto *head = Named<TPanel>(list, QStringLiteral("EmployeeSchedule_panelWeekName_%1").arg(col));
            EXPECT_EQ(head->font().bold(), col == c.c) << col;
        }
        // The other kinds of day, none of them today.
        const struct {
            int r, c;
            TColor number;
        } others[] = {{3, 4, 0xC0C0C0}, {3, 0, 0xD0D0FF}, {0, 1, 0xE0E0E0}, {5, 6, 0xE0E0E0}};
        for (const auto &o : others) {
            if (o.r == c.r && o.c == c.c)
                continue;
            EXPECT_EQ(Day(list, o.r, o.c)->color(), face) << o.r << "," << o.c;
            EXPECT_EQ(Day(list, o.r, o.c)->fontColor(), ToQColor(o.number)) << o.r << "," << o.c;
        }
    }
    // Entries outside the month in grey, inside it in the window's text colour.
    TLabel *may = LineWithKey(list, QStringLiteral("301"));
    ASSERT_NE(may, nullptr);
    EXPECT_EQ(may->palette().color(QPalette::WindowText), ToQColor(0x808080));
    TLabel *june = LineWithKey(list, QStringLiteral("4"));
    ASSERT_NE(june, nullptr);
    EXPECT_EQ(june->palette().color(QPalette::WindowText), ToQColor(TColors::WindowText));
    // The first of June reads as a date, as large as the day's width allows.
    TPanel *first = Day(list, 0, 6);
    EXPECT_EQ(first->caption(), QStringLiteral("2024-6-1"));
    EXPECT_EQ(first->font().pointSize(), first->width() / 8);
}

// Add and open go through the edit screen: add in mode 1 without a key, an entry line in
// mode 2 on its key (mode 3, view, without the edit right); a save loads the calendar again.
TEST_F(ScheduleCalendar, AddAndOpenThroughTheEditScreen)
{
    TfrmBaseData *list = OpenSchedule();
    ASSERT_NE(list, nullptr);
    ScriptedEditScript().react = [this](const TBaseDataEditLaunch &launch) {
        if (launch.editTypeFlag == 1)
            AddEntry(401, 7, QStringLiteral("2024-06-20"), QStringLiteral("新增的日程"), 60);
        return launch.editTypeFlag == 3 ? Step::Cancel() : Step::Save(launch.keyText.isEmpty() ? QStringLiteral("401") : launch.keyText);
    };
    auto *add = Named<TButton>(list, QStringLiteral("EmployeeSchedule_dynamicButton_Add"));
    ASSERT_NE(add, nullptr);
    // The add button carries the list's caption and so its key, which reaches it while the
    // list's own button is hidden with the bar.
    ASSERT_TRUE(add->text().endsWith(QStringLiteral("(F2)"))) << add->text().toStdString();
    PressKey(list, Qt::Key_F2);
    ASSERT_EQ(ScriptedEditScript().launches.size(), 1u);
    EXPECT_EQ(ScriptedEditScript().launches[0].editTypeFlag, 1);
    EXPECT_TRUE(ScriptedEditScript().launches[0].keyText.isEmpty());
    EXPECT_TRUE(ScriptedEditScript().launches[0].fieldValueList.isEmpty());
    EXPECT_EQ(Lines(list, 3, 4), QStringList{EmployeeName(7) + QStringLiteral(": 新增的日程")});

    const struct {
        const char *name;
        bool editRight;
        int mode;
    } cases[] = {{"with the edit right", true, 2}, {"without it", false, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEditScript().launches.clear();
        list->btnEdit->setEnabled(c.editRight);
        TLabel *line = LineWithKey(list, QStringLiteral("3"));
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(CallOnClick(line));
        ASSERT_EQ(ScriptedEditScript().launches.size(), 1u);
        EXPECT_EQ(ScriptedEditScript().launches[0].editTypeFlag, c.mode);
        EXPECT_EQ(ScriptedEditScript().launches[0].keyText, QStringLiteral("3"));
    }
}

// A right click on an entry offers the delete button alone; it asks first, and only the
// server's 0 deletes: a refusal or an unreachable server (whatever its number) is shown as an
// error and the calendar stays as it was; a deletion loads the calendar again.
TEST_F(ScheduleCalendar, DeleteAsksAndARefusalIsShownWithoutARefresh)
{
    TfrmBaseData *list = OpenSchedule();
    ASSERT_NE(list, nullptr);
    TLabel *line = LineWithKey(list, QStringLiteral("2"));
    ASSERT_NE(line, nullptr);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), line->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(line, &click);
    ASSERT_EQ(popups->shown.size(), 1);
    ASSERT_EQ(popups->shown[0].size(), 1);
    TButton *remove = popups->shown[0][0];
    ASSERT_EQ(remove, Named<TButton>(list, QStringLiteral("EmployeeSchedule_dynamicButton_Delete")));
    EXPECT_EQ(HelpKeyword(remove), QStringLiteral("2"));

    // Something new on the server that only a refresh would show.
    AddEntry(501, 8, QStringLiteral("2024-06-13"), QStringLiteral("服务器上新增"), 120);
    const int networkHint = ctx().Call.NetworkConnectionErrorHintNo;
    ASSERT_GT(networkHint, 0);
    const struct {
        const char *name;
        bool yes;
        int networkErrorNo; // 0: the server is reached
        QString error;      // empty: no error shown
    } refusals[] = {
        {"answered no", false, 0, QString()},
        {"unreachable", true, networkHint, GetInterfaceHintText(ctx().Call, networkHint)},
        // A number below 0 is no deletion either.
        {"unreachable, hint unknown", true, -1, QStringLiteral("未知错误。")},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name);
        boxes.clear();
        answerYes = r.yes;
        if (r.networkErrorNo != 0) {
            ctx().Call.NetworkConnectionErrorHintNo = r.networkErrorNo;
            server->Command(QStringLiteral("drop"));
            server->Command(QStringLiteral("drop"));
        }
        EXPECT_TRUE(CallOnClick(remove));
        ctx().Call.NetworkConnectionErrorHintNo = networkHint;
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front().kind, DialogTypeAsk);
        EXPECT_EQ(boxes.front().title, QStringLiteral("删除 1 个 ... \n确定要删除该资料吗？"));
        if (r.error.isEmpty()) {
            EXPECT_EQ(boxes.size(), 1u);
        } else {
            EXPECT_EQ(boxes.back().kind, DialogTypeError);
            EXPECT_TRUE(boxes.back().title.contains(r.error)) << boxes.back().title.toStdString();
        }
        EXPECT_NE(LineWithKey(list, QStringLiteral("2")), nullptr);
        EXPECT_EQ(LineWithKey(list, QStringLiteral("501")), nullptr) << "not refreshed";
        EXPECT_EQ(QueryText(databaseFile(), QStringLiteral("select count(*) from EmployeeSchedule where EmployeeScheduleNo = 2")),
                  QStringLiteral("1"));
    }

    boxes.clear();
    answerYes = true;
    EXPECT_TRUE(CallOnClick(remove));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().kind, DialogTypeAsk);
    EXPECT_EQ(QueryText(databaseFile(), QStringLiteral("select count(*) from EmployeeSchedule where EmployeeScheduleNo = 2")),
              QStringLiteral("0"));
    EXPECT_EQ(LineWithKey(list, QStringLiteral("2")), nullptr);
    EXPECT_NE(LineWithKey(list, QStringLiteral("501")), nullptr) << "refreshed";
}

// A new size lays the days out again: columns of a seventh of the calendar's width, rows
// of a sixth of its height below the heads, as many lines as a day now holds, and the
// entries placed anew (a day that lost lines counts the rest on its button).
TEST_F(ScheduleCalendar, ANewSizeLaysTheCalendarOutAgain)
{
    int no = 600;
    for (int i = 0; i < 3; ++i)
        AddEntry(++no, 2, QStringLiteral("2024-06-12"), QStringLiteral("会议%1").arg(i));
    TfrmBaseData *list = OpenSchedule();
    ASSERT_NE(list, nullptr);
    auto *calendar = Named<TPanel>(list, QStringLiteral("EmployeeSchedule_Calendar"));
    ASSERT_NE(calendar, nullptr);
    const struct {
        int width, height;
    } sizes[] = {{1366, 700}, {900, 380}, {1200, 560}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(s.width).arg(s.height).toStdString());
        list->resize(s.width, s.height);
        QCoreApplication::processEvents();
        const int w = calendar->width() / 7;
        const int h = (calendar->height() - 24) / 6;
        ASSERT_GT(h, 0);
        EXPECT_EQ(Day(list, 5, 6)->geometry(), QRect(6 * w, 24 + 5 * h, w, h));
        EXPECT_EQ(Named<TPanel>(list, QStringLiteral("EmployeeSchedule_panelWeekName_6"))->geometry(),
                  QRect(6 * w, 0, w, 24));
        const int fit = LinesFor(h);
        EXPECT_EQ(Lines(list, 2, 3).size(), std::min(fit, 3));
        TButton *more = More(list, 2, 3);
        EXPECT_EQ(more->geometry(), QRect(w - 32, h - 24, 32, 24));
        if (fit < 3) {
            EXPECT_FALSE(more->isHidden());
            EXPECT_EQ(more->text(), QStringLiteral("+%1").arg(3 - fit));
        } else {
            EXPECT_TRUE(more->isHidden());
        }
        // No line beyond those the day holds.
        EXPECT_EQ(Named<TLabel>(list, QStringLiteral("EmployeeSchedule_LabelDay_2_3_%1").arg(fit)), nullptr);
        EXPECT_NE(Named<TLabel>(list, QStringLiteral("EmployeeSchedule_LabelDay_2_3_%1").arg(fit - 1)), nullptr);
    }
}

// Opened as the user opens it, in its tab of the main window: the calendar fills the tab
// and follows its size. The picture: June 2024 with the demo's entries, a full day and today.
TEST_F(ScheduleCalendar, OpenedInItsTabWithAPicture)
{
    int no = 700;
    const char16_t *contents[] = {u"晨会", u"拜访苏州美衣服饰商行", u"面料打样确认", u"秋季新款评审", u"出差宁波",
                                  u"供应商对账"};
    for (int i = 0; i < 6; ++i)
        AddEntry(++no, 2 + i % 5, QStringLiteral("2024-06-12"), QString::fromUtf16(contents[i]));
    AddEntry(++no, 3, QStringLiteral("2024-06-03"), QStringLiteral("月初盘点"));
    AddEntry(++no, 7, QStringLiteral("2024-06-19"), QStringLiteral("客户回访"));
    AddEntry(++no, 8, QStringLiteral("2024-06-19"), QStringLiteral("样衣寄送"));
    TModuleForm *form = nullptr;
    ASSERT_TRUE(ctx().Forms->OpenModule(module(QStringLiteral("frmEmployeeSchedule")), QString(), &form));
    auto *list = qobject_cast<TfrmBaseData *>(form);
    ASSERT_NE(list, nullptr);
    lists << QPointer<TfrmBaseData>(list);
    TPanel *calendar = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        calendar = Named<TPanel>(list, QStringLiteral("EmployeeSchedule_Calendar"));
        return calendar && calendar->isVisible() && LineWithKey(list, QStringLiteral("709"));
    }));
    EXPECT_TRUE(list->pnlMain->isHidden());
    auto *outer = Named<TPanel>(list, QStringLiteral("EmployeeSchedule_Panel"));
    EXPECT_EQ(outer->geometry(), list->rect());
    const int w = calendar->width() / 7;
    const int h = (calendar->height() - 24) / 6;
    EXPECT_EQ(Day(list, 5, 6)->geometry(), QRect(6 * w, 24 + 5 * h, w, h));
    EXPECT_EQ(Lines(list, 3, 3).size(), 2);
    EXPECT_FALSE(More(list, 2, 3)->isHidden());
    SaveScreenshot(main.get(), QStringLiteral("basedata_employee_schedule"));
}

// The overflow button opens the schedule's own selection form on that day (and the chosen
// employee), and whatever is chosen there changes nothing in the calendar.
TEST_F(ScheduleCalendar, TheOverflowButtonOpensThePickerOnItsDay)
{
    TfrmBaseData *list = OpenSchedule();
    ASSERT_NE(list, nullptr);
    const int fit = LinesPerDay(list);
    ASSERT_GT(fit, 0);
    int no = 300;
    for (int i = 0; i <= fit; ++i)
        AddEntry(++no, 2, QStringLiteral("2024-06-12"), QStringLiteral("培训%1").arg(i), 500 - i);
    Search(list);
    TButton *more = More(list, 2, 3);
    ASSERT_NE(more, nullptr);
    ASSERT_FALSE(more->isHidden());

    QStringList presets;
    QString selectName;
    int selections = 0;
    driver.On([&](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        auto *picker = dialog ? dialog->findChild<TfrmBaseData *>() : nullptr;
        if (!picker || !picker->btnSelect || !picker->btnSelect->isVisible() || dialog->property("served").toBool())
            return false;
        dialog->setProperty("served", true);
        ++selections;
        presets = picker->SearchByFieldValueList;
        selectName = picker->objectName();
        picker->btnSelect->click(); // a choice, which the calendar does not use
        return true;
    });
    more->click();
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(selectName, u"frmEmployeeSchedule_63");
    EXPECT_TRUE(presets.contains(QStringLiteral("ScheduleDate=2024-06-12"))) << presets.join(u'|').toStdString();
    EXPECT_EQ(more->text(), u"+1");
    EXPECT_EQ(Lines(list, 2, 3).size(), fit);
}
