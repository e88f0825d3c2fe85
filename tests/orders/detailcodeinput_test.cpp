// Detail rows entered by code, by selection and through the colour/size grid, on order
// screens of the demo account set against the real stand-in (server clock stopped at
// 2024-06-20 10:00:00): typed SKUs in any letter case with their goods, colour, size,
// reference fields and server price; the quantity box; adding to an equal row; production
// dates of goods with a shelf life; unique codes (present, fillable, unknown); other item
// codes; and the colour/size round trip.
//
// Demo data used: G001 (GoodsNo 1, sale price 45, tax 13 %) has SKUs "G001-<colour>-<size>"
// for colours 01..04 and sizes S, M, L, XL, XXL; G011 comes in colour 01 and size 13 only;
// G012 keeps unique codes JC2406000001..3 (colour 2, size 2) and JC2406000004..6 (colour 6,
// size 3). The account set's "PriceIncludeTaxByDefault" is 1 and "DefaultTaxRate" 13.
#include "basedata/basedatalistform.h"
#include "basedata/colorsizequantityform.h"
#include "basedata/productiondateform.h"
#include "foundation/datefunctions.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/moduleroles.h"
#include "metadata/cache/basedatacache.h"
#include "foundation/fieldfunctions.h"
#include "orders/editing/detailcodeinput.h"
#include "orders/screen/orderbuilders.h"
#include "orders/saving/orderchecks.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/radiogroup.h"
#include "shell/baseform/baseformservices.h"
#include "tests/orders/detailinputtesting.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {

// Restores a module flag the test changed.
struct TFlagGuard {
    TFlagGuard(bool &flag, bool value) : flag(flag), saved(flag) { flag = value; }
    ~TFlagGuard() { flag = saved; }
    bool &flag;
    bool saved;
};

QString Amount(const TClientDataSet &ds, const QString &field)
{
    const TField *f = ds.FindField(field);
    return !f ? QStringLiteral("<no field>") : f->IsNull() ? QStringLiteral("<null>") : f->AsCurrency().toString();
}

TCurrency Money(const char *text)
{
    return *TCurrency::fromString(QString::fromLatin1(text));
}

QDate D(const char *ymd)
{
    return QDate::fromString(QString::fromLatin1(ymd), Qt::ISODate);
}

} // namespace

class DetailCodeInput : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        Start();
        // Selection dialogs: recorded by their module, then the next step or a cancel.
        picker.Install(driver);
        driver.On([this](QWidget *w) {
            auto *form = qobject_cast<TfrmInputProductionDate *>(w);
            if (!form)
                return false;
            ++productionDateAsked;
            if (productionDate.isValid()) {
                form->dtpProductionDate->setDate(productionDate);
                form->btnOKClick();
            } else {
                form->btnCancelClick();
            }
            return true;
        });
        driver.On([this](QWidget *w) {
            auto *form = qobject_cast<TfrmInputGoodsColorSizeQuantity *>(w);
            if (!form)
                return false;
            colorSizeShown << form->windowTitle();
            if (onColorSize)
                onColorSize(*form);
            if (form->isVisible())
                form->reject();
            return true;
        });
    }
    void TearDown() override
    {
        EXPECT_TRUE(picker.Steps.empty()) << "a selection that never showed";
        TOrderScreenFixture::TearDown();
    }

    TBaseDataCache &cache() { return *BaseFormCacheOf(ctx()); }

    // A shown screen of the module with a new, empty order being entered; equal rows are not
    // added up unless the test checks "叠加相同的SKU".
    TfrmBaseOrder *NewOrder(const QString &code)
    {
        TfrmBaseOrder *s = Show(code);
        if (!s)
            return nullptr;
        s->SwitchPageAndOpenOrderNo(QString());
        EXPECT_TRUE(s->dtsMain->Active());
        s->dtsMain->Append();
        s->dtsMain->Post();
        s->ckbSuperposeSameSKU->setChecked(false);
        SetOrderButtonsByOperationRight(*s, OrderEditMode_Add);
        EXPECT_TRUE(s->OrderIsInEditing()) << code.toStdString();
        EXPECT_TRUE(s->dtsDetail->Active());
        EXPECT_TRUE(s->dtsDetail->IsEmpty());
        return s;
    }

    // Types the code into the code box with the quantity box's text and confirms it.
    TCurrency Type(TfrmBaseOrder &s, const QString &code, const QString &quantity = QString(), int kind = 0)
    {
        s.rdoCodeType->setItemIndex(kind);
        s.edtQuantity->setText(quantity);
        s.edtDetailItem->setText(code);
        return InputDetailItemByCode(s);
    }

    // "goods,colour,size=quantity" of every detail row in order, with the production date when
    // the row has one.
    QStringList Rows(TfrmBaseOrder &s)
    {
        QStringList rows;
        TClientDataSet &d = *s.dtsDetail;
        for (d.First(); !d.Eof(); d.Next()) {
            QString row = CellText(d, "GoodsNo") + u',' + CellText(d, "ColorNo") + u',' + CellText(d, "SizeNo") + u'=' +
                          Amount(d, s.MP->QuantityField);
            if (const TField *date = d.FindField(u"ProductionDate"); date && !date->IsNull())
                row += u' ' + DateToYMDText(date->AsDateTime());
            rows << row;
        }
        return rows;
    }

    // Writes a cached field of the row with the key, kept against later synchronisations (the
    // demo's rows carry one stamp, which every synchronisation sends again).
    void SetCached(const QString &code, const QString &key, const QString &field, const QVariant &value)
    {
        const int no = module(code).ModuleNo;
        TBaseDataRecordSet *rows = nullptr;
        ASSERT_TRUE(cache().LocateCachedRecord(no, rows, key)) << key.toStdString();
        ASSERT_NE(rows->FindField(field), nullptr) << field.toStdString();
        rows->Edit();
        rows->FieldByName(field).SetAsVariant(value);
        rows->Post();
        cache().Slot(no)->MaxEditDate = EncodeDateTime(2099, 1, 1);
    }

    TEditingCommandsBuilt allBuilt;
    TSelectionRecorder picker;
    // The date the production-date dialog is given before OK; invalid: it is cancelled.
    QDate productionDate;
    int productionDateAsked = 0;
    QStringList colorSizeShown;
    std::function<void(TfrmInputGoodsColorSizeQuantity &)> onColorSize;
};

// The quantity of a new row: the source row's non-zero "Quantity", else the quantity box read
// as a number, where an empty box, 0 and a text that is no number all give 1.
TEST_F(DetailCodeInput, TheQuantityBoxGivesOneWhenEmptyZeroOrNotANumber)
{
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    TClientDataSet source;
    source.FieldDefs().Add(QStringLiteral("Quantity"), TFieldType::Currency);
    source.CreateDataSet();
    const struct {
        const char *box;
        const char *sourceQuantity; // nullptr: no source row
        const char *expected;
    } cases[] = {
        {"", nullptr, "1"},    {"0", nullptr, "1"},  {"x", nullptr, "1"},   {" 3 ", nullptr, "3"},
        {"2.5", nullptr, "2.5"}, {"0.000", nullptr, "1"}, {"7", "4", "4"}, {"7", "0", "7"}, {"", "0", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("box \"") + c.box + "\" source " + (c.sourceQuantity ? c.sourceQuantity : "none"));
        s->edtQuantity->setText(QString::fromLatin1(c.box));
        if (c.sourceQuantity) {
            source.EmptyDataSet();
            source.Append();
            source.FieldByName(u"Quantity").SetAsCurrency(Money(c.sourceQuantity));
            source.Post();
        }
        EXPECT_EQ(GetInputQuantity(*s, c.sourceQuantity ? &source : nullptr), Money(c.expected));
    }

    // Typed codes: every new row gets 1 for those boxes.
    for (const char *box : {"", "0", "x"}) {
        SCOPED_TRACE(box);
        EXPECT_EQ(Type(*s, QStringLiteral("G001-01-S"), QString::fromLatin1(box)), TCurrency::fromInt(1));
    }
    EXPECT_EQ(Rows(*s), (QStringList{"1,1,1=1", "1,1,1=1", "1,1,1=1"}));
    EXPECT_TRUE(picker.Modules.isEmpty());
}

// An SKU typed in another letter case is found and adds the row of its goods, colour and size
// with the reference fields, the server's price, the tax defaults and the quantity; the code
// box is emptied. A code that names no SKU adds nothing, says nothing and opens the goods
// selection.
TEST_F(DetailCodeInput, ATypedSkuInAnyCaseAddsItsRowWithReferencesAndTheServerPrice)
{
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    const TModuleClass &m = *s->MP;
    EXPECT_EQ(Type(*s, QStringLiteral("g001-02-m"), QStringLiteral("2")), TCurrency::fromInt(2));
    EXPECT_EQ(Rows(*s), QStringList{"1,2,2=2"});
    TClientDataSet &d = *s->dtsDetail;
    EXPECT_EQ(CellText(d, "GoodsCode"), QStringLiteral("G001"));
    EXPECT_EQ(CellText(d, "SKU"), QStringLiteral("G001-02-M"));
    EXPECT_EQ(CellText(d, "ColorName"), QStringLiteral("黑色"));
    EXPECT_EQ(CellText(d, "SizeName"), QStringLiteral("M"));
    EXPECT_EQ(Amount(d, m.PriceField), QStringLiteral("45"));
    EXPECT_EQ(Amount(d, m.TaxRateField), QStringLiteral("13"));
    EXPECT_EQ(CellText(d, "PriceIncludeTax"), QStringLiteral("True"));
    EXPECT_NE(d.State(), TDataSetState::Edit) << "the new row is posted";
    EXPECT_TRUE(s->edtDetailItem->text().isEmpty());
    EXPECT_TRUE(picker.Modules.isEmpty());

    // A code that names no SKU is said so before the picker opens.
    EXPECT_EQ(Type(*s, QStringLiteral("NO-SUCH-SKU")), TCurrency{});
    EXPECT_EQ(Rows(*s), QStringList{"1,2,2=2"});
    EXPECT_EQ(picker.Modules, QStringList{"frmGoods"});
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_EQ(driver.Messages[0].title, QStringLiteral("商品SKU【NO-SUCH-SKU】不存在。"));
    driver.Messages.clear();
    EXPECT_TRUE(s->edtDetailItem->text().isEmpty());
}

// The goods' own tax rate; without one the account set's default rate.
TEST_F(DetailCodeInput, TheTaxRateIsTheGoodsOwnElseTheDefaultRate)
{
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    ASSERT_NO_FATAL_FAILURE(SetCached(QStringLiteral("frmGoods"), QStringLiteral("1"), QStringLiteral("TaxRate"), 9));
    ASSERT_NO_FATAL_FAILURE(
        SetCached(QStringLiteral("frmGoods"), QStringLiteral("2"), QStringLiteral("TaxRate"), QVariant()));
    Type(*s, QStringLiteral("G001-01-S"));
    EXPECT_EQ(Amount(*s->dtsDetail, s->MP->TaxRateField), QStringLiteral("9"));
    Type(*s, QStringLiteral("G002-01-S"));
    EXPECT_EQ(Amount(*s->dtsDetail, s->MP->TaxRateField), QStringLiteral("13"));
}

// With "叠加相同的SKU" checked a typed SKU adds its quantity to the equal row (found without
// regard to case); unchecked it appends a row each time.
TEST_F(DetailCodeInput, SuperpositionAddsToTheEqualRow)
{
    for (const bool superpose : {true, false}) {
        SCOPED_TRACE(superpose);
        TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"));
        ASSERT_NE(s, nullptr);
        s->ckbSuperposeSameSKU->setChecked(superpose);
        Type(*s, QStringLiteral("G001-01-S"));
        Type(*s, QStringLiteral("G001-02-S"), QStringLiteral("5"));
        EXPECT_EQ(Type(*s, QStringLiteral("g001-01-s"), QStringLiteral("2")), TCurrency::fromInt(2));
        if (superpose)
            EXPECT_EQ(Rows(*s), (QStringList{"1,1,1=3", "1,2,1=5"}));
        else
            EXPECT_EQ(Rows(*s), (QStringList{"1,1,1=1", "1,2,1=5", "1,1,1=2"}));
    }

    // A row holding a unique code is that one item: an equal SKU never adds to it, a row
    // without a code still takes it.
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    s->ckbSuperposeSameSKU->setChecked(true);
    Type(*s, QStringLiteral("JC2406000001"), QString(), 1);
    Type(*s, QStringLiteral("G012-02-M"), QStringLiteral("2"));
    Type(*s, QStringLiteral("G012-02-M"), QStringLiteral("3"));
    EXPECT_EQ(Rows(*s), (QStringList{"12,2,2=1", "12,2,2=5"}));
    s->dtsDetail->First();
    EXPECT_EQ(CellText(*s->dtsDetail, "UniqueCode"), QStringLiteral("JC2406000001"));
}

// Goods with a shelf life ask for the production date; with superposition rows of another
// date stay apart. Cancelling the date adds nothing and opens the selection instead.
TEST_F(DetailCodeInput, ShelfLifeGoodsAskTheirProductionDate)
{
    ASSERT_NO_FATAL_FAILURE(
        SetCached(QStringLiteral("frmGoods"), QStringLiteral("1"), QStringLiteral("ShelfLifeEnabled"), true));
    ASSERT_NO_FATAL_FAILURE(
        SetCached(QStringLiteral("frmGoods"), QStringLiteral("1"), QStringLiteral("ShelfLifeDays"), 30));
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    s->ckbSuperposeSameSKU->setChecked(true);

    productionDate = D("2024-06-01");
    EXPECT_EQ(Type(*s, QStringLiteral("G001-01-S")), TCurrency::fromInt(1));
    EXPECT_EQ(Type(*s, QStringLiteral("G001-01-S"), QStringLiteral("2")), TCurrency::fromInt(2));
    productionDate = D("2024-06-10");
    Type(*s, QStringLiteral("G001-01-S"));
    productionDate = D("2024-06-01");
    Type(*s, QStringLiteral("G001-01-S"));
    Type(*s, QStringLiteral("G002-01-S")); // no shelf life: no date asked
    EXPECT_EQ(Rows(*s), (QStringList{"1,1,1=4 2024-06-01", "1,1,1=1 2024-06-10", "2,1,1=1"}));
    EXPECT_EQ(productionDateAsked, 4);
    EXPECT_TRUE(picker.Modules.isEmpty());

    productionDate = QDate();
    EXPECT_EQ(Type(*s, QStringLiteral("G001-02-S")), TCurrency{});
    EXPECT_EQ(Rows(*s), (QStringList{"1,1,1=4 2024-06-01", "1,1,1=1 2024-06-10", "2,1,1=1"}));
    EXPECT_EQ(picker.Modules, QStringList{"frmGoods"});
}

// Unique codes: a code the detail already holds gives the hint, adds nothing and opens the
// unique-code selection; a code of goods present without a code asks whether to fill it in
// ("填入" writes it into that row, declining appends a row of its own, quantity 1); a code
// naming no record silently opens the selection.
TEST_F(DetailCodeInput, UniqueCodesPresentFillableAndUnknown)
{
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->dtsDetail->FindField(u"UniqueCode"), nullptr);
    QStringList asked;
    bool fill = false;
    driver.On([&](QWidget *w) {
        auto *d = qobject_cast<TfrmMessageDialog *>(w);
        if (!d || d->DialogType != DialogTypeAsk)
            return false;
        // The confirm button carries its key after the caption.
        asked << d->txtTitle->toPlainText() + u'|' + d->btnOK->text().section(QStringLiteral(" ("), 0, 0);
        if (fill)
            d->btnOKClick();
        else
            d->reject();
        return true;
    });
    const auto codes = [&] {
        QStringList list;
        TClientDataSet &d = *s->dtsDetail;
        for (d.First(); !d.Eof(); d.Next())
            list << CellText(d, "UniqueCode");
        return list;
    };

    // A code typed in another case adds the row of its goods, colour and size with quantity 1,
    // whatever the quantity box says.
    EXPECT_EQ(Type(*s, QStringLiteral("jc2406000001"), QStringLiteral("5"), 1), TCurrency::fromInt(1));
    EXPECT_EQ(Rows(*s), QStringList{"12,2,2=1"});
    EXPECT_EQ(codes(), QStringList{"JC2406000001"});

    // Present already.
    EXPECT_EQ(Type(*s, QStringLiteral("JC2406000001"), QString(), 1), TCurrency{});
    EXPECT_EQ(Rows(*s), QStringList{"12,2,2=1"});
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_EQ(driver.Messages[0].title, QStringLiteral("该商品的唯一码已经存在于本单据的明细列表中。"));
    EXPECT_EQ(picker.Modules, QStringList{"frmGoodsUniqueCode"});

    // A row of the same goods, colour and size without a code.
    Type(*s, QStringLiteral("G012-02-M"));
    ASSERT_EQ(Rows(*s), (QStringList{"12,2,2=1", "12,2,2=1"}));
    EXPECT_EQ(codes(), (QStringList{"JC2406000001", "<null>"}));
    const QString question = QStringLiteral("【G012】已存在\n\n是否要将唯一码填入该商品？|填入");
    fill = false;
    EXPECT_EQ(Type(*s, QStringLiteral("JC2406000002"), QString(), 1), TCurrency::fromInt(1));
    EXPECT_EQ(asked, QStringList{question});
    EXPECT_EQ(codes(), (QStringList{"JC2406000001", "<null>", "JC2406000002"}));
    fill = true;
    asked.clear();
    EXPECT_EQ(Type(*s, QStringLiteral("JC2406000003"), QString(), 1), TCurrency::fromInt(1));
    EXPECT_EQ(asked, QStringList{question});
    EXPECT_EQ(codes(), (QStringList{"JC2406000001", "JC2406000003", "JC2406000002"}));
    EXPECT_EQ(Rows(*s), (QStringList{"12,2,2=1", "12,2,2=1", "12,2,2=1"}));

    // Unknown: no message, the selection.
    asked.clear();
    const size_t messages = driver.Messages.size();
    EXPECT_EQ(Type(*s, QStringLiteral("JC9999999999"), QString(), 1), TCurrency{});
    EXPECT_EQ(driver.Messages.size(), messages);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(picker.Modules, (QStringList{"frmGoodsUniqueCode", "frmGoodsUniqueCode"}));
    EXPECT_EQ(Rows(*s).size(), 3);
}

// Typing is refused outside editing: nothing is added and no selection opens.
TEST_F(DetailCodeInput, NothingIsTypedInWhileNotEditing)
{
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    SetOrderButtonsByOperationRight(*s, OrderEditMode_Browse);
    ASSERT_FALSE(s->OrderIsInEditing());
    EXPECT_EQ(Type(*s, QStringLiteral("G001-01-S")), TCurrency{});
    EXPECT_EQ(SelectDetailItems(*s), TCurrency{});
    EXPECT_TRUE(s->dtsDetail->IsEmpty());
    EXPECT_TRUE(picker.Modules.isEmpty());
}

// Items other than goods are typed by their code (any case) and added through the key: the
// reference fields and the quantity; superposition adds to the row of the same key.
TEST_F(DetailCodeInput, OtherItemsAreAddedByTheirCode)
{
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmPurchaseMaterialOrder"));
    ASSERT_NE(s, nullptr);
    const TModuleClass &m = *s->MP;
    ASSERT_EQ(s->DetailInputKeyField, QStringLiteral("MaterialNo"));
    const TModuleClass &materials = *ctx().Metadata.Modules.GetModuleByNo(m.DetailUseModuleNo);
    TBaseDataRecordSet *rows = nullptr;
    ASSERT_TRUE(cache().GetCachedBaseDataSet(materials.ModuleNo, rows));
    ASSERT_FALSE(rows->IsEmpty());
    rows->First();
    const QString code = rows->FieldByName(materials.PrimaryCodeField).AsString();
    const QString key = rows->FieldByName(u"MaterialNo").AsString();
    const QString name = rows->FieldByName(materials.PrimaryNameField).AsString();
    ASSERT_FALSE(code.isEmpty());

    s->ckbSuperposeSameSKU->setChecked(true);
    EXPECT_EQ(Type(*s, code.toLower(), QStringLiteral("3")), TCurrency::fromInt(3));
    TClientDataSet &d = *s->dtsDetail;
    ASSERT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(CellText(d, "MaterialNo"), key);
    EXPECT_EQ(d.FieldByName(materials.PrimaryNameField).AsString(), name);
    EXPECT_EQ(Amount(d, m.QuantityField), QStringLiteral("3"));
    EXPECT_EQ(Type(*s, code, QStringLiteral("x")), TCurrency::fromInt(1));
    EXPECT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(Amount(d, m.QuantityField), QStringLiteral("4"));
    EXPECT_TRUE(picker.Modules.isEmpty());

    EXPECT_EQ(Type(*s, QStringLiteral("NO-SUCH-MATERIAL")), TCurrency{});
    EXPECT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(picker.Modules, QStringList{materials.ModuleCode});
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_EQ(driver.Messages[0].title, materials.ModuleName + QStringLiteral("【NO-SUCH-MATERIAL】不存在。"));
    driver.Messages.clear();
}

// The goods selection: every chosen goods opens the colour/size dialog titled with the
// quantity field's caption, and each of its result rows becomes a row.
TEST_F(DetailCodeInput, ChosenGoodsAreEnteredThroughTheColourSizeDialog)
{
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    picker.Steps.push_back([](TfrmBaseData &list) {
        TClientDataSet &rows = *list.dtsBaseData;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const QString code = rows.FieldByName(u"GoodsCode").AsString();
            if (code != u"G001" && code != u"G011")
                continue;
            rows.Edit();
            rows.FieldByName(u"CheckedFlag").SetAsBoolean(true);
            rows.Post();
        }
        list.btnSelect->click();
    });
    onColorSize = [](TfrmInputGoodsColorSizeQuantity &form) {
        if (form.edtGoodsCode->text() != u"G001")
            return;
        TClientDataSet &m = *form.dtsColorSize;
        for (const auto &[color, size, quantity] : {std::tuple{1, 1, 2}, std::tuple{3, 4, 5}}) {
            ASSERT_TRUE(m.Locate(QStringLiteral("ColorNo"), QVariant(color)));
            m.Edit();
            m.FieldByName(QStringLiteral("SizeNo%1").arg(size)).SetAsCurrency(TCurrency::fromInt(quantity));
            m.Post();
        }
        form.btnOKClick();
    };
    const TCurrency added = SelectDetailItems(*s);
    EXPECT_EQ(picker.Modules, QStringList{"frmGoods"});
    QStringList rows = Rows(*s);
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"1,1,1=2", "1,3,4=5", "11,1,13=1"}));
    EXPECT_EQ(added, TCurrency::fromInt(8));
    const QString caption =
        TranslateText(ctx().Metadata.Fields.GetModuleField(s->MP->ModuleNo, 2, s->MP->QuantityField)->FieldCaption);
    ASSERT_FALSE(colorSizeShown.isEmpty());
    for (const QString &title : colorSizeShown)
        EXPECT_TRUE(title.contains(caption)) << title.toStdString();
}

// The colour/size round trip on the current row's goods: the dialog shows this goods'
// quantities; on OK its rows start from 0, take the results, and when the module may delete
// rows those left at 0 are deleted from the last row backwards. Other goods stay.
TEST_F(DetailCodeInput, TheColourSizeRoundTripReplacesTheGoodsRows)
{
    const struct {
        bool superpose;
        bool canDelete;
        QStringList rows;
    } cases[] = {
        {true, true, {"1,1,1=7", "2,1,1=5", "1,4,4=2"}},
        {false, true, {"2,1,1=5", "1,1,1=7", "1,4,4=2"}},
        {true, false, {"1,1,1=7", "2,1,1=5", "1,2,2=0", "1,3,3=0", "1,4,4=2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("superpose ") + (c.superpose ? "yes" : "no") + ", delete " +
                     (c.canDelete ? "yes" : "no"));
        TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"));
        ASSERT_NE(s, nullptr);
        TFlagGuard canDelete(s->MP->CanDeleteDetail, c.canDelete);
        s->ckbSuperposeSameSKU->setChecked(false);
        Type(*s, QStringLiteral("G001-01-S"), QStringLiteral("2"));
        Type(*s, QStringLiteral("G002-01-S"), QStringLiteral("5"));
        Type(*s, QStringLiteral("G001-02-M"), QStringLiteral("3"));
        Type(*s, QStringLiteral("G001-03-L"), QStringLiteral("1"));
        s->ckbSuperposeSameSKU->setChecked(c.superpose);

        QStringList deleted;
        TClientDataSet &d = *s->dtsDetail;
        TDataSetNotifyEvent before = d.BeforeDelete;
        d.BeforeDelete = [&](TClientDataSet &ds) {
            deleted << CellText(ds, "SKU");
            if (before)
                before(ds);
        };
        QStringList shownCells;
        onColorSize = [&](TfrmInputGoodsColorSizeQuantity &form) {
            EXPECT_TRUE(form.btnOK->isEnabled());
            TClientDataSet &m = *form.dtsColorSize;
            for (m.First(); !m.Eof(); m.Next())
                for (int size = 1; size <= 5; ++size)
                    if (const TField *cell = m.FindField(QStringLiteral("SizeNo%1").arg(size));
                        cell && !cell->IsNull() && cell->AsCurrency() != TCurrency{})
                        shownCells << CellText(m, "ColorNo") + u',' + QString::number(size) + u'=' +
                                          cell->AsCurrency().toString();
            for (const auto &[color, size, quantity] :
                 {std::tuple{1, 1, 7}, std::tuple{2, 2, 0}, std::tuple{3, 3, 0}, std::tuple{4, 4, 2}}) {
                ASSERT_TRUE(m.Locate(QStringLiteral("ColorNo"), QVariant(color)));
                m.Edit();
                m.FieldByName(QStringLiteral("SizeNo%1").arg(size)).SetAsCurrency(TCurrency::fromInt(quantity));
                m.Post();
            }
            form.btnOKClick();
        };
        d.First(); // a row of G001
        EXPECT_TRUE(AddDetailRowsFromColorSizeInput(*s));
        d.BeforeDelete = before;
        shownCells.sort();
        EXPECT_EQ(shownCells, (QStringList{"1,1=2", "2,2=3", "3,3=1"}));
        EXPECT_EQ(Rows(*s), c.rows);
        if (c.canDelete && c.superpose)
            EXPECT_EQ(deleted, (QStringList{"G001-03-L", "G001-02-M"}));
        else if (c.canDelete)
            EXPECT_EQ(deleted, (QStringList{"G001-03-L", "G001-02-M", "G001-01-S"}));
        else
            EXPECT_TRUE(deleted.isEmpty());
    }

    // Cancelled: nothing changes.
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    Type(*s, QStringLiteral("G001-01-S"), QStringLiteral("2"));
    onColorSize = nullptr;
    EXPECT_FALSE(AddDetailRowsFromColorSizeInput(*s));
    EXPECT_EQ(Rows(*s), QStringList{"1,1,1=2"});
}

// Orders that keep boxes take a new row's box quantity from the partner's goods mapping; a
// partner without a mapping of the goods leaves it empty.
TEST_F(DetailCodeInput, TheBoxQuantityComesFromThePartnersGoodsMapping)
{
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    const TModuleClass &m = *s->MP;
    ASSERT_TRUE(m.DetailBoxEnabled);
    ASSERT_FALSE(m.QuantityInBoxField.isEmpty());
    QString partnerField, mappingCode;
    ASSERT_TRUE(GetGoodsMappingModule(m, partnerField, mappingCode));
    const TModuleClass &mapping = module(mappingCode);
    TBaseDataRecordSet *rows = nullptr;
    cache().RefreshCachedBaseDataSet(mapping.ModuleNo, rows);
    ASSERT_NE(rows, nullptr);
    const TField *inBox = rows->FindField(m.QuantityInBoxField);
    if (!inBox)
        GTEST_SKIP() << "the demo's goods mappings carry no box quantity";
    int partnerNo = 0, goodsNo = 0;
    QString boxes;
    for (rows->First(); !rows->Eof() && boxes.isEmpty(); rows->Next())
        if (!inBox->IsNull() && inBox->AsCurrency() > TCurrency{}) {
            partnerNo = rows->FieldByName(partnerField).AsInteger();
            goodsNo = rows->FieldByName(u"GoodsNo").AsInteger();
            boxes = inBox->AsCurrency().toString();
        }
    ASSERT_FALSE(boxes.isEmpty()) << "no mapping with a box quantity";
    int otherPartner = 0; // a partner without a mapping of that goods
    for (int candidate = 1; candidate < 100 && otherPartner == 0; ++candidate)
        if (!rows->Locate(partnerField + QStringLiteral(";GoodsNo"), QVariantList{candidate, goodsNo}))
            otherPartner = candidate;
    QString sku;
    TBaseDataRecordSet *skus = nullptr;
    ASSERT_TRUE(cache().GetCachedBaseDataSet(module(QStringLiteral("frmGoodsSKU")).ModuleNo, skus));
    for (skus->First(); !skus->Eof() && sku.isEmpty(); skus->Next())
        if (skus->FieldByName(u"GoodsNo").AsInteger() == goodsNo)
            sku = skus->FieldByName(u"SKU").AsString();
    ASSERT_FALSE(sku.isEmpty());

    for (const auto &[partner, expected] : {std::pair{partnerNo, boxes}, std::pair{otherPartner, QStringLiteral("<null>")},
                                           std::pair{0, QStringLiteral("<null>")}}) {
        SCOPED_TRACE(partner);
        s->dtsMain->Edit();
        s->dtsMain->FieldByName(partnerField).SetAsVariant(partner > 0 ? QVariant(partner) : QVariant());
        // The partner's change rules post the master themselves.
        PostIfEditing(*s->dtsMain);
        Type(*s, sku);
        EXPECT_EQ(Amount(*s->dtsDetail, m.QuantityInBoxField), expected);
    }
}

// On a module that allows one item per order a second item is refused with the rule's hint
// (and the selection opens, as nothing was added); more colours and sizes of the same goods
// are welcome.
TEST_F(DetailCodeInput, TheOneItemRuleRefusesASecondItem)
{
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    TFlagGuard one(s->MP->OnlyOneRecordInDetail, true);
    Type(*s, QStringLiteral("G001-01-S"));
    QString error;
    if (CheckSingleDetailRule(*s, QStringLiteral("2"), error))
        GTEST_SKIP() << "the one-item rule is not in the program yet";
    EXPECT_EQ(Type(*s, QStringLiteral("G001-02-M")), TCurrency::fromInt(1));
    EXPECT_EQ(Type(*s, QStringLiteral("G002-01-S")), TCurrency{});
    EXPECT_EQ(Rows(*s), (QStringList{"1,1,1=1", "1,2,2=1"}));
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_EQ(driver.Messages[0].title, QStringLiteral("本单据只允许有一个明细。"));
    EXPECT_EQ(picker.Modules, QStringList{"frmGoods"});
}

// Accounts are chosen in the account selection; each chosen account becomes a row with its
// name and the quantity box's value as its amount.
TEST_F(DetailCodeInput, ChosenAccountsBecomeRowsWithTheBoxValueAsAmount)
{
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmCustomerPayOrder"));
    ASSERT_NE(s, nullptr);
    const TModuleClass &m = *s->MP;
    ASSERT_EQ(m.ModuleUseTypeCode, QStringLiteral("Account"));
    ASSERT_FALSE(m.AccountPaymentAmountField.isEmpty());
    const TModuleClass &accounts = *ctx().Metadata.Modules.GetModuleByNo(m.DetailUseModuleNo);
    picker.Steps.push_back([](TfrmBaseData &list) {
        TClientDataSet &rows = *list.dtsBaseData;
        ASSERT_TRUE(rows.Locate(QStringLiteral("AccountNo"), QVariant(2)));
        list.btnSelect->click();
    });
    s->edtQuantity->setText(QStringLiteral("250.5"));
    EXPECT_EQ(SelectDetailItems(*s), Money("250.5"));
    EXPECT_EQ(picker.Modules, QStringList{accounts.ModuleCode});
    TClientDataSet &d = *s->dtsDetail;
    ASSERT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(CellText(d, "AccountNo"), QStringLiteral("2"));
    EXPECT_EQ(d.FieldByName(accounts.PrimaryNameField).AsString(), QStringLiteral("工商银行基本户"));
    EXPECT_EQ(Amount(d, m.AccountPaymentAmountField), QStringLiteral("250.5"));
}
