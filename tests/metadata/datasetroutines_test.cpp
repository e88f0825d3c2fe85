/*
 * Tests the dataset routines that walk a client dataset's records against module field metadata.
 * Each test builds its field descriptors with the fixture helpers, fills a TClientDataSet row by
 * row through addRow, and then checks three things: the message each routine returns, where the
 * cursor ends up, and the values it writes into the current record. The routines find the
 * dataset's fields by name, using the module and table numbers that were passed to addFields.
 */
#include "metadata/moduledatasetroutines.h"
#include "platform/dataset/clientdataset.h"
#include "tests/metadata/metadatafixture.h"

#include <gtest/gtest.h>

using namespace MetadataFixture;

namespace {

// Fills fields by position, so the values must follow the order of the FieldDefs; a shorter list
// leaves the trailing fields NULL.
void addRow(TClientDataSet &ds, const QVariantList &values)
{
    ds.Append();
    for (int i = 0; i < values.size(); ++i)
        ds.Fields(i).SetAsVariant(values[i]);
    ds.Post();
}

TEST(DataSetRoutines, RequiredFieldsStopOnTheFailingRecord)
{
    TModuleMetadata md;
    addFields(md, 30, 1, {"Name", "Flag"});
    md.Fields.GetModuleField(30, 1, QStringLiteral("Name"))->RequiredFlag = true;
    md.Fields.GetModuleField(30, 1, QStringLiteral("Flag"))->FieldDataTypeCode = QStringLiteral("bit");
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("Name"), TFieldType::WideString, 20);
    ds.FieldDefs().Add(QStringLiteral("Flag"), TFieldType::Boolean);
    ds.CreateDataSet();
    addRow(ds, {QStringLiteral("a"), true});
    // The middle row leaves both columns NULL, so it breaks the required Name rule and also
    // carries a NULL bit field.
    addRow(ds, {QVariant(), QVariant()});
    addRow(ds, {QStringLiteral("c"), false});
    int scrolls = 0;
    ds.AfterScroll = [&scrolls](TClientDataSet &) { ++scrolls; };
    TModuleFieldClass *failed = nullptr;
    // addFields sets no caption, so the brackets in the message are empty.
    EXPECT_EQ(CheckRequiredFields(md, 30, 1, ds, failed), u"【】: 此项是必填项。");
    // The scan stops on the failing second record and leaves the cursor there, so the caller can
    // show the user the bad row.
    EXPECT_EQ(ds.RecNo(), 2);
    // AfterScroll did not fire while the scan moved through the records, yet the handler is still
    // attached afterwards.
    EXPECT_EQ(scrolls, 0);
    ASSERT_TRUE(ds.AfterScroll);
    // The Post that follows only works if this call puts the current record into an editable
    // state.
    SetNullBitFieldsFalse(md, 30, 1, ds);
    ds.Post();
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("Flag")).IsNull());
}

// A row appended to an empty set and not posted yet is the row the bits are set on.
TEST(DataSetRoutines, NullBitsOfARowBeingInsertedBecomeFalse)
{
    TModuleMetadata md;
    addFields(md, 30, 1, {"Name", "Flag", "Other"});
    md.Fields.GetModuleField(30, 1, QStringLiteral("Flag"))->FieldDataTypeCode = QStringLiteral("bit");
    md.Fields.GetModuleField(30, 1, QStringLiteral("Other"))->FieldDataTypeCode = QStringLiteral("bit");
    for (int existingRows : {0, 1}) {
        SCOPED_TRACE(existingRows);
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("Name"), TFieldType::WideString, 20);
        ds.FieldDefs().Add(QStringLiteral("Flag"), TFieldType::Boolean);
        ds.FieldDefs().Add(QStringLiteral("Other"), TFieldType::Boolean);
        ds.CreateDataSet();
        for (int i = 0; i < existingRows; ++i)
            addRow(ds, {QStringLiteral("kept"), QVariant(), QVariant()});
        ds.Append();
        ds.FieldByName(QStringLiteral("Other")).SetAsBoolean(true);
        // The row is still being inserted, on an empty set as well as after one posted row. The
        // call must fill it in place, without posting it or leaving insert mode.
        SetNullBitFieldsFalse(md, 30, 1, ds);
        EXPECT_EQ(ds.State(), TDataSetState::Insert);
        ds.Post();
        EXPECT_FALSE(ds.FieldByName(QStringLiteral("Flag")).IsNull());
        EXPECT_FALSE(ds.FieldByName(QStringLiteral("Flag")).AsBoolean());
        EXPECT_TRUE(ds.FieldByName(QStringLiteral("Other")).AsBoolean());
        // Only the NULL bit field changes: the bit already set to true stays true, and the non-bit
        // Name stays NULL.
        EXPECT_TRUE(ds.FieldByName(QStringLiteral("Name")).IsNull());
    }
}

TEST(DataSetRoutines, InvoiceCodesAndFixedAssets)
{
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("InvoiceCode"), TFieldType::WideString, 20);
    ds.FieldDefs().Add(QStringLiteral("ObtainDate"), TFieldType::DateTime);
    ds.FieldDefs().Add(QStringLiteral("HoldDays"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("OriginalAmount"), TFieldType::Currency);
    ds.FieldDefs().Add(QStringLiteral("DepreciationRate"), TFieldType::Float);
    ds.FieldDefs().Add(QStringLiteral("CurrentAmount"), TFieldType::Currency);
    ds.CreateDataSet();
    const double today = 45000;
    addRow(ds, {QStringLiteral("144031900110"), today, QVariant(), 1000.0, 10.0, QVariant()});
    // The 7-character code fails the length rule shown in the invoice code test. This row was also
    // obtained 10000 days earlier, at a 50 % rate.
    addRow(ds, {QStringLiteral("1440319"), today - 10000, QVariant(), 1000.0, 50.0, QVariant()});
    ds.First();
    // The bad code is on the second row, yet CheckAllInvoiceCodes still finds it while the cursor
    // starts on the first.
    EXPECT_EQ(CheckAllInvoiceCodes(ds), u"【发票代码】不正确。");
    EXPECT_EQ(ds.RecNo(), 1); // the position comes back

    // Both fill routines work on the current record only, which is the first row here, and leave
    // it unposted for the Post below.
    ASSERT_TRUE(FillHoldDays(ds, today));
    ASSERT_TRUE(FillFixedAssetCurrentAmount(ds, today));
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("HoldDays")).AsInteger(), 1); // obtained today
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CurrentAmount")).AsString(), u"999.73"); // 1000 − 1000 × 10 % / 365.25
    ds.Next();
    ASSERT_TRUE(FillFixedAssetCurrentAmount(ds, today));
    ds.Post();
    // The asset is held 10001 days, giving depreciation of 1000 × 50 % × 10001 / 365.25 ≈ 13690.
    // That is more than the 1000 original amount, so the result is clamped to 0.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CurrentAmount")).AsString(), u"0"); // never below 0
}

} // namespace
