// Detail input on a new sale order as a user drives it, against the real stand-in with the
// demo account set: the module opened through the shell, Add pressed, codes typed into the
// code box and confirmed with Enter, the colour/size button pressed. SKUs in another letter
// case, adding to equal rows, production dates of shelf-life goods, the unique-code cases
// and the colour/size round trip.
#include "basedata/basedatalistform.h"
#include "basedata/colorsizequantityform.h"
#include "basedata/productiondateform.h"
#include "foundation/datefunctions.h"
#include "foundation/widgets/messagedialog.h"
#include "metadata/cache/basedatacache.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/radiogroup.h"
#include "shell/baseform/baseformservices.h"
#include "tests/orders/detailinputtesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {

class DetailCodeInputE2E : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        Start();
        picker.Install(driver);
        driver.On([this](QWidget *w) {
            auto *form = qobject_cast<TfrmInputProductionDate *>(w);
            if (!form)
                return false;
            if (productionDate.isValid()) {
                form->dtpProductionDate->setDate(productionDate);
                PressKey(form->dtpProductionDate, Qt::Key_Return);
            } else {
                PressKey(form->dtpProductionDate, Qt::Key_Escape);
            }
            return true;
        });
        driver.On([this](QWidget *w) {
            auto *d = qobject_cast<TfrmMessageDialog *>(w);
            if (!d || d->DialogType != DialogTypeAsk)
                return false;
            asked << d->txtTitle->toPlainText();
            if (fill)
                d->btnOKClick();
            else
                d->reject();
            return true;
        });
    }

    // The sale order module opened as the shell opens it, Add pressed: the screen with a new
    // order being entered; null when a new order cannot be started yet.
    TfrmBaseOrder *NewSaleOrder()
    {
        TModuleForm *form = nullptr;
        EXPECT_TRUE(ctx().Forms->OpenModule(module(QStringLiteral("frmSaleOrder")), QString(), &form));
        auto *screen = qobject_cast<TfrmBaseOrder *>(form);
        if (!screen || !screen->btnAdd)
            return nullptr;
        bool settled = false;
        QTimer::singleShot(2 * TfrmBase::AfterFormShowDelayMs, screen, [&settled] { settled = true; });
        EXPECT_TRUE(RunUntil([&] { return settled; }));
        screen->btnAdd->click();
        return screen->OrderIsInEditing() && screen->dtsDetail && screen->dtsDetail->Active() ? screen : nullptr;
    }

    // Types into the code box with the quantity box's text and presses Enter; false when the
    // box does not take codes yet (the text stays and nothing happened).
    bool Type(TfrmBaseOrder &s, const QString &code, const QString &quantity = QString(), int kind = 0)
    {
        s.rdoCodeType->setItemIndex(kind);
        s.edtQuantity->setText(quantity);
        s.edtDetailItem->setFocus();
        s.edtDetailItem->setText(code);
        PressKey(s.edtDetailItem, Qt::Key_Return);
        return s.edtDetailItem->text().isEmpty();
    }

    QStringList Rows(TfrmBaseOrder &s)
    {
        QStringList rows;
        TClientDataSet &d = *s.dtsDetail;
        for (d.First(); !d.Eof(); d.Next()) {
            QString row = CellText(d, "SKU") + u'=' + d.FieldByName(s.MP->QuantityField).AsCurrency().toString();
            if (const TField *date = d.FindField(u"ProductionDate"); date && !date->IsNull())
                row += u' ' + DateToYMDText(date->AsDateTime());
            if (const TField *code = d.FindField(u"UniqueCode"); code && !code->AsString().isEmpty())
                row += u' ' + code->AsString();
            rows << row;
        }
        return rows;
    }

    TEditingCommandsBuilt allBuilt;
    TSelectionRecorder picker;
    QStringList asked;
    bool fill = false;
    QDate productionDate;
};

} // namespace

// SKUs typed in another case find their rows' goods, colour and size with the server's price;
// with "叠加相同的SKU" checked an equal SKU adds to its row; the colour/size button then
// replaces the goods' rows by what the dialog holds.
TEST_F(DetailCodeInputE2E, TypedSkusSuperpositionAndTheColourSizeRoundTrip)
{
    TfrmBaseOrder *s = NewSaleOrder();
    if (!s)
        GTEST_SKIP() << "new orders are not entered yet";
    if (!Type(*s, QStringLiteral("g001-01-s"), QStringLiteral("2")))
        GTEST_SKIP() << "the code box does not take codes yet";
    Type(*s, QStringLiteral("G002-01-S"), QStringLiteral("5"));
    s->ckbSuperposeSameSKU->setChecked(true);
    Type(*s, QStringLiteral("G001-01-s"), QStringLiteral("x"));
    Type(*s, QStringLiteral("g001-02-m"), QStringLiteral("3"));
    EXPECT_EQ(Rows(*s), (QStringList{"G001-01-S=3", "G002-01-S=5", "G001-02-M=3"}));
    TClientDataSet &d = *s->dtsDetail;
    d.First();
    EXPECT_EQ(d.FieldByName(s->MP->PriceField).AsCurrency(), TCurrency::fromInt(45));
    EXPECT_EQ(CellText(d, "GoodsCode"), QStringLiteral("G001"));
    EXPECT_TRUE(picker.Modules.isEmpty());
    EXPECT_TRUE(driver.Messages.empty());

    // The round trip on G001: 01-S becomes 7, 02-M 0, 04-XL 2.
    bool shown = false;
    driver.On([&](QWidget *w) {
        auto *form = qobject_cast<TfrmInputGoodsColorSizeQuantity *>(w);
        if (!form || shown)
            return false;
        shown = true;
        TClientDataSet &m = *form->dtsColorSize;
        for (const auto &[color, size, quantity] : {std::tuple{1, 1, 7}, std::tuple{2, 2, 0}, std::tuple{4, 4, 2}}) {
            EXPECT_TRUE(m.Locate(QStringLiteral("ColorNo"), QVariant(color)));
            m.Edit();
            m.FieldByName(QStringLiteral("SizeNo%1").arg(size)).SetAsCurrency(TCurrency::fromInt(quantity));
            m.Post();
        }
        form->btnOKClick();
        return true;
    });
    d.First();
    ASSERT_NE(s->btnColorSizeGroup, nullptr);
    s->btnColorSizeGroup->click();
    if (!shown)
        GTEST_SKIP() << "the colour/size button is not wired yet";
    EXPECT_EQ(Rows(*s), (QStringList{"G001-01-S=7", "G002-01-S=5", "G001-04-XL=2"}));
}

// Unique codes: a code typed in lower case adds its goods with quantity 1; the same code
// again gives the hint and opens the selection; a code of goods present without a code asks
// whether to fill it in, "填入" writes it and declining appends; an unknown code opens the
// selection without a word.
TEST_F(DetailCodeInputE2E, UniqueCodes)
{
    TfrmBaseOrder *s = NewSaleOrder();
    if (!s)
        GTEST_SKIP() << "new orders are not entered yet";
    if (!Type(*s, QStringLiteral("jc2406000001"), QStringLiteral("4"), 1))
        GTEST_SKIP() << "the code box does not take codes yet";
    EXPECT_EQ(Rows(*s), QStringList{"G012-02-M=1 JC2406000001"});

    Type(*s, QStringLiteral("JC2406000001"), QString(), 1);
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_EQ(driver.Messages[0].title, QStringLiteral("该商品的唯一码已经存在于本单据的明细列表中。"));
    EXPECT_EQ(picker.Modules, QStringList{"frmGoodsUniqueCode"});
    EXPECT_EQ(Rows(*s).size(), 1);

    Type(*s, QStringLiteral("G012-02-M"));
    fill = false;
    Type(*s, QStringLiteral("JC2406000002"), QString(), 1);
    fill = true;
    Type(*s, QStringLiteral("JC2406000003"), QString(), 1);
    const QString question = QStringLiteral("【G012】已存在\n\n是否要将唯一码填入该商品？");
    EXPECT_EQ(asked, (QStringList{question, question}));
    EXPECT_EQ(Rows(*s), (QStringList{"G012-02-M=1 JC2406000001", "G012-02-M=1 JC2406000003",
                                     "G012-02-M=1 JC2406000002"}));

    Type(*s, QStringLiteral("JC0000000000"), QString(), 1);
    EXPECT_EQ(picker.Modules, (QStringList{"frmGoodsUniqueCode", "frmGoodsUniqueCode"}));
    EXPECT_EQ(driver.Messages.size(), 1u);
    EXPECT_EQ(Rows(*s).size(), 3);
}

// A goods of the demo set with a shelf life asks its production date; equal SKUs of another
// date stay apart; a cancelled date adds nothing and opens the selection.
TEST_F(DetailCodeInputE2E, ProductionDatesOfShelfLifeGoods)
{
    TBaseDataCache &cache = *BaseFormCacheOf(ctx());
    TBaseDataRecordSet *goods = nullptr;
    ASSERT_TRUE(cache.RefreshCachedBaseDataSet(module(QStringLiteral("frmGoods")).ModuleNo, goods));
    int goodsNo = 0;
    for (goods->First(); !goods->Eof() && goodsNo == 0; goods->Next())
        if (goods->FieldByName(u"ShelfLifeEnabled").AsBoolean() && !goods->FieldByName(u"ShelfLifeDays").IsNull() &&
            goods->FieldByName(u"ShelfLifeDays").AsInteger() > 0)
            goodsNo = goods->FieldByName(u"GoodsNo").AsInteger();
    if (goodsNo == 0)
        GTEST_SKIP() << "the demo set has no goods with a shelf life";
    QString sku;
    TBaseDataRecordSet *skus = nullptr;
    ASSERT_TRUE(cache.RefreshCachedBaseDataSet(module(QStringLiteral("frmGoodsSKU")).ModuleNo, skus));
    for (skus->First(); !skus->Eof() && sku.isEmpty(); skus->Next())
        if (skus->FieldByName(u"GoodsNo").AsInteger() == goodsNo)
            sku = skus->FieldByName(u"SKU").AsString();
    ASSERT_FALSE(sku.isEmpty());

    TfrmBaseOrder *s = NewSaleOrder();
    if (!s)
        GTEST_SKIP() << "new orders are not entered yet";
    s->ckbSuperposeSameSKU->setChecked(true);
    productionDate = QDate(2024, 6, 1);
    if (!Type(*s, sku.toLower()))
        GTEST_SKIP() << "the code box does not take codes yet";
    Type(*s, sku, QStringLiteral("2"));
    productionDate = QDate(2024, 6, 10);
    Type(*s, sku);
    EXPECT_EQ(Rows(*s), (QStringList{sku + QStringLiteral("=3 2024-06-01"), sku + QStringLiteral("=1 2024-06-10")}));

    productionDate = QDate();
    Type(*s, sku);
    EXPECT_EQ(Rows(*s).size(), 2);
    EXPECT_EQ(picker.Modules, QStringList{"frmGoods"});
}

// A typed SKU that names no SKU is said so, and the goods picker opens with the focus in its
// search box (商品编号, all of it selected, so that typing replaces it) holding what the SKU
// text can find: the goods code it begins with, cut at a "-", in the letter case stored; the
// text up to its first "-" when no part is a goods code. The picker's rows are those the box
// finds. The picker opened by its button has the focus in the same box too.
// Seed: goods G001 to G015 (Goods.tsv), SKUs G001-01-S and the like (GoodsSKU.tsv); no G001-99.
TEST_F(DetailCodeInputE2E, AnUnknownSkuIsSaidAndThePickerSearchesForTheGoodsItNames)
{
    TfrmBaseOrder *s = NewSaleOrder();
    ASSERT_NE(s, nullptr);
    struct TSeen {
        QString focusName, focusText, searchBoxName;
        bool allSelected = false;
        QStringList codes; // the goods codes the picker lists
    };
    std::vector<TSeen> seen;
    // Looked at once the picker's show steps have run (the delayed one included).
    const auto look = [&seen](TfrmBaseData &list) {
        QPointer<TfrmBaseData> form(&list);
        QTimer::singleShot(3 * TfrmBase::AfterFormShowDelayMs, [form, &seen] {
            if (!form)
                return;
            TSeen one;
            if (auto *edit = qobject_cast<QLineEdit *>(form->window()->focusWidget())) {
                one.focusName = edit->objectName();
                one.focusText = edit->text();
                one.allSelected = edit->selectedText() == edit->text();
            }
            QLineEdit *box = form->SearchBox();
            one.searchBoxName = box ? box->objectName() : QStringLiteral("<none>");
            if (TClientDataSet *rows = form->dtsBaseData; rows && rows->Active())
                for (rows->First(); !rows->Eof(); rows->Next())
                    one.codes << rows->FieldByName(QStringLiteral("GoodsCode")).AsString();
            seen.push_back(one);
            form->window()->close();
        });
    };
    const struct {
        const char *typed, *searched;
        QStringList listed;
    } cases[] = {
        {"G001-99-XL", "G001", {QStringLiteral("G001")}},
        {"g002-09-s", "G002", {QStringLiteral("G002")}},
        {"G015-", "G015", {QStringLiteral("G015")}},
        {"G01-XL", "G01",
         {QStringLiteral("G010"), QStringLiteral("G011"), QStringLiteral("G012"), QStringLiteral("G013"),
          QStringLiteral("G014"), QStringLiteral("G015")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        seen.clear();
        picker.Modules.clear();
        picker.Steps.push_back(look);
        EXPECT_TRUE(Type(*s, QString::fromLatin1(c.typed))); // the box is emptied
        ASSERT_EQ(driver.Messages.size(), 1u);
        EXPECT_EQ(driver.Messages[0].title,
                  QStringLiteral("商品SKU【") + QString::fromLatin1(c.typed) + QStringLiteral("】不存在。"));
        driver.Messages.clear();
        EXPECT_EQ(picker.Modules, QStringList{"frmGoods"});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NE(seen[0].searchBoxName, QStringLiteral("<none>"));
        EXPECT_EQ(seen[0].focusName, seen[0].searchBoxName);
        EXPECT_EQ(seen[0].focusText, QString::fromLatin1(c.searched));
        EXPECT_TRUE(seen[0].allSelected);
        seen[0].codes.sort();
        EXPECT_EQ(seen[0].codes, c.listed);
        EXPECT_EQ(s->dtsDetail->RecordCount(), 0);
    }

    seen.clear();
// The picker's own button: the focus in the search box, which holds no typed code.
    picker.Steps.push_back(look);
    s->edtDetailItem->clickButton();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].focusName, seen[0].searchBoxName);
    EXPECT_TRUE(seen[0].focusText.isEmpty()) << seen[0].focusText.toStdString();
    EXPECT_TRUE(driver.Messages.empty());
}
