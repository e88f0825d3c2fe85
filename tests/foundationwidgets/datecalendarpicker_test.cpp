/*
 * Checks the year-at-a-glance date picker. It covers the fixed layout of twelve month sheets, the
 * dates and colours of each sheet's 42 day cells, and how today and the current month are marked.
 * It also covers which year the picker opens on, and how a clicked day, the today label, keys and
 * loss of focus end a pick. Every test works on the form returned by DateCalendarPickerForm, so
 * SetUp and TearDown hide it, clear its input control, and swap the date service's computer clock
 * for a fixed moment and back again. Days are located through their hint text in year-month-day
 * form, and picks are driven through CallOnClick on the labels.
 */
#include "foundation/widgets/datecalendarpicker.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/shape.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"

#include <gtest/gtest.h>

namespace {

// Day colours: Grey for weekdays inside the month, Red for weekend days inside it, Dark for cells
// outside it and for the separator lines.
const QColor Grey(128, 128, 128);
const QColor Dark(40, 40, 40);
const QColor Red(255, 0, 0);

QColor colorOf(const TLabel *l)
{
    // Text colour of a label, the role the picker colours days, captions and year labels with.
    return l->palette().color(QPalette::WindowText);
}

// The computer's clock is fixed at Wednesday 2024-05-15 10:00 for every case.
class DateCalendarPickerTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved so TearDown can restore the clock for later tests.
        saved = DateServices().computerNow;
        DateServices().computerNow = [] { return EncodeDateTime(2024, 5, 15, 10, 0, 0); };
        // Passing true obtains the form; other tests pass false and check for null, so false only
        // looks up an existing one.
        form = DateCalendarPickerForm(true);
        form->hide();
    }
    void TearDown() override
    {
        form->hide();
        // The controls handed to the picker are destroyed at the end of each test, so the picker
        // must not keep pointing at one.
        form->InputControl = nullptr;
        DateServices().computerNow = saved;
    }
    // Opens on a year without going through the pointer placement.
    void openOn(const QVariant &date, QWidget *control = nullptr)
    {
        TDateTime unused = 0;
        // The non-modal call returns at once, so the result parameter is not used.
        ShowDateCalendarPicker(control, date, false, unused);
    }
    TLabel *cellWithHint(const QString &hint) const
    {
        // Scans all 504 cells in month order and returns the first match, so a date that also
        // fills the trailing dark cells of the previous month's sheet is found there (2024-03-01
        // lies in the February sheet's last row). Returns nullptr when no cell carries the hint.
        for (TLabel *l : form->DayControlArray)
            if (Hint(l) == hint)
                return l;
        return nullptr;
    }
    std::function<TDateTime()> saved;
    TfrmDateCalendarPicker *form = nullptr;
};

} // namespace

TEST_F(DateCalendarPickerTest, LayoutFigures)
{
    EXPECT_EQ(form->objectName(), QStringLiteral("frmDateCalendarPicker"));
    EXPECT_EQ(form->size(), QSize(900, 584));
    ASSERT_EQ(form->MonthControlArray.size(), 12);
    // Six week rows of seven cells for each month.
    ASSERT_EQ(form->DayControlArray.size(), 12 * 42);
    ASSERT_EQ(form->weekdayLabels().size(), 12 * 7);

    // Month captions: three to a column, columns 24 px apart.
    struct Sheet {
        int month, x, y;
    } sheets[] = {{1, 76, 4},   {2, 76, 196},  {3, 76, 388},  {4, 268, 4},  {6, 268, 388},
                  {7, 460, 4},  {9, 460, 388}, {10, 652, 4},  {12, 652, 388}};
    for (const Sheet &s : sheets) {
        SCOPED_TRACE(s.month);
        TLabel *caption = form->MonthControlArray[s.month - 1];
        EXPECT_EQ(caption->geometry(), QRect(s.x, s.y, 168, 24));
        // The weekday row under it, then six week rows of 24-px cells.
        EXPECT_EQ(form->weekdayLabels()[(s.month - 1) * 7]->geometry(), QRect(s.x, s.y + 24, 24, 24));
        EXPECT_EQ(form->dayLabel(s.month, 0, 0)->geometry(), QRect(s.x, s.y + 48, 24, 24));
        // Row 5, column 6 sits 6 × 24 = 144 right and 48 + 5 × 24 = 168 down from the caption's
        // corner.
        EXPECT_EQ(form->dayLabel(s.month, 5, 6)->geometry(), QRect(s.x + 144, s.y + 168, 24, 24));
        EXPECT_EQ(form->dayLabel(s.month, 0, 0)->font().pointSize(), 12);
    }

    // Index 0 heads the column of cells 0, 7, 14 and so on, which the colour test below treats as
    // weekend together with column 6.
    const QStringList heads = {QStringLiteral("⑦"), QStringLiteral("①"), QStringLiteral("②"), QStringLiteral("③"),
                               QStringLiteral("④"), QStringLiteral("⑤"), QStringLiteral("⑥")};
    for (int d = 0; d < 7; ++d) {
        EXPECT_EQ(form->weekdayLabels()[d]->text(), heads[d]);
        EXPECT_EQ(form->weekdayLabels()[d]->font().pointSize(), 14);
    }

    // Separators half a cell right of each finished column, the middle one 2 px wide.
    ASSERT_EQ(form->separators().size(), 3);
    // 256 = 76 + 168 + 12, the first column's right edge plus half a cell; 448 and 640 follow the
    // same way from 268 and 460.
    const QRect lines[] = {QRect(256, 0, 1, 584), QRect(448, 0, 2, 584), QRect(640, 0, 1, 584)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form->separators()[i]->geometry(), lines[i]);
        EXPECT_EQ(form->separators()[i]->penColor(), Dark);
    }

    EXPECT_EQ(form->closeLabel()->geometry(), QRect(872, 4, 24, 24));
    EXPECT_EQ(form->closeLabel()->text(), QStringLiteral(" X "));
    EXPECT_EQ(form->todayLabel()->geometry(), QRect(824, 76, 72, 24));
    EXPECT_EQ(form->todayLabel()->text(), QStringLiteral("今天"));

    // (584 - 8) / 24 year labels from y 4; the middle one bold and white.
    ASSERT_EQ(form->YearControlArray.size(), 24);
    EXPECT_EQ(form->YearControlArray.first()->geometry(), QRect(4, 4, 48, 24));
    // The last label sits at 4 + 23 × 24 = 556. Slot 12 is the one holding the shown year.
    EXPECT_EQ(form->YearControlArray.last()->geometry(), QRect(4, 556, 48, 24));
    EXPECT_TRUE(form->YearControlArray[12]->font().bold());
    EXPECT_EQ(colorOf(form->YearControlArray[12]), QColor(Qt::white));
    EXPECT_FALSE(form->YearControlArray[11]->font().bold());
}

TEST_F(DateCalendarPickerTest, MonthSheetsStartOnSundayAndColourTheirDays)
{
    struct Case {
        int year, month;
        // firstIndex is the weekday of the 1st counted from Sunday as 0. firstCell lies that many
        // days before the 1st, and lastCell lies 41 days after firstCell. For 2024-02 the 1st is a
        // Thursday, index 4, so the sheet runs from 2024-01-28 to 2024-03-09.
        int firstIndex; // cell of the 1st
        int days;
        const char *firstCell;
        const char *lastCell;
    } cases[] = {
        {2023, 10, 0, 31, "2023-10-01", "2023-11-11"}, // starts on a Sunday
        {2024, 2, 4, 29, "2024-01-28", "2024-03-09"},  // leap February
        {2023, 2, 3, 28, "2023-01-29", "2023-03-11"},
        {2100, 2, 1, 28, "2100-01-31", "2100-03-13"},  // century, not leap
        {2000, 2, 2, 29, "2000-01-30", "2000-03-11"},  // 400-year leap
        {2022, 1, 6, 31, "2021-12-26", "2022-02-05"},  // 1st on a Saturday, back across the year
        {2024, 12, 0, 31, "2024-12-01", "2025-01-11"}, // forward across the year
        {2025, 1, 3, 31, "2024-12-29", "2025-02-08"},
        {2024, 9, 0, 30, "2024-09-01", "2024-10-12"},
    };
    // No case is May 2024, whose today cell is painted white and would break the colour count.
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2").arg(c.year).arg(c.month).toStdString());
        form->ShowYear(c.year);
        EXPECT_EQ(Hint(form->dayLabel(c.month, 0, 0)), QString::fromLatin1(c.firstCell));
        EXPECT_EQ(Hint(form->dayLabel(c.month, 5, 6)), QString::fromLatin1(c.lastCell));
        TLabel *first = form->DayControlArray[(c.month - 1) * 42 + c.firstIndex];
        EXPECT_EQ(first->text(), QStringLiteral("01"));
        int inMonth = 0;
        for (int i = 0; i < 42; ++i) {
            TLabel *cell = form->DayControlArray[(c.month - 1) * 42 + i];
            const bool in = i >= c.firstIndex && i < c.firstIndex + c.days;
            const bool weekend = i % 7 == 0 || i % 7 == 6;
            if (!in)
                EXPECT_EQ(colorOf(cell), Dark) << i;
            else
                inMonth += colorOf(cell) == (weekend ? Red : Grey);
        }
        EXPECT_EQ(inMonth, c.days);
    }
}

TEST_F(DateCalendarPickerTest, TodayAndCurrentMonthStandOut)
{
    form->ShowYear(2024);
    TLabel *today = cellWithHint(QStringLiteral("2024-05-15"));
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(colorOf(today), QColor(Qt::white));
    EXPECT_TRUE(today->font().bold());
    EXPECT_FALSE(cellWithHint(QStringLiteral("2024-05-16"))->font().bold());
    // Caption index 4 is May, the month of the fixed clock.
    EXPECT_EQ(colorOf(form->MonthControlArray[4]), QColor(Qt::white));
    EXPECT_EQ(colorOf(form->MonthControlArray[3]), Grey);

    // The year column centres the shown year and underlines the current one.
    form->ShowYear(2020);
    EXPECT_EQ(form->YearControlArray[12]->text(), QStringLiteral("2020"));
    // The column runs from 2020 - 12 = 2008 to 2020 + 11 = 2031, so slot 16 holds 2024.
    EXPECT_EQ(form->YearControlArray[0]->text(), QStringLiteral("2008"));
    EXPECT_EQ(form->YearControlArray[23]->text(), QStringLiteral("2031"));
    EXPECT_TRUE(form->YearControlArray[16]->font().underline()); // 2024
    EXPECT_FALSE(form->YearControlArray[12]->font().underline());
    EXPECT_EQ(colorOf(form->MonthControlArray[4]), Grey);
    // Showing another year drops both marks: the May caption and 2020-05-15, a Friday, stay Grey.
    EXPECT_EQ(colorOf(cellWithHint(QStringLiteral("2020-05-15"))), Grey);
}

TEST_F(DateCalendarPickerTest, OpensOnTheGivenYearOrTheCurrentOne)
{
    struct Case {
        QVariant value;
        int year;
    } cases[] = {
        {QStringLiteral("20230105"), 2023},
        {QStringLiteral("2019-12-31 23:59:59"), 2019},
        {QDateTime(QDate(2031, 1, 1), QTime(0, 0)), 2031},
        {QStringLiteral("abc"), 2024},
        {QVariant(), 2024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        // IsOK is set first so the check proves that opening clears it.
        form->IsOK = true;
        openOn(c.value);
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->IsOK);
        EXPECT_EQ(form->YearInShowing, c.year);
        EXPECT_EQ(form->YearControlArray[12]->text(), QString::number(c.year));
        form->hide();
    }
}

TEST_F(DateCalendarPickerTest, YearLabelsSwitchTheShownYear)
{
    openOn(QStringLiteral("2024-01-01"));
    // Opened on 2024, slot 0 holds 2012. The column then re-centres on 2012, so slot 23 holds 2012
    // + 11 = 2023, and the picker stays open throughout.
    ASSERT_TRUE(CallOnClick(form->YearControlArray[0]));
    EXPECT_EQ(form->YearInShowing, 2012);
    ASSERT_TRUE(CallOnClick(form->YearControlArray[23]));
    EXPECT_EQ(form->YearInShowing, 2023);
    EXPECT_EQ(Hint(form->dayLabel(1, 0, 0)), QStringLiteral("2023-01-01"));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(DateCalendarPickerTest, ADayGoesIntoTheDateEditKeepingItsTime)
{
    QWidget host;
    struct Case {
        bool withTime;
        const char *before;
        int year;
        const char *day;
        const char *after;
    } cases[] = {
        {true, "2024-05-01 08:30:00", 2024, "2024-06-03", "2024-06-03 08:30:00"},
        {false, "2024-05-01", 2024, "2024-02-29", "2024-02-29"},
        {false, "", 2025, "2024-12-29", "2024-12-29"}, // a dark day of the next year's January sheet
        {true, "", 2024, "2024-12-31", "2024-12-31"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.after);
        auto *edit = new TDateTimeEditEh(&host);
        edit->setWithTime(c.withTime);
        edit->setText(QString::fromLatin1(c.before));
        int edits = 0;
        // Counts user-style edits; the pick is expected to emit textEdited exactly once.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [&] { ++edits; });
        openOn(QString::number(c.year), edit);
        // Sets the sheets to the case's year before the lookup of the cell.
        form->ShowYear(c.year);
        TLabel *cell = cellWithHint(QString::fromLatin1(c.day));
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(CallOnClick(cell));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.after));
        EXPECT_EQ(edits, 1);
        EXPECT_TRUE(form->IsOK);
        EXPECT_EQ(DateToYMDText(form->ResultDateValue), QString::fromLatin1(c.day));
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(DateCalendarPickerTest, ADayGoesIntoTheFieldOfABoundButtonEditOrGrid)
{
    TClientDataSet ds;
    defineFields(ds, {{"Name", TFieldType::WideString}, {"Due", TFieldType::Date}, {"Made", TFieldType::DateTime}});
    appendRows(ds, {{QStringLiteral("a"), QVariant(), QVariant()}, {QStringLiteral("b"), QVariant(), QVariant()}});
    ds.First();
    TDataSource source(&ds);
    QWidget host;

    auto *button = new TDBButtonEdit(&host);
    button->setDataSource(&source);
    button->setDataField(QStringLiteral("Due"));
    openOn(QStringLiteral("2024"), button);
    // The 2024-03-01 cell found here is a dark one in the February sheet, and it still writes its
    // own date into field Due of the current record.
    ASSERT_TRUE(CallOnClick(cellWithHint(QStringLiteral("2024-03-01"))));
    EXPECT_EQ(DateToYMDText(ds.FieldByName(QStringLiteral("Due")).AsDateTime()), QStringLiteral("2024-03-01"));
    // Posted so the first row's value is stored before the data set moves on.
    ds.Post();

    // The grid's selected field takes the day, on the grid's current row.
    auto *grid = new TDBGridEh(&host);
    grid->setDataSource(&source);
    ds.Next();
    const int made = ds.FieldByName(QStringLiteral("Made")).Index();
    // Row index 1 and the column of the field Made, matching the data set's current second record.
    grid->setCurrentIndex(grid->model()->index(1, made));
    openOn(QStringLiteral("2023"), grid);
    ASSERT_TRUE(CallOnClick(cellWithHint(QStringLiteral("2023-12-31"))));
    // A date-time field takes the picked day at midnight.
    EXPECT_EQ(DateTimeToText(ds.FieldByName(QStringLiteral("Made")).AsDateTime()),
              QStringLiteral("2023-12-31 00:00:00"));
    // The second row's Due stays null, and the current record is still row 2.
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("Due")).IsNull());
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST_F(DateCalendarPickerTest, TodayLabelSwitchesYearFirstThenTakesToday)
{
    QWidget host;
    auto *edit = new TDateTimeEditEh(&host);
    openOn(QStringLiteral("2022-07-01"), edit);
    // While another year is shown, the first click only moves to the current year; the edit stays
    // empty and the picker stays open.
    ASSERT_TRUE(CallOnClick(form->todayLabel()));
    EXPECT_EQ(form->YearInShowing, 2024);
    EXPECT_FALSE(form->IsOK);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(edit->text().isEmpty());

    ASSERT_TRUE(CallOnClick(form->todayLabel()));
    EXPECT_TRUE(form->IsOK);
    EXPECT_EQ(edit->text(), QStringLiteral("2024-05-15"));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(DateCalendarPickerTest, ModalUseAnswersTheDayOrNothing)
{
    QWidget host;
    auto *edit = new TDateTimeEditEh(&host);
    struct Case {
        const char *name;
        std::function<void(TfrmDateCalendarPicker *)> answer;
        bool taken;
        const char *result;
    } cases[] = {
        {"day", [](TfrmDateCalendarPicker *f) { CallOnClick(f->dayLabel(2, 3, 4)); }, true, "2022-02-24"},
        {"escape", [](TfrmDateCalendarPicker *f) { PressKey(f, Qt::Key_Escape); }, false, ""},
        {"close label", [](TfrmDateCalendarPicker *f) { CallOnClick(f->closeLabel()); }, false, ""},
        {"year only", [](TfrmDateCalendarPicker *f) {
             // A year click keeps the picker open; FormDeactivate then ends the pick without a
             // day.
             CallOnClick(f->YearControlArray[13]);
             f->FormDeactivate();
         }, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        edit->clear();
        // -1 marks a result that a cancelled pick must leave untouched.
        TDateTime result = -1;
        // The answer runs once the modal loop has shown the picker, so the call below can return.
        WhenModalShown([&] { c.answer(form); });
        const bool taken = ShowDateCalendarPicker(edit, QStringLiteral("2022-02-10"), true, result);
        EXPECT_EQ(taken, c.taken);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.result));
        if (c.taken)
            EXPECT_EQ(DateToYMDText(result), QString::fromLatin1(c.result));
        else
            EXPECT_EQ(result, -1);
    }
}

TEST_F(DateCalendarPickerTest, KeysGoToTheSharedHandler)
{
    struct Case {
        int key;
        bool closes;
    } cases[] = {{Qt::Key_Escape, true}, {Qt::Key_Return, false}, {Qt::Key_F5, false}, {Qt::Key_Space, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        openOn(QStringLiteral("2024-01-01"));
        PressKey(form, c.key);
        EXPECT_EQ(form->isVisible(), !c.closes);
        EXPECT_FALSE(form->IsOK);
        form->hide();
    }
}

TEST_F(DateCalendarPickerTest, LosingTheFocusHidesIt)
{
    openOn(QStringLiteral("2024-01-01"));
    form->FormDeactivate();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->IsOK);
}

TEST_F(DateCalendarPickerTest, ClickableLabelsLightUpUnderThePointer)
{
    openOn(QStringLiteral("2024-01-01"));
    TLabel *day = cellWithHint(QStringLiteral("2024-01-02")); // grey
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(day, &enter);
    EXPECT_TRUE(day->autoFillBackground());
    // 128 darkened twice: 128 * 2 / 3 = 85, then 56.
    EXPECT_EQ(day->palette().color(QPalette::Window), QColor(56, 56, 56));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(day, &leave);
    EXPECT_FALSE(day->autoFillBackground());

    // Captions do not react.
    QCoreApplication::sendEvent(form->MonthControlArray[0], &enter);
    EXPECT_FALSE(form->MonthControlArray[0]->autoFillBackground());
}

TEST_F(DateCalendarPickerTest, OpenedFromAModalDialogItBelongsToThatDialog)
{
    QDialog dialog;
    auto *edit = new TDateTimeEditEh(&dialog);
    QWidget *ownerWhileModal = nullptr;
    bool shownWhileModal = false;
    WhenModalShown([&] {
        // Opened from inside the dialog's modal loop, the picker gets the dialog as parent yet
        // stays a window of its own.
        PickDateForControl(edit);
        TfrmDateCalendarPicker *f = DateCalendarPickerForm(false);
        ownerWhileModal = f->parentWidget();
        shownWhileModal = f->isVisible() && f->isWindow();
        // May 2024 starts on a Wednesday, index 3, so row 0, column 3 is the 1st.
        CallOnClick(f->dayLabel(5, 0, 3)); // 2024-05-01
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(ownerWhileModal, &dialog);
    EXPECT_TRUE(shownWhileModal);
    EXPECT_EQ(edit->text(), QStringLiteral("2024-05-01"));

    // Outside any dialog it is the application's own window again.
    form = DateCalendarPickerForm(true);
    openOn(QStringLiteral("2024"));
    EXPECT_EQ(form->parentWidget(), nullptr);
    EXPECT_TRUE(form->isWindow());
}

TEST_F(DateCalendarPickerTest, ActivatingAnotherWindowHidesIt)
{
    QWidget other;
    other.show();
    openOn(QStringLiteral("2024"));
    form->activateWindow();
    QCoreApplication::processEvents();
    if (!form->isActiveWindow())
        GTEST_SKIP() << "this display does not pass the activation around";
    other.activateWindow();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->IsOK);
}
