// The painting rules of the base-data list grid, as tables of cases: the shared cell rules
// (ratio bar, date age, colour box), shelf life and stock limits, the due contact, and the
// list's own rules in their order; then the rules painted for real through a grid, with a
// picture of it.
#include "basedata/basedatacellpaint.h"
#include "basedata/contactrules.h"
#include "basedata/gridcellpaint.h"
#include "basedata/shelflife.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/modulemetadata.h"
#include "platform/widgets/color.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tuple>

namespace {

// Returns midnight of the given day plus h hours. One TDateTime unit is a day, which the tests
// rely on in expressions such as now - 40 and now + 1.0 / 24.
TDateTime day(int y, int m, int d, int h = 0)
{
    return EncodeDateTime(y, m, d, h);
}

// Colours are numbers in blue-green-red byte order, as the colour-box cases show by turning
// 0x0000FF into QColor(255, 0, 0).
const QColor LightRed = ToQColor(0xC8C8FF);
const QColor Red = ToQColor(0x0000FF);
const QColor VeryLightGrey = ToQColor(0xF0F0F0);

// One row data set: the fields named, each with its value (invalid: Null).
using TCells = std::initializer_list<std::tuple<const char *, TFieldType, QVariant>>;
// set() closes the data set and rebuilds its fields, so one TOneRow can serve several cases.
// WideString fields get size 40 and others 0. An invalid QVariant leaves its field Null.
struct TOneRow {
    TClientDataSet ds;
    TOneRow() = default;
    explicit TOneRow(TCells cells) { set(cells); }
    void set(TCells cells)
    {
        ds.Close();
        ds.FieldDefs().Clear();
        for (const auto &[name, type, value] : cells)
            ds.FieldDefs().Add(QString::fromLatin1(name), type, type == TFieldType::WideString ? 40 : 0);
        ds.CreateDataSet();
        ds.Append();
        int i = 0;
        for (const auto &[name, type, value] : cells) {
            if (value.isValid())
                ds.Fields(i).SetAsVariant(value);
            ++i;
        }
        // Posting ends the append, so the data set is browsing its one row when row() wraps it.
        ds.Post();
    }
    TDataRow row() const { return TDataRow(ds); }
};

} // namespace

TEST(GridCellRules, RatioBarWidthAndColour)
{
    struct Case {
        double ratio;
        int width;
        bool drawn;
        int barWidth;
        QColor colour;
    } cases[] = {
        {0, 100, false, 0, {}},
        {-0.5, 100, false, 0, {}},
        {0.004, 100, false, 0, {}}, // rounds to no pixel
        {0.25, 100, true, 25, QColor(200, 255, 200)},
        {0.333, 90, true, 30, QColor(200, 255, 200)},
        {1, 80, true, 80, QColor(128, 255, 128)},
        {1.5, 80, true, 80, QColor(48, 200, 48)}, // never wider than the column
    };
    // The bar is the ratio times the column width, rounded and capped at the width. For example,
    // 0.333 × 90 = 29.97 gives 30, 0.004 × 100 = 0.4 gives no pixel and so no bar, and 1.5 × 80 is
    // capped at 80. A zero or negative ratio draws nothing and leaves the colour invalid.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ratio);
        TGridCellPaint p;
        EXPECT_EQ(DrawCellRatioBar(c.ratio, c.width, p), c.drawn);
        EXPECT_EQ(p.barWidth, c.barWidth);
        EXPECT_EQ(p.barColor, c.colour);
    }
}

TEST(GridCellRules, DateGreysByAge)
{
    // At 10:00 each case is a whole number of days old, so the cases sit exactly on the band
    // edges. Up to 7 days is black, 8 to 30 is grey 32, 31 to 91 is grey 64, 92 to 365 is grey 96,
    // and anything older is grey 128.
    const TDateTime now = day(2024, 6, 30, 10);
    struct Case {
        int daysOld;
        int grey;
    } cases[] = {{0, 0}, {7, 0}, {8, 32}, {30, 32}, {31, 64}, {91, 64}, {92, 96}, {365, 96}, {366, 128}, {2000, 128}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.daysOld);
        TGridCellPaint p;
        EXPECT_TRUE(DrawDateCellByAge(QVariant(now - c.daysOld), now, p));
        EXPECT_EQ(p.fontColor, QColor(c.grey, c.grey, c.grey));
    }
    TGridCellPaint none;
    EXPECT_FALSE(DrawDateCellByAge(QVariant(), now, none));
    EXPECT_TRUE(none.isPlain());
}

TEST(GridCellRules, ColourBoxTakesItsValueAndAContrastingFont)
{
    TModuleFieldClass box;
    box.ControlTypeCode = QStringLiteral("ColorBox");
    TModuleFieldClass text;
    text.ControlTypeCode = QStringLiteral("Edit");
    struct Case {
        const TModuleFieldClass *field;
        QVariant value;
        bool drawn;
        QColor background, font;
    } cases[] = {
        {&box, QVariant(0x0000FF), true, QColor(255, 0, 0), QColor(255, 255, 255)}, // mean 85: dark
        {&box, QVariant(0xF0F0F0), true, QColor(240, 240, 240), QColor(0, 0, 0)},
        {&box, QVariant(0x808080), true, QColor(128, 128, 128), QColor(0, 0, 0)}, // 128 is not below 127
        {&box, QVariant(), false, {}, {}},
        {&text, QVariant(0x0000FF), false, {}, {}},
        {nullptr, QVariant(0x0000FF), false, {}, {}},
    };
    // The font is white when the mean of the three channels is below 127 and black otherwise. A
    // Null value, a field that is not a ColorBox, or no field at all paints nothing and leaves
    // every colour invalid.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        TGridCellPaint p;
        EXPECT_EQ(DrawColorBoxCell(c.field, c.value, p), c.drawn);
        EXPECT_EQ(p.background, c.background);
        EXPECT_EQ(p.fontColor, c.font);
        EXPECT_EQ(p.swatch, c.background); // the colour itself in place of its number
    }
}

TEST(ShelfLifeRules, DatesRemainingDaysAndWarnings)
{
    struct Case {
        const char *what;
        int shelfLife;
        QVariant production;
        TDateTime now;
        bool expired, nearExpiry;
        int remaining;
    } cases[] = {
        {"two days left of thirty: near", 30, QStringLiteral("2024-03-01"), day(2024, 3, 29, 15), false, true, 2},
        {"three days left of thirty", 30, QStringLiteral("2024-03-01"), day(2024, 3, 28), false, false, 3},
        {"expiry day itself is near", 30, QStringLiteral("2024-03-01"), day(2024, 3, 31, 23), false, true, 0},
        {"a day after expiry", 30, QStringLiteral("2024-03-01"), day(2024, 4, 1), true, false, -1},
        // 2024 has 366 days: a year's shelf life from 2024-01-01 ends on 2024-12-31.
        {"four days left of a year", 365, QStringLiteral("2024-01-01"), day(2024, 12, 27), false, false, 4},
        {"three days left of a year", 365, QStringLiteral("2024-01-01"), day(2024, 12, 28), false, true, 3},
        {"one day left of ten", 10, QStringLiteral("2024-03-01"), day(2024, 3, 10), false, true, 1},
        {"two days left of ten", 10, QStringLiteral("2024-03-01"), day(2024, 3, 9), false, false, 2},
        {"no shelf life", 0, QStringLiteral("2024-03-01"), day(2025, 3, 1), false, false, -365},
        {"no production date", 30, QVariant(), day(2024, 3, 29), false, false, 0},
    };
    // Expiry is the production date plus the shelf life, so day 1 plus 30 days gives day 31.
    // Remaining days count calendar days, so 15:00 two days before still has 2. Near expiry begins
    // at 2 days left for a 30-day shelf life, 3 for 365 and 1 for 10, and it includes the expiry
    // day itself; -1 is expired. With no shelf life, even 365 days on, nothing is painted.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TOneRow r({{"ShelfLifeDays", TFieldType::Integer, c.shelfLife},
                   {"ProductionDate", TFieldType::Date, c.production},
                   {"ExpirationDate", TFieldType::Date, QVariant()}});
        TShelfLifeDates dates;
        // Passing true takes the production date from the row. Passing false works from the
        // expiration date instead, as the next test shows.
        const bool known = GetShelfLifeDates(r.row(), true, c.now, {}, dates);
        EXPECT_EQ(known, c.production.isValid());
        if (known) {
            EXPECT_EQ(dates.remainingDays, c.remaining);
            // The expiration lies exactly shelfLife TDateTime units, that is days, after
            // production.
            EXPECT_EQ(dates.expirationDate - dates.productionDate, c.shelfLife);
        }
        // near starts true so that the check proves the warning call writes false when the goods
        // are not near expiry.
        bool near = true;
        EXPECT_EQ(GetShelfLifeWarning(r.row(), c.now, {}, near), c.expired);
        EXPECT_EQ(near, c.nearExpiry);
        TGridCellPaint p;
        EXPECT_EQ(DrawShelfLifeWarningRow(r.row(), c.now, {}, p), c.expired || c.nearExpiry);
        // Expired rows paint red text on pink, and near rows blue text on pale blue. Every other
        // row stays plain.
        if (c.expired) {
            EXPECT_EQ(p.fontColor, QColor(255, 0, 0));
            EXPECT_EQ(p.background, QColor(255, 200, 200));
        } else if (c.nearExpiry) {
            EXPECT_EQ(p.fontColor, QColor(64, 64, 200));
            EXPECT_EQ(p.background, QColor(200, 200, 255));
        } else {
            EXPECT_TRUE(p.isPlain());
        }
    }
}

TEST(ShelfLifeRules, ExpirationDateGivesProductionDateAndGoodsGiveTheShelfLife)
{
    // 30 days of shelf life, expiring on 2024-03-31: produced on 2024-03-01.
    TOneRow own({{"ShelfLifeDays", TFieldType::Integer, 30},
                 {"ProductionDate", TFieldType::Date, QVariant()},
                 {"ExpirationDate", TFieldType::Date, QStringLiteral("2024-03-31")}});
    TShelfLifeDates dates;
    ASSERT_TRUE(GetShelfLifeDates(own.row(), false, day(2024, 3, 29), {}, dates));
    EXPECT_EQ(dates.productionDate, day(2024, 3, 1));
    EXPECT_EQ(dates.remainingDays, 2);
    EXPECT_FALSE(GetShelfLifeDates(own.row(), true, day(2024, 3, 29), {}, dates)); // no production date

    // Without its own "ShelfLifeDays" the row's goods tell it.
    TOneRow stock({{"GoodsNo", TFieldType::Integer, 7},
                   {"ProductionDate", TFieldType::Date, QStringLiteral("2024-03-01")}});
    QString asked;
    // The lookup is handed the goods number as text, 7 becoming "7", and its answer is used as the
    // row's shelf life.
    const TGoodsShelfLifeLookup goods = [&asked](const QString &goodsNo) {
        asked = goodsNo;
        return 30;
    };
    ASSERT_TRUE(GetShelfLifeDates(stock.row(), true, day(2024, 3, 29), goods, dates));
    EXPECT_EQ(asked, QStringLiteral("7"));
    EXPECT_EQ(dates.shelfLifeDays, 30);
    EXPECT_EQ(dates.expirationDate, day(2024, 3, 31));
    bool near = false;
    // With the lookup's 30 days the row has 2 days left, so it is near expiry but not expired.
    EXPECT_FALSE(GetShelfLifeWarning(stock.row(), day(2024, 3, 29), goods, near));
    EXPECT_TRUE(near);

    // A data set without "ProductionDate" has no shelf life at all.
    TOneRow none({{"ExpirationDate", TFieldType::Date, QStringLiteral("2024-03-31")}});
    EXPECT_FALSE(GetShelfLifeDates(none.row(), false, day(2024, 3, 29), goods, dates));
}

TEST(StockLimitRules, LimitsMarkOnlyTheirOwnCell)
{
    struct Case {
        const char *what;
        QVariant quantity, minimum, maximum;
        bool below, above;
    } cases[] = {
        {"below the minimum", 3, 5, 100, true, false},
        {"at the minimum", 5, 5, 100, false, false},
        {"above the maximum", 101, 5, 100, false, true},
        {"a minimum of 0 never marks", -10, 0, 0, false, false},
        {"a negative minimum never marks", -10, -1, QVariant(), false, false},
        {"fractions compare as amounts", QStringLiteral("4.9999"), 5, QStringLiteral("4.9998"), true, true},
    };
    // Only limit cells are painted: the minimum cell red when the quantity is below it, the
    // maximum cell fuchsia when above, and the Quantity cell never. A minimum of 0 or below turns
    // the below check off. In the last case Currency keeps four decimals, so 4.9999 is both below
    // 5 and above 4.9998, and both cells are marked.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TOneRow r({{"Quantity", TFieldType::Currency, c.quantity},
                   {"MinQuantityLimit", TFieldType::Currency, c.minimum},
                   {"MaxQuantityLimit", TFieldType::Currency, c.maximum}});
        EXPECT_EQ(IsBelowMinQuantity(QStringLiteral("Quantity"), r.row()), c.below);
        EXPECT_EQ(IsAboveMaxQuantity(QStringLiteral("Quantity"), r.row()), c.above);
        for (const char *column : {"MinQuantityLimit", "MaxQuantityLimit", "Quantity"}) {
            SCOPED_TRACE(column);
            TGridCellPaint p;
            const bool minCell = QLatin1String(column) == QLatin1String("MinQuantityLimit") && c.below;
            const bool maxCell = QLatin1String(column) == QLatin1String("MaxQuantityLimit") && c.above;
            // Each of the three cells is painted on its own. A colour is expected only in the
            // limit cell whose mark applies.
            EXPECT_EQ(DrawInventoryLimitCell(r.row(), QString::fromLatin1(column), p), minCell || maxCell);
            EXPECT_EQ(p.fontColor, minCell ? QColor(255, 0, 0) : maxCell ? QColor(255, 0, 255) : QColor());
        }
    }
    // Without a minimum field nothing is marked, not even above the maximum.
    TOneRow onlyMax({{"Quantity", TFieldType::Currency, 200}, {"MaxQuantityLimit", TFieldType::Currency, 100}});
    TGridCellPaint p;
    EXPECT_TRUE(IsAboveMaxQuantity(QStringLiteral("Quantity"), onlyMax.row()));
    // IsAboveMaxQuantity alone still answers true; it is the painting that needs the minimum
    // field.
    EXPECT_FALSE(DrawInventoryLimitCell(onlyMax.row(), QStringLiteral("MaxQuantityLimit"), p));
}

TEST(ContactRules, NextContactDueUnlessLaterOrFinished)
{
    const TDateTime now = day(2024, 5, 10, 12);
    struct Case {
        QVariant next, finished;
        bool notDue;
    } cases[] = {
        {QVariant(), false, true},
        {QVariant(now + 1.0 / 24), false, true},
        {QVariant(now), false, true}, // not earlier than now
        {QVariant(now - 1.0 / 24), false, false},
        {QVariant(now - 3), QVariant(), false},
        {QVariant(now - 3), true, true},
    };
    // A contact is due when its time is strictly earlier than now and it is not finished. A Null
    // time or a true flag makes it not due, while a Null flag counts as unfinished.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.next.toString().toStdString() + " " + c.finished.toString().toStdString());
        TOneRow r({{"NextContactDatetime", TFieldType::DateTime, c.next},
                   {"NextContactFinishFlag", TFieldType::Boolean, c.finished}});
        EXPECT_EQ(IsNextContactNotDue(r.row(), now), c.notDue);
    }
}

namespace {

// A module and the cell of one column in a one-row data set.
struct TCellCase {
    TModuleClass module;
    TModuleFieldClass field;
    std::optional<TModuleClass> ref;
    TOneRow data;
    bool selectMode = false;
    int width = 100;

    // Each module starts with ID as its primary key. Tests that need other keys set
    // PrimaryKeyField afterwards.
    TCellCase(int32_t no, const QString &code)
    {
        module.ModuleNo = no;
        module.ModuleCode = code;
        module.PrimaryKeyField = QStringLiteral("ID");
    }
    void row(TCells cells) { data.set(cells); }
    // Each call points the one field at the painted column, so a single TModuleFieldClass serves
    // every column. Passing isField false passes no field, and ref is passed only once it is set.
    TGridCellPaint paint(const QString &column, const TBaseDataPaintServices &services, bool isField = true)
    {
        field.FieldName = column;
        return BaseDataCellPaint(TBaseDataCell{module, isField ? &field : nullptr, ref ? &*ref : nullptr, column, width,
                                               data.row(), selectMode},
                                 services);
    }
};

// Both clocks are fixed at now, so a rule gives the same result whichever clock it reads.
TBaseDataPaintServices servicesAt(TDateTime now)
{
    TBaseDataPaintServices s;
    s.serverNow = [now] { return now; };
    s.computerNow = [now] { return now; };
    return s;
}

} // namespace

// The date columns of the module grey by age; other date columns do not.
TEST(BaseDataCellPaint, CreateAndEditDatesGreyByAge)
{
    const TDateTime now = day(2024, 6, 30, 9);
    TCellCase c(10001, QStringLiteral("frmGoods"));
    c.module.CreateDateField = QStringLiteral("CreateDate");
    c.module.EditDateField = QStringLiteral("EditDate");
    c.row({{"ID", TFieldType::Integer, 1},
           {"CreateDate", TFieldType::DateTime, now - 40},
           {"EditDate", TFieldType::DateTime, now - 8},
           {"OtherDate", TFieldType::DateTime, now - 400}});
    // The creation date, 40 days old, takes grey 64 and the edit date, 8 days old, grey 32.
    // OtherDate, 400 days old, is not a module date field and stays plain.
    EXPECT_EQ(c.paint(QStringLiteral("CreateDate"), servicesAt(now)).fontColor, QColor(64, 64, 64));
    EXPECT_EQ(c.paint(QStringLiteral("EditDate"), servicesAt(now)).fontColor, QColor(32, 32, 32));
    EXPECT_TRUE(c.paint(QStringLiteral("OtherDate"), servicesAt(now)).isPlain());
}

// Rows of a two-key list sorted by the first key: groups 1, 1, 2, 3, 4 shade the even
// groups in the first-key column and in a column showing that key's name, nowhere else.
TEST(BaseDataCellPaint, FirstKeyBandsShadeEvenGroups)
{
    TCellCase c(10020, QStringLiteral("frmGoodsSupplier"));
    c.module.PrimaryKeyField = QStringLiteral("GoodsNo,SupplierNo");
    c.module.FirstPrimaryKeyField = QStringLiteral("GoodsNo");
    // Keys are the primary key values joined by a comma in PrimaryKeyField order, which is the
    // form groupNumber is asked with.
    const QHash<QString, int> groups{{QStringLiteral("1,1"), 1}, {QStringLiteral("1,2"), 1},
                                     {QStringLiteral("2,1"), 2}, {QStringLiteral("3,1"), 3},
                                     {QStringLiteral("4,1"), 4}};
    TBaseDataPaintServices s = servicesAt(day(2024, 1, 1));
    s.groupNumber = [&groups](const QString &key) { return groups.value(key); };
    struct Case {
        int goods, supplier;
        const char *column;
        const char *keyFieldName;
        bool isField;
        bool shaded, drawn;
    } cases[] = {
        {1, 1, "GoodsNo", "", true, false, true},
        {1, 2, "GoodsNo", "", true, false, true},
        {2, 1, "GoodsNo", "", true, true, true},
        {3, 1, "GoodsNo", "", true, false, true},
        {4, 1, "GoodsNo", "", true, true, true},
        {2, 1, "GoodsName", "GoodsNo", true, true, true},   // shows the first key's name
        {2, 1, "SupplierName", "SupplierNo", true, false, false},
        {2, 1, "GoodsNo", "", false, false, false},         // not a module field
        {9, 9, "GoodsNo", "", true, false, true},           // a row missing from the list
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.goods) + "," + std::to_string(k.supplier) + " " + k.column);
        c.row({{"GoodsNo", TFieldType::Integer, k.goods},
               {"SupplierNo", TFieldType::Integer, k.supplier},
               {"GoodsName", TFieldType::WideString, QStringLiteral("螺丝")},
               {"SupplierName", TFieldType::WideString, QStringLiteral("甲")}});
        // KeyFieldName tells which key a column shows. It is empty for the key column itself.
        c.field.KeyFieldName = QString::fromLatin1(k.keyFieldName);
        const TGridCellPaint p = c.paint(QString::fromLatin1(k.column), s, k.isField);
        // Groups 2 and 4 shade in GoodsNo and in GoodsName, whose key field is the first key.
        // SupplierName shows the second key and stays plain. The row missing from the hash gets 0
        // from QHash::value and is not shaded.
        EXPECT_EQ(p.background, k.shaded ? VeryLightGrey : QColor());
        EXPECT_EQ(p.isPlain(), !k.shaded); // an odd group's cell is drawn with the normal background
    }
    // A single-key module shows no bands.
    c.module.PrimaryKeyField = QStringLiteral("GoodsNo");
    c.row({{"GoodsNo", TFieldType::Integer, 2}});
    c.field.KeyFieldName.clear();
    s.groupNumber = [](const QString &) { return 2; };
    EXPECT_TRUE(c.paint(QStringLiteral("GoodsNo"), s).isPlain());
}

TEST(BaseDataCellPaint, EmployeesLoginCellShowsTheOperationRightLink)
{
    TCellCase c(10003, QStringLiteral("frmEmployee"));
    c.field.ControlTypeCode = QStringLiteral("ColorBox"); // colours set before the link are dropped
    struct Case {
        QVariant system, canLogin;
        const char *column;
        bool link;
    } cases[] = {
        {false, true, "CanLoginSystem", true},
        {QVariant(), true, "CanLoginSystem", true},
        {true, true, "CanLoginSystem", false},
        {false, false, "CanLoginSystem", false},
        {false, true, "SystemFlag", false},
    };
    // The link shows only in frmEmployee's CanLoginSystem cell, when login is allowed and
    // SystemFlag is false or Null.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.column);
        c.row({{"ID", TFieldType::Integer, 1},
               {"SystemFlag", TFieldType::Boolean, k.system},
               {"CanLoginSystem", TFieldType::Boolean, k.canLogin}});
        // IsOperationRightLinkCell gives the same answer that the paint uses to set rightImage.
        EXPECT_EQ(IsOperationRightLinkCell(c.module, c.data.row(), QString::fromLatin1(k.column)), k.link);
        const TGridCellPaint p = c.paint(QString::fromLatin1(k.column), servicesAt(day(2024, 1, 1)));
        if (k.link) {
            EXPECT_EQ(p.rightImage, OperationRightLinkImage);
            EXPECT_TRUE(p.isPlain()); // over the grid's own drawing
        } else {
            // -1 means there is no image at the right of the cell.
            EXPECT_EQ(p.rightImage, -1);
        }
    }
    TCellCase other(10004, QStringLiteral("frmCustomer"));
    other.row({{"SystemFlag", TFieldType::Boolean, false}, {"CanLoginSystem", TFieldType::Boolean, true}});
    // The same values in another module give no link.
    EXPECT_FALSE(IsOperationRightLinkCell(other.module, other.data.row(), QStringLiteral("CanLoginSystem")));
}

// 29 February counts on 28 February in years without it; other days do not.
TEST(BaseDataCellPaint, BirthdaysTodayInLightRedWithRedText)
{
    TCellCase c(10003, QStringLiteral("frmEmployee"));
    struct Case {
        const char *column;
        QVariant birth;
        TDateTime today;
        bool coloured;
    } cases[] = {
        {"BirthDate", QStringLiteral("1990-05-10"), day(2024, 5, 10, 17), true},
        {"birthdate", QStringLiteral("1990-05-10"), day(2023, 5, 10), true},
        {"BirthDate", QStringLiteral("1990-05-11"), day(2024, 5, 10), false},
        {"BirthDate", QStringLiteral("1996-02-29"), day(2023, 2, 28), true},
        {"BirthDate", QStringLiteral("1996-02-29"), day(2023, 3, 1), false},
        {"BirthDate", QStringLiteral("1996-02-29"), day(2024, 2, 28), false},
        {"BirthDate", QStringLiteral("1996-02-29"), day(2024, 2, 29), true},
        {"BirthDate", QVariant(), day(2024, 5, 10), false},
        {"HireDate", QStringLiteral("1990-05-10"), day(2024, 5, 10), false},
    };
    // Column names match in any letter case, and only the month and day count, so 17:00 on the day
    // still colours. HireDate on the same day is not a birthday column.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.column + (" " + k.birth.toString().toStdString()));
        // Each case builds a row that holds only the column under test, named as the case spells
        // it.
        c.row({{k.column, TFieldType::Date, k.birth}});
        const TGridCellPaint p = c.paint(QString::fromLatin1(k.column), servicesAt(k.today));
        EXPECT_EQ(p.background, k.coloured ? LightRed : QColor());
        EXPECT_EQ(p.fontColor, k.coloured ? Red : QColor());
    }
}

TEST(BaseDataCellPaint, AmountAndEducationRankBars)
{
    TCellCase c(10005, QStringLiteral("frmFixedAsset"));
    c.width = 120;
    struct Case {
        QVariant current, original;
        int bar;
    } cases[] = {
        {50, 200, 30},
        {200, 200, 120},
        {300, 200, 120},
        {50, 0, 0}, // drawn by the grid without a bar
        {50, QVariant(), 0},
        {0, 200, 0},
    };
    // The bar is the current amount over the original amount, times the width: 50 / 200 × 120 =
    // 30. At or above the original it fills all 120. A zero or Null original, or a zero current
    // amount, gives no bar.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.current.toString().toStdString() + "/" + k.original.toString().toStdString());
        c.row({{"CurrentAmount", TFieldType::Currency, k.current}, {"OriginalAmount", TFieldType::Currency, k.original}});
        const TGridCellPaint p = c.paint(QStringLiteral("CurrentAmount"), servicesAt(day(2024, 1, 1)));
        EXPECT_EQ(p.barWidth, k.bar);
        EXPECT_EQ(p.isPlain(), k.bar == 0);
    }
    // Without an OriginalAmount field the amount cell is plain.
    c.row({{"CurrentAmount", TFieldType::Currency, 50}});
    EXPECT_TRUE(c.paint(QStringLiteral("CurrentAmount"), servicesAt(day(2024, 1, 1))).isPlain());

    // The education rank: the referenced record's place in the cached rows over their count.
    TClientDataSet education;
    defineFields(education, {{"EducationBackgroundNo", TFieldType::Integer}, {"Name", TFieldType::WideString}});
    appendRows(education, {{11, QStringLiteral("初中")}, {12, QStringLiteral("高中")}, {13, QStringLiteral("本科")},
                           {14, QStringLiteral("硕士")}});
    TModuleClass ref;
    ref.ModuleNo = 10030;
    ref.ModuleCode = QStringLiteral("frmEducationBackground");
    ref.PrimaryKeyField = QStringLiteral("EducationBackgroundNo");
    // Setting ref passes the referenced module to every later paint call.
    c.ref = ref;
    c.field.KeyFieldName = QStringLiteral("EducationBackgroundNo");
    c.width = 100;
    TBaseDataPaintServices s = servicesAt(day(2024, 1, 1));
    int askedModule = 0;
    // Records which module's cached rows are asked for, and always answers with the four education
    // rows.
    s.cachedBaseDataSet = [&](int32_t no) -> const TClientDataSet * {
        askedModule = no;
        return &education;
    };
    struct Rank {
        QVariant key;
        int bar;
    } ranks[] = {{13, 75}, {11, 25}, {14, 100}, {99, 0}, {QVariant(), 0}};
    // With four cached rows and width 100, key 13 is third, giving 3 / 4 × 100 = 75, and key 11 is
    // first, giving 25. A key not among the rows, or a Null key, gives no bar.
    for (const Rank &k : ranks) {
        SCOPED_TRACE(k.key.toString().toStdString());
        c.row({{"EducationBackgroundNo", TFieldType::Integer, k.key},
               {"EducationBackground", TFieldType::WideString, QStringLiteral("x")}});
        const TGridCellPaint p = c.paint(QStringLiteral("EducationBackground"), s);
        EXPECT_EQ(p.barWidth, k.bar);
        // The cache is asked for the referenced module, 10030, not for the list's own module.
        EXPECT_EQ(askedModule, 10030);
    }
    education.EmptyDataSet(); // no cached rows: no bar
    c.row({{"EducationBackgroundNo", TFieldType::Integer, 13}});
    EXPECT_TRUE(c.paint(QStringLiteral("EducationBackground"), s).isPlain());
}

TEST(BaseDataCellPaint, DueContactsShelfLifeAndScrapWarehouses)
{
    const TDateTime now = day(2024, 3, 29, 10);
    const TBaseDataPaintServices s = servicesAt(now);

    TCellCase contact(10006, QStringLiteral("frmCustomerContact"));
    contact.row({{"NextContactDatetime", TFieldType::DateTime, now - 1}, {"NextContactFinishFlag", TFieldType::Boolean, false}});
    // Only frmCustomerContact's NextContactDatetime cell takes the due colours when the contact is
    // a day overdue. Its flag column and frmSupplierContact stay plain.
    TGridCellPaint p = contact.paint(QStringLiteral("NextContactDatetime"), s);
    EXPECT_EQ(p.background, LightRed);
    EXPECT_EQ(p.fontColor, Red);
    EXPECT_TRUE(contact.paint(QStringLiteral("NextContactFinishFlag"), s).isPlain());
    contact.row({{"NextContactDatetime", TFieldType::DateTime, now + 1}});
    EXPECT_TRUE(contact.paint(QStringLiteral("NextContactDatetime"), s).isPlain());
    TCellCase otherContact(10007, QStringLiteral("frmSupplierContact"));
    otherContact.row({{"NextContactDatetime", TFieldType::DateTime, now - 1}});
    EXPECT_TRUE(otherContact.paint(QStringLiteral("NextContactDatetime"), s).isPlain());

    TCellCase dates(10008, QStringLiteral("frmInventoryProductionDate"));
    dates.row({{"ShelfLifeDays", TFieldType::Integer, 30},
               {"ProductionDate", TFieldType::Date, QStringLiteral("2024-03-01")},
               {"ExpirationDate", TFieldType::Date, QStringLiteral("2024-03-31")}});
    p = dates.paint(QStringLiteral("ExpirationDate"), s); // two days left: near expiry
    EXPECT_EQ(p.fontColor, QColor(64, 64, 200));
    EXPECT_EQ(p.background, QColor(200, 200, 255));
    EXPECT_TRUE(dates.paint(QStringLiteral("ProductionDate"), s).isPlain());
    // A day past expiry, the same cell turns to the expired colours.
    p = dates.paint(QStringLiteral("ExpirationDate"), servicesAt(day(2024, 4, 1)));
    EXPECT_EQ(p.fontColor, QColor(255, 0, 0));
    EXPECT_EQ(p.background, QColor(255, 200, 200));

    TCellCase warehouse(10009, QStringLiteral("frmWarehouse"));
    warehouse.module.UnFinishAmountField = QStringLiteral("IsScrapWarehouse"); // ends before the underline
    warehouse.row({{"IsScrapWarehouse", TFieldType::Boolean, true}});
    p = warehouse.paint(QStringLiteral("IsScrapWarehouse"), s);
    // A true flag shows ScrapWarehouseImage, yet the cell stays plain even though its column is
    // the unfinished-amount field.
    EXPECT_EQ(p.rightImage, ScrapWarehouseImage);
    EXPECT_TRUE(p.isPlain());
    warehouse.row({{"IsScrapWarehouse", TFieldType::Boolean, false}}); // drawn by the grid alone
    p = warehouse.paint(QStringLiteral("IsScrapWarehouse"), s);
    EXPECT_EQ(p.rightImage, -1);
    EXPECT_TRUE(p.isPlain());
}

TEST(BaseDataCellPaint, StockLimitsOnlyInInventoryModules)
{
    const TBaseDataPaintServices s = servicesAt(day(2024, 1, 1));
    for (const char *code : {"frmInventory", "frmMaterialInventory", "frmGoods"}) {
        SCOPED_TRACE(code);
        TCellCase c(10010, QString::fromLatin1(code));
        c.row({{"Quantity", TFieldType::Currency, 2},
               {"MinQuantityLimit", TFieldType::Currency, 5},
               {"MaxQuantityLimit", TFieldType::Currency, 10}});
        // Only frmInventory and frmMaterialInventory paint limits. There, quantity 2 below minimum
        // 5 turns the minimum cell red, while frmGoods leaves it plain; 2 is not above 10 in any
        // module.
        const bool inventory = QLatin1String(code) != QLatin1String("frmGoods");
        EXPECT_EQ(c.paint(QStringLiteral("MinQuantityLimit"), s).fontColor, inventory ? QColor(255, 0, 0) : QColor());
        EXPECT_TRUE(c.paint(QStringLiteral("MaxQuantityLimit"), s).isPlain());
        EXPECT_TRUE(c.paint(QStringLiteral("Quantity"), s).isPlain());
    }
}

// System modules take the module-administration colours and skip the business rules.
TEST(BaseDataCellPaint, SystemModulesUseTheAdministrationColours)
{
    const TDateTime today = day(2024, 5, 10);
    TCellCase c(310, QStringLiteral("frmModule"));
    c.module.UnFinishAmountField = QStringLiteral("ModuleName");
    c.row({{"ModuleName", TFieldType::WideString, QStringLiteral("商品")},
           {"BirthDate", TFieldType::Date, QStringLiteral("1990-05-10")},
           {"CanAdd", TFieldType::Boolean, true}});
    TBaseDataPaintServices s = servicesAt(today);
    EXPECT_TRUE(c.paint(QStringLiteral("BirthDate"), s).isPlain()); // no administration rule set
    QStringList asked;
    // The rule records each module and column it is asked about and colours only a true CanAdd.
    // Returning false leaves the cell to the later steps.
    s.drawModuleAdminCell = [&asked](const TModuleClass &m, const QString &column, const TDataRow &row, TGridCellPaint &p) {
        asked << m.ModuleCode + u':' + column;
        if (column != u"CanAdd" || !row.value(QStringLiteral("CanAdd")).toBool())
            return false;
        p.fontColor = QColor(0, 128, 0);
        return true;
    };
    EXPECT_EQ(c.paint(QStringLiteral("CanAdd"), s).fontColor, QColor(0, 128, 0));
    EXPECT_TRUE(c.paint(QStringLiteral("BirthDate"), s).isPlain());
    // The rule is asked once per painted column, in painting order.
    EXPECT_EQ(asked, QStringList({QStringLiteral("frmModule:CanAdd"), QStringLiteral("frmModule:BirthDate")}));
    // The step after still applies: the unfinished-amount column is underlined.
    EXPECT_TRUE(c.paint(QStringLiteral("ModuleName"), s).underline);

    // The same birthday in a business module is coloured, and the rule is not asked.
    TCellCase business(10003, QStringLiteral("frmEmployee"));
    business.row({{"BirthDate", TFieldType::Date, QStringLiteral("1990-05-10")}});
    asked.clear();
    EXPECT_EQ(business.paint(QStringLiteral("BirthDate"), s).background, LightRed);
    EXPECT_TRUE(asked.isEmpty());
}

// The module-administration lists through their own font rules: colours and a style that is
// set, not added.
TEST(BaseDataCellPaint, AdministrationListsPaintTheirFlags)
{
    TBaseDataPaintServices s = servicesAt(day(2024, 5, 10));
    // PaintModuleAdminCell paints the frmModule and frmOrderModule rows from their flags.
    s.drawModuleAdminCell = PaintModuleAdminCell;

    TCellCase modules(310, QStringLiteral("frmModule"));
    modules.row({{"ModuleName", TFieldType::WideString, QStringLiteral("商品")}, {"VisibleFlag", TFieldType::Boolean, false}});
    // A VisibleFlag of false greys the module name.
    EXPECT_EQ(modules.paint(QStringLiteral("ModuleName"), s).fontColor, QColor(128, 128, 128));

    TCellCase orders(312, QStringLiteral("frmOrderModule"));
    orders.row({{"ModuleUseTypeName", TFieldType::WideString, QStringLiteral("销售")},
                {"RequireAudit", TFieldType::Boolean, true},
                {"UpdateInventoryFlag", TFieldType::Integer, 1},
                {"UpdateAccountFlag", TFieldType::Integer, -1}});
    TGridCellPaint p = orders.paint(QStringLiteral("ModuleUseTypeName"), s);
    EXPECT_EQ(p.fontColor, QColor(255, 0, 0)); // $0000FF
    EXPECT_TRUE(p.bold);                        // inventory 1 wins over account -1: bold, not underlined
    EXPECT_FALSE(p.underline);
    orders.row({{"ModuleUseTypeName", TFieldType::WideString, QStringLiteral("销售")},
                {"RequireAudit", TFieldType::Boolean, false},
                {"UpdateInventoryFlag", TFieldType::Integer, 0},
                {"UpdateAccountFlag", TFieldType::Integer, -1}});
    // With audit off, inventory 0 and account -1, the name is underlined instead of bold and gets
    // no colour.
    p = orders.paint(QStringLiteral("ModuleUseTypeName"), s);
    EXPECT_TRUE(p.underline);
    EXPECT_FALSE(p.bold);
    EXPECT_FALSE(p.fontColor.isValid());

    // Any other system module keeps the grid's own painting.
    TCellCase other(320, QStringLiteral("frmLanguage"));
    other.row({{"ModuleName", TFieldType::WideString, QStringLiteral("x")}});
    // frmLanguage, number 320, gets no administration painting, so even its name column stays
    // plain.
    EXPECT_TRUE(other.paint(QStringLiteral("ModuleName"), s).isPlain());
}

// The unfinished amount is underlined to show it can be clicked, except when picking.
TEST(BaseDataCellPaint, UnfinishedAmountUnderlinedOutsideSelectMode)
{
    TCellCase c(10004, QStringLiteral("frmCustomer"));
    c.module.UnFinishAmountField = QStringLiteral("UnFinishAmount");
    c.module.EditDateField = QStringLiteral("EditDate");
    const TDateTime now = day(2024, 6, 30);
    c.row({{"UnFinishAmount", TFieldType::Currency, 120}, {"EditDate", TFieldType::DateTime, now - 100}});
    // The unfinished amount is underlined without bold. EditDate, 100 days old, is greyed 96 by
    // age and not underlined.
    TGridCellPaint p = c.paint(QStringLiteral("UnFinishAmount"), servicesAt(now));
    EXPECT_TRUE(p.underline);
    EXPECT_FALSE(p.bold);
    EXPECT_TRUE(c.paint(QStringLiteral("EditDate"), servicesAt(now)).fontColor == QColor(96, 96, 96));
    EXPECT_FALSE(c.paint(QStringLiteral("EditDate"), servicesAt(now)).underline);
    c.selectMode = true;
    EXPECT_TRUE(c.paint(QStringLiteral("UnFinishAmount"), servicesAt(now)).isPlain());
    // An amount bar and the underline together when the amount column is both.
    c.selectMode = false;
    c.module.UnFinishAmountField = QStringLiteral("CurrentAmount");
    c.row({{"CurrentAmount", TFieldType::Currency, 50}, {"OriginalAmount", TFieldType::Currency, 100}});
    // 50 of 100 at the default width of 100 gives a 50-pixel bar.
    p = c.paint(QStringLiteral("CurrentAmount"), servicesAt(now));
    EXPECT_EQ(p.barWidth, 50);
    EXPECT_TRUE(p.underline);
}

namespace {

// Builds frmInventory, number 10040, with two keys, module fields for the columns and five rows.
// It shows them in a real TDBGridEh with the painting installed and grabs the viewport as an
// image.
class BaseDataGridPaintTest : public TWithApp, public ::testing::Test {
protected:
    static constexpr int32_t StockNo = 10040;
    void SetUp() override
    {
        auto m = std::make_unique<TModuleClass>();
        m->ModuleNo = StockNo;
        m->ModuleCode = QStringLiteral("frmInventory");
        m->PrimaryKeyField = QStringLiteral("GoodsNo,WarehouseNo");
        m->FirstPrimaryKeyField = QStringLiteral("GoodsNo");
        // md takes the unique_ptr, so module points into md and lives as long as md does.
        module = &md.Modules.Append(std::move(m));
        md.Fields.CreateHash();
        int serial = 0;
        for (const char *name : {"GoodsNo", "WarehouseNo", "GoodsName", "WarehouseName", "Quantity",
                                 "MinQuantityLimit", "MaxQuantityLimit", "CurrentAmount", "OriginalAmount",
                                 "BirthDate"})
            md.Fields.AppendModuleField(StockNo, 1, QString::fromLatin1(name), serial);
        // GoodsName shows the first key's name and so bands with GoodsNo. WarehouseName shows the
        // second key and does not band.
        md.Fields.GetModuleField(StockNo, 1, QStringLiteral("GoodsName"))->KeyFieldName = QStringLiteral("GoodsNo");
        md.Fields.GetModuleField(StockNo, 1, QStringLiteral("WarehouseName"))->KeyFieldName =
            QStringLiteral("WarehouseNo");

        defineFields(ds, {{"GoodsNo", TFieldType::Integer},
                          {"WarehouseNo", TFieldType::Integer},
                          {"GoodsName", TFieldType::WideString},
                          {"WarehouseName", TFieldType::WideString},
                          {"Quantity", TFieldType::Currency},
                          {"MinQuantityLimit", TFieldType::Currency},
                          {"MaxQuantityLimit", TFieldType::Currency},
                          {"CurrentAmount", TFieldType::Currency},
                          {"OriginalAmount", TFieldType::Currency},
                          {"BirthDate", TFieldType::Date}});
        // Counting rows from 0: row 1 holds 50 of 100 for a half bar. Row 2 has quantity 3 under
        // its minimum of 10 and a full 100 of 100. Row 3 has quantity 150 over 100 and the only
        // birth date, which falls on today's month and day. Row 4 has limits of 0.
        appendRows(ds, {{1, 1, QStringLiteral("螺丝"), QStringLiteral("一号仓"), 50, 10, 100, 80, 100, QVariant()},
                        {1, 2, QStringLiteral("螺丝"), QStringLiteral("二号仓"), 20, 10, 100, 50, 100, QVariant()},
                        {2, 1, QStringLiteral("螺母"), QStringLiteral("一号仓"), 3, 10, 100, 100, 100, QVariant()},
                        {2, 2, QStringLiteral("螺母"), QStringLiteral("二号仓"), 150, 10, 100, 0, 100,
                         QStringLiteral("1990-05-10")},
                        {3, 1, QStringLiteral("垫片"), QStringLiteral("一号仓"), 40, 0, 0, 30, 0, QVariant()}});
        ds.Last(); // the current row (goods 3) keeps the highlight; the others show their colours
        source.setDataSet(&ds);
        // 820 pixels wide holds the eight 96-pixel columns, 768 pixels in all.
        grid.resize(820, 160);
        grid.setDataSource(&source);
        QList<TColumnEh> columns;
        for (const char *name : {"GoodsNo", "GoodsName", "WarehouseName", "Quantity", "MinQuantityLimit",
                                 "MaxQuantityLimit", "CurrentAmount", "BirthDate"})
            columns << MakeGridColumn(QString::fromLatin1(name), QString::fromLatin1(name), 96);
        grid.setColumns(columns);

        // Group numbers as the list counts them over rows sorted by the first key.
        groups = {{QStringLiteral("1,1"), 1}, {QStringLiteral("1,2"), 1}, {QStringLiteral("2,1"), 2},
                  {QStringLiteral("2,2"), 2}, {QStringLiteral("3,1"), 3}};
        TBaseDataPaintServices s;
        // Both clocks read the same morning, on the month and day of the birth date in row 3.
        s.serverNow = [] { return EncodeDateTime(2024, 5, 10, 9); };
        s.computerNow = [] { return EncodeDateTime(2024, 5, 10, 9); };
        s.groupNumber = [this](const QString &key) { return groups.value(key); };
        // The select-mode lambda reads the member at each paint, so selectMode can change after
        // installation.
        InstallBaseDataCellPaint(&grid, md, *module, [this] { return selectMode; }, s);
        grid.show();
    }
    QImage shot()
    {
        // repaint paints at once, and processEvents runs anything still queued before grab copies
        // the viewport.
        grid.viewport()->repaint();
        QCoreApplication::processEvents();
        return grid.viewport()->grab().toImage();
    }
    QRect cell(int row, const char *field)
    {
        // The model column is the data set's field index, not the position among the grid columns.
        return grid.visualRect(grid.model()->index(row, ds.FieldByName(QString::fromLatin1(field)).Index()));
    }
    // Counts the pixels of r, both edges included, that pass the test.
    static int count(const QImage &img, const QRect &r, const std::function<bool(const QColor &)> &test)
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += test(img.pixelColor(x, y));
        return n;
    }
    static std::function<bool(const QColor &)> is(const QColor &c)
    {
        // Compares rgb(), so alpha plays no part.
        return [c](const QColor &p) { return p.rgb() == c.rgb(); };
    }

    TModuleMetadata md;
    TModuleClass *module = nullptr;
    QHash<QString, int> groups;
    bool selectMode = false;
    TClientDataSet ds;
    TDataSource source;
    TDBGridEh grid;
};

} // namespace

TEST_F(BaseDataGridPaintTest, BandsBarsBirthdaysAndLimitsInTheirCells)
{
    // One grab serves all the checks below.
    const QImage img = shot();
    const auto mostly = [&](const QRect &r, const QColor &c) {
        // A cell counts as painted in a colour when more than half its pixels match exactly, so
        // its text and borders do not spoil the check.
        return count(img, r, is(c)) > r.width() * r.height() / 2;
    };
    // Bands: goods 2 (group 2) shaded in the key column and the goods-name column only.
    EXPECT_TRUE(mostly(cell(2, "GoodsNo"), VeryLightGrey));
    EXPECT_TRUE(mostly(cell(3, "GoodsName"), VeryLightGrey));
    // Row 0 is goods 1 in group 1, and row 2's warehouse name is not a first-key column, so
    // neither is shaded.
    EXPECT_FALSE(mostly(cell(0, "GoodsName"), VeryLightGrey));
    EXPECT_FALSE(mostly(cell(2, "WarehouseName"), VeryLightGrey));
    // A bar of 50 / 100 over half the amount cell.
    const QRect amount = cell(1, "CurrentAmount");
    const QColor light(200, 255, 200);
    // Samples keep two or three pixels clear of the cell edges and the end of the bar. There is
    // light green near the left and just left of the middle, and none from two pixels past the
    // middle.
    EXPECT_EQ(img.pixelColor(amount.left() + 3, amount.top() + 1).rgb(), light.rgb());
    EXPECT_EQ(img.pixelColor(amount.left() + amount.width() / 2 - 2, amount.top() + 1).rgb(), light.rgb());
    EXPECT_EQ(count(img, amount.adjusted(amount.width() / 2 + 2, 0, 0, 0), is(light)), 0);
    const QRect full = cell(2, "CurrentAmount"); // 100 / 100: the whole width
    // The full bar takes the stronger green of a ratio of exactly 1, right to the far edge.
    EXPECT_EQ(img.pixelColor(full.right() - 2, full.top() + 1).rgb(), QColor(128, 255, 128).rgb());
    // The birthday cell in light red.
    EXPECT_TRUE(mostly(cell(3, "BirthDate"), LightRed));
    // Row 2 has no birth date.
    EXPECT_FALSE(mostly(cell(2, "BirthDate"), LightRed));
    // Below the minimum: red digits in the limit cell; above the maximum: fuchsia ones.
    const auto redText = [](const QColor &p) { return p.red() > 200 && p.green() < 100 && p.blue() < 100; };
    const auto fuchsiaText = [](const QColor &p) { return p.red() > 200 && p.green() < 100 && p.blue() > 200; };
    // Row 2's 3 is below its minimum of 10, while row 1's 20 is not. Row 3's 150 is above 100, and
    // the fuchsia stays out of its Quantity cell.
    EXPECT_GT(count(img, cell(2, "MinQuantityLimit"), redText), 0);
    EXPECT_EQ(count(img, cell(1, "MinQuantityLimit"), redText), 0);
    EXPECT_GT(count(img, cell(3, "MaxQuantityLimit"), fuchsiaText), 0);
    EXPECT_EQ(count(img, cell(3, "Quantity"), fuchsiaText), 0);
    SaveScreenshot(&grid, QStringLiteral("basedata_list_painting"));
}
