/*
 * Tests the date-range helpers behind search screens. Named ranges and last-N-days ranges are
 * computed from ProgramClock and written into a from/to pair of date edits. The tests also cover
 * how a "to" control finds its "from" partner, the error message for a missing control or range,
 * writing into data-bound edits, and the button handlers that open the calendar picker or the
 * quick date picker. The fixture lays out the pair and fixes the date service's computer clock,
 * while each test sets ProgramClock itself. TearDown hides any picker left open and clears the
 * calendar handler and range appliers, so no test carries state into the next.
 */
#include "foundation/daterange.h"
#include "foundation/programclock.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/datecalendarpicker.h"
#include "foundation/widgets/datetimecontrol.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/quickselectdate.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbdatetimeediteh.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QPlainTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

int rangeIndex(const QString &code)
{
    TDatetimeRangeType r;
    // The lookup's return value is ignored, so the code must be one registered by
    // RegisterDateRanges, which SetUp calls first.
    FindDateRangeByCode(code, r);
    return r.Index;
}

// A search panel's pair as the screens lay it out: "from" edit, "~" label, "to" edit, all
// registered with the form in that order. The program's clock is set per case.
class DateTimeControlTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterDateRanges();
        // With the last argument true, the edits show the time part, as the expectations below
        // show; the partner test's edits pass false and show the date only.
        from = CreateDBDateEdit(&form, &form, 0, 0, 140, 24, 0, QStringLiteral("From"), QStringLiteral("D"), {},
                                QString(), {}, true);
        CreateLabel(&form, &form, 144, 0, 20, 24, QStringLiteral("~"), QString(), Qt::AlignHCenter, {}, false);
        to = CreateDBDateEdit(&form, &form, 168, 0, 140, 24, 0, QStringLiteral("To"), QStringLiteral("D"), {},
                              QStringLiteral("<="), {}, true);
        savedNow = DateServices().computerNow;
        // The computer clock sets the calendar's default year; the ranges read ProgramClock
        // instead.
        DateServices().computerNow = [] { return EncodeDateTime(2024, 5, 15, 10, 0, 0); };
    }
    void TearDown() override
    {
        // Passing false only looks up, so nothing is created when the test opened no picker.
        if (auto *picker = DateCalendarPickerForm(false)) {
            picker->hide();
            picker->InputControl = nullptr;
        }
        if (auto *quick = QuickSelectDateForm(false))
            quick->hide();
        // Removes the handlers that InstallDateControls may have installed.
        SetDateCalendarHandler({});
        SetDateRangeAppliers({}, {});
        DateServices().computerNow = savedNow;
    }
    QWidget form;
    TDateTimeEditEh *from = nullptr;
    TDateTimeEditEh *to = nullptr;
    std::function<TDateTime()> savedNow;
};

} // namespace

TEST_F(DateTimeControlTest, NamedRangesFillThePairFromTheProgramClock)
{
    struct Case {
        TDateTime now;
        const char *code;
        const char *begin;
        const char *end;
    } cases[] = {
        {EncodeDateTime(2022, 8, 21, 14), "ThisWeek", "2022-08-15 00:00:00", "2022-08-21 23:59:59"},
        {EncodeDateTime(2022, 8, 21, 14), "LastWeek", "2022-08-08 00:00:00", "2022-08-14 23:59:59"},
        {EncodeDateTime(2022, 3, 31, 9), "LastMonth", "2022-02-01 00:00:00", "2022-02-28 23:59:59"},
        {EncodeDateTime(2024, 3, 31, 9), "LastMonth", "2024-02-01 00:00:00", "2024-02-29 23:59:59"},
        {EncodeDateTime(2022, 5, 10), "ThisQuarter", "2022-04-01 00:00:00", "2022-06-30 23:59:59"},
        {EncodeDateTime(2022, 5, 10), "LastQuarter", "2022-01-01 00:00:00", "2022-03-31 23:59:59"},
        {EncodeDateTime(2023, 1, 1, 0, 0, 1), "Yesterday", "2022-12-31 00:00:00", "2022-12-31 23:59:59"},
        {EncodeDateTime(2023, 2, 15), "LastYear", "2022-01-01 00:00:00", "2022-12-31 23:59:59"},
        {EncodeDateTime(2023, 1, 20), "LastMonth", "2022-12-01 00:00:00", "2022-12-31 23:59:59"},
        {EncodeDateTime(2023, 2, 15), "Today", "2023-02-15 00:00:00", "2023-02-15 23:59:59"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        ProgramClock().Set(c.now);
        from->clear();
        to->clear();
        // Only the "to" edit is passed; the "from" edit, two components earlier, receives the
        // begin time.
        EXPECT_TRUE(ApplyDatetimeRange(to, rangeIndex(QString::fromLatin1(c.code))));
        EXPECT_EQ(from->text(), QString::fromLatin1(c.begin));
        EXPECT_EQ(to->text(), QString::fromLatin1(c.end));
    }
}

TEST_F(DateTimeControlTest, LastDaysRunFromTheClockBackToTheEndOfItsDay)
{
    struct Case {
        int days;
        const char *begin;
    } cases[] = {{1, "2024-02-28 14:05:00"}, {2, "2024-02-27 14:05:00"}, {7, "2024-02-22 14:05:00"},
                 {30, "2024-01-30 14:05:00"}, {365, "2023-03-01 14:05:00"}}; // 2023 has no 29 February
    // From is the clock minus N days at the same 14:05, and to is the end of the clock's day; 30
    // days back from 2024-02-29 is 2024-01-30.
    ProgramClock().Set(EncodeDateTime(2024, 2, 29, 14, 5, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_TRUE(ApplyLastDaysRange(to, c.days));
        EXPECT_EQ(from->text(), QString::fromLatin1(c.begin));
        EXPECT_EQ(to->text(), QStringLiteral("2024-02-29 23:59:59"));
    }
}

TEST_F(DateTimeControlTest, OnlyTheComponentTwoPlacesBeforeIsThePartner)
{
    const TDateTime begin = EncodeDateTime(2022, 1, 1);
    const TDateTime end = EncodeDateTime(2022, 1, 31, 23, 59, 59);

    // The "to" edit first, or second, of its owner: no partner, only its own value.
    for (int before = 0; before < 2; ++before) {
        SCOPED_TRACE(before);
        QWidget owner;
        TDateTimeEditEh *other = nullptr;
        if (before)
            other = CreateDBDateEdit(&owner, &owner, 0, 0, 140, 24, 0, QString(), QString(), {}, {}, {}, false);
        TDateTimeEditEh *alone =
            CreateDBDateEdit(&owner, &owner, 0, 30, 140, 24, 0, QString(), QString(), {}, {}, {}, false);
        // The end value is passed before the begin value.
        EXPECT_TRUE(SetDateRangeValues(alone, end, begin));
        EXPECT_EQ(alone->text(), QStringLiteral("2022-01-31"));
        if (other) {
            EXPECT_TRUE(other->text().isEmpty());
        }
    }

    // Two places before is not a date edit: only the "to" value.
    QWidget owner;
    CreateEdit(&owner, &owner, 0, 0, 100, 24, 0, QString(), QString(), {}, {}, false, false, false, {}, QString());
    CreateLabel(&owner, &owner, 0, 0, 20, 24, QStringLiteral("~"), QString(), Qt::AlignHCenter, {}, false);
    TDateTimeEditEh *last = CreateDBDateEdit(&owner, &owner, 0, 30, 140, 24, 0, QString(), QString(), {}, {}, {}, false);
    EXPECT_TRUE(SetDateRangeValues(last, end, begin));
    EXPECT_EQ(last->text(), QStringLiteral("2022-01-31"));

    // A control inside the edit (its button) finds the edit.
    auto *inner = to->findChild<QToolButton *>();
    ASSERT_NE(inner, nullptr);
    // The tool button inside the fixture's "to" edit leads up to that edit, which does have a
    // partner, so both edits are filled.
    EXPECT_TRUE(SetDateRangeValues(inner, end, begin));
    EXPECT_EQ(to->text(), QStringLiteral("2022-01-31 23:59:59"));
    EXPECT_EQ(from->text(), QStringLiteral("2022-01-01 00:00:00"));

    // No date edit anywhere up the chain: nothing, still true.
    QWidget plain;
    EXPECT_TRUE(SetDateRangeValues(&plain, end, begin));
}

TEST_F(DateTimeControlTest, NoControlOrNoRangeIsAnError)
{
    struct Case {
        const char *name;
        std::function<bool()> apply;
    } cases[] = {
        {"range without control", [] { return ApplyDatetimeRange(nullptr, 0); }},
        {"days without control", [] { return ApplyLastDaysRange(nullptr, 7); }},
        {"unknown range", [this] { return ApplyDatetimeRange(to, 99); }},
        {"negative range", [this] { return ApplyDatetimeRange(to, -1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        // Each failure opens a modal message box; the callback reads its title and rejects it so
        // that the call can return.
        WhenModalShown([&] {
            TfrmMessageDialog *box = MessageDialog();
            shown = box->txtTitle->toPlainText();
            box->reject();
        });
        EXPECT_FALSE(c.apply());
        EXPECT_TRUE(shown.contains(QStringLiteral("[Proc Datetime Range] Error"))) << shown.toStdString();
        EXPECT_TRUE(to->text().isEmpty());
    }
}

TEST_F(DateTimeControlTest, BoundEditsWriteTheRangeIntoTheirFields)
{
    TClientDataSet ds;
    defineFields(ds, {{"Begin", TFieldType::DateTime}, {"End", TFieldType::DateTime}});
    appendRows(ds, {{QVariant(), QVariant()}});
    ds.First();
    TDataSource source(&ds);
    QWidget owner;
    auto *b = CreateDBDateTimeEdit(&owner, &owner, 0, 0, 140, 24, 0, QString(), QStringLiteral("Begin"), {}, {}, {},
                                   &source, false, true);
    CreateLabel(&owner, &owner, 0, 0, 20, 24, QStringLiteral("~"), QString(), Qt::AlignHCenter, {}, false);
    auto *e = CreateDBDateTimeEdit(&owner, &owner, 0, 30, 140, 24, 0, QString(), QStringLiteral("End"), {}, {}, {},
                                   &source, false, true);
    ASSERT_NE(b, nullptr);
    ProgramClock().Set(EncodeDateTime(2022, 5, 10, 8));
    // ThisMonth on 2022-05-10 spans 1 to 31 May, and it is written into the Begin and End fields
    // of the current record.
    EXPECT_TRUE(ApplyDatetimeRange(e, rangeIndex(QStringLiteral("ThisMonth"))));
    EXPECT_EQ(DateTimeToText(ds.FieldByName(QStringLiteral("Begin")).AsDateTime()),
              QStringLiteral("2022-05-01 00:00:00"));
    EXPECT_EQ(DateTimeToText(ds.FieldByName(QStringLiteral("End")).AsDateTime()),
              QStringLiteral("2022-05-31 23:59:59"));
}

TEST_F(DateTimeControlTest, ButtonHandlersOpenTheCalendarOnTheComputerDate)
{
    struct Case {
        const char *name;
        std::function<void(QWidget *)> press;
        bool handled;
    } cases[] = {
        {"button edit", [](QWidget *w) { TDateTimeControlClass::DBButtonEditSelectDate(w); }, false},
        {"date edit", [](QWidget *w) {
             bool handled = false;
             TDateTimeControlClass::DBButtonEditEh_SelectDate(w, handled);
             EXPECT_TRUE(handled);
         }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.press(to);
        TfrmDateCalendarPicker *picker = DateCalendarPickerForm(false);
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(picker->isVisible());
        EXPECT_EQ(picker->InputControl, to);
        // The edit is empty, so the year comes from the fixture's computer clock.
        EXPECT_EQ(picker->YearInShowing, 2024);
        picker->hide();
    }
}

TEST_F(DateTimeControlTest, GridButtonOpensTheCalendarOnlyForAnEditableGrid)
{
    TClientDataSet ds;
    defineFields(ds, {{"Name", TFieldType::WideString}, {"Due", TFieldType::Date}});
    appendRows(ds, {{QStringLiteral("a"), QVariant()}});
    ds.First();
    TDataSource source(&ds);
    auto *grid = new TDBGridEh(&form);
    grid->setDataSource(&source);

    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly);
        if (auto *picker = DateCalendarPickerForm(false))
            picker->hide();
        grid->setReadOnly(readOnly);
        bool handled = false;
        // The grid's viewport is passed, so the handler starts from a child of the grid. A
        // read-only grid neither opens the picker nor reports handled.
        TDateTimeControlClass::DBGridEhColumn_OnEditButtonClick(grid->viewport(), handled);
        TfrmDateCalendarPicker *picker = DateCalendarPickerForm(false);
        const bool shown = picker && picker->isVisible();
        EXPECT_EQ(shown, !readOnly);
        EXPECT_EQ(handled, !readOnly);
    }

    // The column whose button was pressed becomes the selected one and takes the day.
    DateCalendarPickerForm()->hide();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // The selection starts on the Name column; pressing the Due column's button moves the
    // selection there, so the day lands in Due and Name stays "a".
    TDateTimeControlClass::GridEditButtonClick(grid, grid->findColumn(QStringLiteral("Due")));
    TfrmDateCalendarPicker *picker = DateCalendarPickerForm(false);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->InputControl, grid);
    CallOnClick(picker->dayLabel(5, 2, 3)); // 2024-05-15
    EXPECT_EQ(DateToYMDText(ds.FieldByName(QStringLiteral("Due")).AsDateTime()), QStringLiteral("2024-05-15"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("a"));
}

TEST_F(DateTimeControlTest, InstalledHandlersServeTheFactoryEditsAndTheQuickPicker)
{
    // Once installed, the button of a factory-made edit opens the picker on that edit.
    InstallDateControls();
    to->clickButton();
    TfrmDateCalendarPicker *picker = DateCalendarPickerForm(false);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->InputControl, to);
    CallOnClick(picker->dayLabel(5, 0, 3)); // Wednesday 2024-05-01
    EXPECT_EQ(to->text(), QStringLiteral("2024-05-01"));

    // A quick-picker tile now fills the pair through the owner's components.
    ProgramClock().Set(EncodeDateTime(2022, 8, 21, 14));
    // The quick picker's tile fills the pair through the same partner lookup.
    TfrmQuickSelectDate::ClickToQuickSelectDatetime(to);
    TfrmQuickSelectDate *quick = QuickSelectDateForm(false);
    ASSERT_NE(quick, nullptr);
    ASSERT_TRUE(CallOnClick(quick->rangeTile(QStringLiteral("LastWeek"))));
    EXPECT_EQ(from->text(), QStringLiteral("2022-08-08 00:00:00"));
    EXPECT_EQ(to->text(), QStringLiteral("2022-08-14 23:59:59"));
    EXPECT_FALSE(quick->isVisible());
    TfrmQuickSelectDate::ClickToQuickSelectDatetime(to);
    // The same quick form is reused. Three days back from 2022-08-21 14:00 gives 2022-08-18
    // 14:00:00, and the range ends at the end of the clock's day.
    ASSERT_TRUE(CallOnClick(quick->daysTile(3)));
    EXPECT_EQ(from->text(), QStringLiteral("2022-08-18 14:00:00"));
    EXPECT_EQ(to->text(), QStringLiteral("2022-08-21 23:59:59"));
}
