// The columns a screen fills for display, known in one place: which are lookups (names of
// referenced records), which are computed (derived figures, temporary and summed fields, the
// list's own columns) and which of those the table also stores. The reference fill is held
// to the list: every cell it writes lies in a display column.
#include "metadata/cache/derivedfields.h"
#include "metadata/cache/displaycolumns.h"
#include "metadata/cache/referencefiller.h"
#include "tests/metadata/cache_fixture.h"

#include <gtest/gtest.h>

using namespace CacheFixture;

namespace {

constexpr int32_t CustomerNo = 10009;

// A customer module beside the world's: a salesperson shown by name, a stored public flag
// and age (figures the fill computes), days unsold and a summed list that are not stored.
void addCustomers(TModuleMetadata &md)
{
    using namespace MetadataFixture;
    addModule(md, CustomerNo, QStringLiteral("frmCustomer"), QStringLiteral("BaseData"), [](TModuleClass &m) {
        m.PrimaryKeyField = QStringLiteral("CustomerNo");
        m.FirstPrimaryKeyField = m.PrimaryKeyField;
        m.PrimaryCodeField = QStringLiteral("CustomerCode");
        m.PrimaryNameField = QStringLiteral("CustomerName");
    });
    addFields(md, CustomerNo, 1,
              {"CustomerNo", "CustomerCode", "CustomerName", "SalesPersonNo", "IsPublicCustomer", "BirthDate",
               "Age", "LastSaleDate", "CreateDate", "EditDate"});
    addFields(md, CustomerNo, 1, {"SalesPersonName"}, [](TModuleFieldClass &f) {
        f.RefModuleNo = EmployeeNo;
        f.KeyFieldName = QStringLiteral("SalesPersonNo");
        f.OriFieldName = QStringLiteral("EmployeeName");
    });
    // A reference field named as its own key column is that column.
    addFields(md, CustomerNo, 1, {"GoodsNo"}, [](TModuleFieldClass &f) {
        f.RefModuleNo = GoodsNo;
        f.KeyFieldName = QStringLiteral("GoodsNo");
    });
    addFields(md, CustomerNo, 1, {"UnsalableDays"}, [](TModuleFieldClass &f) { f.IsTempField = true; });
    addFields(md, CustomerNo, 1, {"SKUList"}, [](TModuleFieldClass &f) {
        f.SumFromModuleNo = SkuNo;
        f.KeyFieldName = QStringLiteral("GoodsNo");
    });
    md.SQLs.RegisterModuleSQL(CustomerNo, 1);
}

QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *n : list)
        out << QString::fromUtf8(n);
    return out;
}

} // namespace

TEST(DisplayColumns, EachColumnOfAModuleTableHasItsKind)
{
    TWorld w;
    addCustomers(w.md);
    const QStringList columns =
        names({"CustomerNo", "CustomerCode", "CustomerName", "SalesPersonNo", "SalesPersonName",
               "IsPublicCustomer", "BirthDate", "Age", "LastSaleDate", "CreateDate", "UnsalableDays",
               "GoodsNo", "SKUList", "EditDate", "PrintingCount", "SelectDatetime"});
    const TDisplayColumns d(w.md, w.module(CustomerNo), 1, columns);
    EXPECT_EQ(d.Lookups(), names({"SalesPersonName"}));
    EXPECT_EQ(d.Computed(), names({"UnsalableDays", "SKUList", "Age", "IsPublicCustomer", "PrintingCount",
                                   "SelectDatetime"}));
    EXPECT_EQ(d.StoredComputed(), names({"Age", "IsPublicCustomer"}));
    for (const char *plain : {"CustomerNo", "CustomerCode", "SalesPersonNo", "BirthDate", "LastSaleDate",
                              "GoodsNo", "EditDate"}) {
        SCOPED_TRACE(plain);
        EXPECT_FALSE(d.IsDisplayOnly(QString::fromUtf8(plain)));
    }
    // Names compare without regard to case, as the columns do.
    EXPECT_TRUE(d.IsStoredComputed(u"ispubliccustomer"));
    EXPECT_TRUE(d.IsLookup(u"SALESPERSONNAME"));

    // A figure is computed only where the row carries what it is computed from: without the
    // salesperson the public flag is the stored column as it is.
    const TDisplayColumns without(w.md, w.module(CustomerNo), 1,
                                  names({"CustomerNo", "IsPublicCustomer", "Age"}));
    EXPECT_EQ(without.Computed(), QStringList());
    // A list column the table stores is no screen column.
    const TDisplayColumns none;
    EXPECT_FALSE(none.IsDisplayOnly(u"IsPublicCustomer"));
}

// The derived figures and what each needs, the price share only with the module's discount
// rate.
TEST(DisplayColumns, DerivedColumnsFollowTheColumnsTheyAreComputedFrom)
{
    TWorld w;
    const struct {
        const char *name;
        int32_t moduleNo;
        QStringList columns;
        QStringList derived;
    } cases[] = {
        {"invoice", SaleOrderNo, names({"InvoiceCode", "InvoiceYear", "TaxRegionName"}),
         names({"InvoiceYear", "TaxRegionName"})},
        {"invoice parts without a code", SaleOrderNo, names({"InvoiceYear", "TaxRegionName"}), {}},
        {"price share", SaleOrderNo, names({"DiscountRate", "PricePercentage"}), names({"PricePercentage"})},
        {"price share without a discount role", GoodsNo, names({"DiscountRate", "PricePercentage"}), {}},
        {"shelf life", GoodsNo, names({"ProductionDate", "ExpirationDate", "ExpirationFlag"}),
         names({"ExpirationDate", "ExpirationFlag"})},
        {"fixed asset", GoodsNo,
         names({"ObtainDate", "HoldDays", "OriginalAmount", "DepreciationRate", "CurrentAmount"}),
         names({"HoldDays", "CurrentAmount"})},
        {"asset amount without a rate",
         GoodsNo,
         names({"ObtainDate", "OriginalAmount", "CurrentAmount"}),
         {}},
        {"days unsold", GoodsNo, names({"LastSaleDate", "UnsalableDays"}), names({"UnsalableDays"})},
        {"age", GoodsNo, names({"BirthDate", "Age"}), names({"Age"})},
        {"public customer", GoodsNo, names({"SalesPersonNo", "IsPublicCustomer"}),
         names({"IsPublicCustomer"})},
        {"stock at hand", SaleOrderNo, names({"CurrentInventoryQuantity"}),
         names({"CurrentInventoryQuantity"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DerivedColumnsOf(w.module(c.moduleNo), c.columns), c.derived);
    }
}

// The reference fill of an order's detail rows carrying every column the fill knows: each
// cell it writes lies in a lookup or computed column; the plain columns keep their values.
TEST(DisplayColumns, EveryCellTheReferenceFillWritesLiesInADisplayColumn)
{
    TWorld w;
    const std::vector<TCol> cols = {
        {"OrderNo", TFieldType::Integer},
        {"GoodsNo", TFieldType::Integer},
        {"GoodsName", TFieldType::WideString, 40},
        {"GoodsCode", TFieldType::WideString, 20},
        {"GoodsTypeName", TFieldType::WideString, 40},
        {"Price", TFieldType::Currency},
        {"DiscountRate", TFieldType::Currency},
        {"PricePercentage", TFieldType::Currency},
        {"InvoiceCode", TFieldType::WideString, 20},
        {"InvoiceYear", TFieldType::WideString, 10},
        {"ProductionDate", TFieldType::DateTime},
        {"ExpirationDate", TFieldType::DateTime},
        {"ShelfLifeRemainingDays", TFieldType::Integer},
        {"ExpirationFlag", TFieldType::Boolean},
        {"ObtainDate", TFieldType::DateTime},
        {"HoldDays", TFieldType::Integer},
        {"OriginalAmount", TFieldType::Currency},
        {"DepreciationRate", TFieldType::Float},
        {"CurrentAmount", TFieldType::Currency},
        {"LastSaleDate", TFieldType::DateTime},
        {"CreateDate", TFieldType::DateTime},
        {"UnsalableDays", TFieldType::Integer},
        {"BirthDate", TFieldType::DateTime},
        {"Age", TFieldType::Integer},
        {"SalesPersonNo", TFieldType::Integer},
        {"IsPublicCustomer", TFieldType::Boolean},
        {"Remark", TFieldType::WideString, 20},
    };
    // Goods 10 (可乐, 180 days of shelf life), discount 10 %, produced on the 1st, an asset
    // obtained on the 1st at 1000 with 12 % a year, a sale on the 5th, born on 1990-01-01,
    // no salesperson.
    TClientDataSet rows;
    rows.SetData(packet(cols, {{7,
                                10,
                                QVariant(),
                                QVariant(),
                                QVariant(),
                                QStringLiteral("3.5"),
                                QStringLiteral("10"),
                                QVariant(),
                                QStringLiteral("144031900110"),
                                QVariant(),
                                at(0, 0, 0, 1),
                                QVariant(),
                                QVariant(),
                                QVariant(),
                                at(0, 0, 0, 1),
                                QVariant(),
                                QStringLiteral("1000"),
                                12.0,
                                QVariant(),
                                at(9, 0, 0, 5),
                                QVariant(),
                                QVariant(),
                                TDateTimeValue::fromDateTime(1990, 1, 1, 0, 0, 0),
                                QVariant(),
                                0,
                                false,
                                QStringLiteral("note")}}));
    rows.First();
    QStringList before;
    for (int i = 0; i < rows.FieldCount(); ++i)
        before << rows.Fields(i).AsString();

    ASSERT_TRUE(TReferenceFiller(w.cache).FillDataSetReferenceFields(w.module(SaleOrderNo), 2, rows));
    rows.First();
    QStringList written;
    for (int i = 0; i < rows.FieldCount(); ++i)
        if (rows.Fields(i).AsString() != before[i])
            written << rows.Fields(i).FieldName();
    const TDisplayColumns display = TDisplayColumns::Of(w.md, w.module(SaleOrderNo), 2, rows);
    for (const QString &name : written) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(display.IsDisplayOnly(name));
    }
    // The fill wrote what the rules give here (so the check above is not empty): the names of
    // goods 10, 90 % of the price, the dates of 180 days of shelf life, the asset's days and
    // amount, the days unsold, the age and the public flag.
    for (const char *name : {"GoodsName", "GoodsCode", "GoodsTypeName", "PricePercentage", "InvoiceYear",
                             "ExpirationDate", "ShelfLifeRemainingDays", "ExpirationFlag", "HoldDays",
                             "CurrentAmount", "UnsalableDays", "Age", "IsPublicCustomer"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(written.contains(QString::fromUtf8(name)));
    }
    for (const char *name :
         {"OrderNo", "GoodsNo", "Price", "DiscountRate", "InvoiceCode", "ProductionDate", "ObtainDate",
          "OriginalAmount", "DepreciationRate", "LastSaleDate", "BirthDate", "SalesPersonNo", "Remark"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(display.IsDisplayOnly(QString::fromUtf8(name)));
    }
}
