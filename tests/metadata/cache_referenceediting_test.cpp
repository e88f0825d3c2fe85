// Editing through references: a picked record fills its key, every display column of the
// same reference and the price; a typed name becomes a key or an error; display columns of
// a copy; and the guards before a referenced record is opened.
#include "metadata/cache/referenceediting.h"
#include "tests/metadata/cache_fixture.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

using namespace CacheFixture;

namespace {

// Tests editing a sale order's detail rows through the goods reference, with a goods cache from
// the shared fixture. Picking a goods key fills the key, every display column of that reference
// and the price, and leaves the row in edit. A typed name becomes the matching key, or clears the
// row or raises an error, depending on whether the field is required. Display columns are built
// for a copy of source rows. Before a referenced record is opened, the right check, the field's
// registration, the referenced module and the key are checked, and TRecordingScreens records which
// screens were asked for instead of showing them.
class TRecordingScreens final : public TBaseDataScreens {
public:
    bool PointToBaseData(const TModuleClass &module) override
    {
        pointed << module.ModuleCode;
        return listAvailable;
    }
    // Records the module code, edit type and key text as one string, so a test can compare every
    // opening at once; answering false keeps the call from going on past the screen.
    bool ShowBaseDataEditForm(const TModuleClass &module, int editType, QString &keyText, QString &) override
    {
        shown << QStringLiteral("%1 %2 %3").arg(module.ModuleCode).arg(editType).arg(keyText);
        return false;
    }
    bool EditBaseDataRecordByModule(int, QString &, const QStringList &, QString &, int) override { return false; }

    // What PointToBaseData answers; setting it to false stands for a module with no list screen,
    // which must raise the system error.
    bool listAvailable = true;
    QStringList pointed, shown;
};

// The detail columns include the goods display columns and the price, so the selection and name
// checks have cells to write into.
std::vector<TCol> detailCols()
{
    return {{"OrderNo", TFieldType::Integer},          {"GoodsNo", TFieldType::Integer},
            {"GoodsName", TFieldType::WideString, 40}, {"GoodsCode", TFieldType::WideString, 20},
            {"GoodsTypeName", TFieldType::WideString, 40}, {"Price", TFieldType::Currency},
            {"DiscountRate", TFieldType::Currency},    {"PricePercentage", TFieldType::Currency},
            {"CurrentInventoryQuantity", TFieldType::Currency}};
}

// Dereferences without a check: the name must be a registered field of table 2 of the sale order
// module.
const TModuleFieldClass &detailField(TWorld &w, const char *name)
{
    return *w.md.Fields.GetModuleField(SaleOrderNo, 2, QString::fromUtf8(name));
}

TEST(ReferenceSelection, PickingGoodsFillsItsDisplayColumnsAndThePrice)
{
    TWorld w;
    TReferenceEditing editing(w.cache, nullptr);
    TClientDataSet detail;
    // The row starts on goods 10 with its texts and price 3.5, so each expectation below shows an
    // overwrite to goods 11's values, not a fill of empty cells.
    detail.SetData(packet(detailCols(), {{7, 10, "可乐", "G10", "饮料", "3.5"}}));
    ASSERT_TRUE(editing.ApplyReferenceSelection(detail, detailField(w, "GoodsName"), QStringLiteral("11"), GoodsNo));
    // The selection edits the row but does not post it.
    EXPECT_EQ(detail.State(), TDataSetState::Edit);
    EXPECT_EQ(detail.FieldByName(QStringLiteral("GoodsNo")).AsString(), "11");
    EXPECT_EQ(detail.FieldByName(QStringLiteral("GoodsName")).AsString(), "薯片");
    EXPECT_EQ(detail.FieldByName(QStringLiteral("GoodsCode")).AsString(), "G11");
    EXPECT_EQ(detail.FieldByName(QStringLiteral("GoodsTypeName")).AsString(), "零食");
    EXPECT_EQ(detail.FieldByName(QStringLiteral("Price")).AsString(), "6");
}

TEST(ReferenceName, TypedNamesBecomeKeysOrErrors)
{
    struct TCase {
        const char *name;
        bool required;
        const char *typed;
        const char *error;
        const char *key;
        const char *shown;
    };
    // Only the required flag changes the outcome for an unknown name: optional clears the name and
    // key, required reports the caption and typed name and keeps goods 10.
    const TCase cases[] = {
        {"known name", false, "薯片", "", "11", "薯片"},
        {"unknown, optional: name and key emptied", false, "牛奶", "", "", ""},
        {"unknown, required: the error and no change", true, "牛奶", "商品【牛奶】：该数据是无效的。", "10", "可乐"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TWorld w;
        w.md.Fields.GetModuleField(SaleOrderNo, 2, QStringLiteral("GoodsName"))->RequiredFlag = c.required;
        w.md.Fields.GetModuleField(SaleOrderNo, 2, QStringLiteral("GoodsName"))->FieldCaption = QStringLiteral("商品");
        TReferenceEditing editing(w.cache, nullptr);
        TClientDataSet detail;
        // Goods 10 and its name are the starting state that the required case must leave
        // unchanged.
        detail.SetData(packet(detailCols(), {{7, 10, "可乐"}}));
        QString error;
        editing.ValidateReferenceName(detail, detailField(w, "GoodsName"), QString::fromUtf8(c.typed), error);
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        EXPECT_EQ(detail.FieldByName(QStringLiteral("GoodsNo")).AsString(), QString::fromUtf8(c.key));
        EXPECT_EQ(detail.FieldByName(QStringLiteral("GoodsName")).AsString(), QString::fromUtf8(c.shown));
        // The lookup forced a sync of the referenced table.
        EXPECT_EQ(w.server.loadCalls, 1);
    }
}

TEST(DisplayColumns, EveryRowGetsItsResolvedReferenceText)
{
    TWorld w;
    TReferenceEditing editing(w.cache, nullptr);
    TClientDataSet source;
    // Key 0 names no goods, so its display texts come out empty.
    source.SetData(packet({{"OrderNo", TFieldType::Integer}, {"GoodsNo", TFieldType::Integer}}, {{7, 10}, {7, 12}, {7, 0}}));
    TClientDataSet target;
    editing.BuildDataSetWithDisplayColumns(target, source, w.md.Fields.TableFields(SaleOrderNo, 2));
    EXPECT_EQ(column(target, "GoodsName"), QStringList({"可乐", "雪碧", ""}));
    EXPECT_EQ(column(target, "GoodsTypeName"), QStringList({"饮料", "饮料", ""}));
    // The display columns are filled without leaving any entries in the target's change log.
    EXPECT_EQ(target.ChangeCount(), 0);
}

TEST(OpenReferencedRecord, OpensOnlyWhatMayAndCanBeOpened)
{
    struct TCase {
        const char *name;
        std::function<void(TWorld &)> setup;
        QVariant goodsNo;
        bool opened;
    };
    // Only a single-field, non-null key reaches the edit screen; the other two cases are refused
    // before any screen is shown.
    const TCase cases[] = {
        {"a business module's record", {}, 11, true},
        {"a null key", {}, QVariant(), false},
        {"a module with a multi-field key",
         [](TWorld &w) { w.md.Modules.GetModuleByNo(GoodsNo)->PrimaryKeyFieldIsMulti = true; }, 11, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TWorld w;
        if (c.setup)
            c.setup(w);
        TRecordingScreens screens;
        TReferenceEditing editing(w.cache, &screens);
        TClientDataSet detail;
        detail.SetData(packet(detailCols(), {{7, c.goodsNo}}));
        EXPECT_EQ(editing.OpenReferencedRecord(detail, SaleOrderNo, 2, QStringLiteral("GoodsName")), c.opened);
        EXPECT_EQ(screens.shown, c.opened ? QStringList({"frmGoods 3 11"}) : QStringList());
    }
    {
        SCOPED_TRACE("refused right, unregistered field, system module");
        TWorld w;
        TRecordingScreens screens;
        TClientDataSet detail;
        detail.SetData(packet(detailCols(), {{7, 11}}));
        // The third constructor argument is a right check; answering false refuses the opening.
        TReferenceEditing refused(w.cache, &screens, [](const QString &) { return false; });
        EXPECT_FALSE(refused.OpenReferencedRecord(detail, SaleOrderNo, 2, QStringLiteral("GoodsName")));
        TReferenceEditing editing(w.cache, &screens);
        EXPECT_FALSE(editing.OpenReferencedRecord(detail, SaleOrderNo, 2, QStringLiteral("NoSuchField")));
        // Pointing the field at LanguageNo makes it reference the module that the trace calls a
        // system module, which is refused too.
        w.md.Fields.GetModuleField(SaleOrderNo, 2, QStringLiteral("GoodsName"))->RefModuleNo = LanguageNo;
        EXPECT_FALSE(editing.OpenReferencedRecord(detail, SaleOrderNo, 2, QStringLiteral("GoodsName")));
        EXPECT_TRUE(screens.shown.isEmpty());
    }
}

TEST(PointToBaseData, NoListScreenRaisesTheSystemError)
{
    TWorld w;
    TRecordingScreens screens;
    screens.listAvailable = false;
    TReferenceEditing editing(w.cache, &screens);
    try {
        editing.PointToBaseData(GoodsNo);
        FAIL() << "no exception";
    } catch (const EAppError &e) {
        EXPECT_EQ(e.message(), "System Error: PointToBaseData [ModuleCode:frmGoods]");
    }
    // Once a list screen is available, the same call succeeds.
    screens.listAvailable = true;
    EXPECT_TRUE(editing.PointToBaseData(GoodsNo));
}

} // namespace
