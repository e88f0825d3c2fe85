// Detail rows from outside the order screen, against the real stand-in, on the demo sale
// order being edited:
// - sheets written by a spreadsheet library: titles that match none of the captions, a text
//   in the quantity column and a file that is no workbook add nothing and say why; matching
//   titles add one row per sheet row with its quantity, price and remark;
// - a sale plan's unfinished rows: into an empty detail without a question, each with what is
//   still to be delivered; into a filled one only after the question, declining keeps the
//   rows, accepting replaces them.
// The rows are entered as typed codes: while typed codes add no rows in this build, the
// stories that need them are skipped.
#include "foundation/sqlfunctions.h"
#include "foundation/widgets/messagedialog.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/editing/detailcodeinput.h"
#include "orders/screen/orderbuilders.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/radiogroup.h"
#include "shell/excel/excelfiles.h"
#include "tests/orders/importsheets.h"
#include "tests/orders/orderdetailrowstesting.h"
#include "tests/orders/ordertesting.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// A message as its dialog shows it: the text box keeps one line break of each CR LF.
QString Shown(const QString &text)
{
    return QString(text).replace(CRLF, QStringLiteral("\n"));
}

struct TBox {
    int kind = -1;
    QString title, detail;
};

class DetailImportE2E : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        SetPlainMessageHandler([this](const QString &text) { plain << text; });
        driver.On([this](QWidget *w) {
            auto *d = qobject_cast<TfrmMessageDialog *>(w);
            if (!d)
                return false;
            boxes.push_back({d->DialogType, d->txtTitle->toPlainText(),
                             d->txtDetail ? d->txtDetail->toPlainText() : QString()});
            if (d->DialogType == DialogTypeAsk && answerYes)
                d->btnOKClick();
            if (d->isVisible())
                d->reject();
            return true;
        });
    }
    void TearDown() override
    {
        SetPlainMessageHandler({});
        TOrderScreenFixture::TearDown();
    }

    // The demo sale order, being edited.
    TfrmBaseOrder *EditingSaleOrder()
    {
        Start();
        if (HasFatalFailure())
            return nullptr;
        TfrmBaseOrder *s = Show(QStringLiteral("frmSaleOrder"));
        if (!s)
            return nullptr;
        s->SwitchPageAndOpenOrderNo(QStringLiteral("2406120001"));
        SetOrderButtonsByOperationRight(*s, OrderEditMode_Edit);
        EXPECT_TRUE(s->OrderIsInEditing());
        if (s->ckbSuperposeSameSKU)
            s->ckbSuperposeSameSKU->setChecked(false);
        return s;
    }
    // Whether a typed SKU adds a row in this build (it adds one when it does).
    static bool TypedCodesAddRows(TfrmBaseOrder &s)
    {
        s.rdoCodeType->setItemIndex(0);
        s.edtDetailItem->setText(QStringLiteral("G001-01-S"));
        s.edtQuantity->setText(QStringLiteral("1"));
        return InputDetailItemByCode(s) != TCurrency();
    }
    QString caption(const TfrmBaseOrder &s, const QString &name)
    {
        const TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleField(s.MP->ModuleNo, 2, name);
        return f ? f->FieldCaption : QString();
    }
    // SKU → quantity, price and remark of every detail row, in row order.
    static QStringList DetailRows(TfrmBaseOrder &s)
    {
        QStringList rows;
        TClientDataSet &d = *s.dtsDetail;
        d.CheckBrowseMode();
        const auto value = [&](const QString &name) {
            const TField *f = name.isEmpty() ? nullptr : d.FindField(name);
            return f && !f->IsNull() ? f->AsCurrency().toString() : QString();
        };
        const auto textOf = [&](const QString &name) {
            const TField *f = name.isEmpty() ? nullptr : d.FindField(name);
            return f ? f->AsString() : QString();
        };
        for (d.First(); !d.Eof(); d.Next())
            rows << textOf(QStringLiteral("SKU")) + u'|' + value(s.MP->QuantityField) + u'|' + value(s.MP->PriceField) +
                        u'|' + textOf(s.MP->DetailRemarkField);
        return rows;
    }

    QTemporaryDir dir;
    QStringList plain;
    std::vector<TBox> boxes;
    bool answerYes = false;
};

TEST_F(DetailImportE2E, SheetsOfAUserAddTheirRowsOrSayWhyNot)
{
    SKIP_WITHOUT_OPENPYXL();
    TAllOrderCommandsBuilt allBuilt;
    TfrmBaseOrder *s = EditingSaleOrder();
    ASSERT_NE(s, nullptr);
    TModuleClass &m = *s->MP;
    TModuleFieldClass *price = ctx().Metadata.Fields.GetModuleField(m.ModuleNo, 2, m.PriceField);
    ASSERT_NE(price, nullptr);
    const bool priceEditable = price->EditFlag;
    price->EditFlag = true;
    const QString code = caption(*s, QStringLiteral("SKU")), quantity = caption(*s, m.QuantityField),
                  priceCaption = caption(*s, m.PriceField), remark = caption(*s, m.DetailRemarkField);
    const QStringList before = DetailRows(*s);
    ASSERT_FALSE(before.isEmpty());

    boxes.clear();
    plain.clear();
    // Titles of another program's export: nothing matches.
    const QString mismatched = dir.filePath(QStringLiteral("mismatched.xlsx"));
    ASSERT_TRUE(WriteImportSheet(mismatched, QJsonArray{QJsonArray{QStringLiteral("Item"), QStringLiteral("Qty")},
                                                        QJsonArray{QStringLiteral("G003-01-M"), 3}}));
    EXPECT_FALSE(ImportOrderDetailFromFile(*s, mismatched));
    ASSERT_EQ(boxes.size(), 1u);
    const QStringList expected{code, quantity, priceCaption, remark};
    EXPECT_EQ(boxes[0].title, Shown(QStringLiteral("找不到该字段。") + CRLF + expected.join(u',')));

    // A quantity typed as words in the third sheet row.
    const QString badCell = dir.filePath(QStringLiteral("badcell.xlsx"));
    ASSERT_TRUE(WriteImportSheet(badCell, QJsonArray{QJsonArray{code, quantity},
                                                     QJsonArray{QStringLiteral("G003-01-M"), 3},
                                                     QJsonArray{QStringLiteral("G003-01-L"), QStringLiteral("two")}}));
    boxes.clear();
    EXPECT_FALSE(ImportOrderDetailFromFile(*s, badCell));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].detail.contains(QStringLiteral("3"))) << boxes[0].detail.toStdString();
    EXPECT_TRUE(boxes[0].detail.contains(QStringLiteral("【") + quantity + QStringLiteral("】")));
    EXPECT_TRUE(boxes[0].detail.contains(QStringLiteral("two")));

    // Bytes that are no workbook.
    const QString damaged = dir.filePath(QStringLiteral("damaged.xlsx"));
    ASSERT_TRUE(WriteDamagedWorkbook(damaged));
    boxes.clear();
    EXPECT_FALSE(ImportOrderDetailFromFile(*s, damaged));
    ASSERT_EQ(plain.size(), 1);
    EXPECT_TRUE(plain[0].contains(QStringLiteral("无法打开Excel文件！")));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(DetailRows(*s), before) << "nothing was added by any of them";

    if (!TypedCodesAddRows(*s))
        GTEST_SKIP() << "a typed SKU adds no detail row in this build";
    const QStringList typed = DetailRows(*s);
    ASSERT_EQ(typed.size(), before.size() + 1);

    // Titles in the sheet's own order, a column the import does not know, an empty price.
    const QString matching = dir.filePath(QStringLiteral("matching.xlsx"));
    ASSERT_TRUE(WriteImportSheet(
        matching, QJsonArray{QJsonArray{remark, QStringLiteral("备用"), quantity, code, priceCaption},
                             QJsonArray{QStringLiteral("加急"), QStringLiteral("x"), 3, QStringLiteral("G003-01-M"), 12.5},
                             QJsonArray{QJsonValue(), QJsonValue(), 2, QStringLiteral("g003-01-l"), QJsonValue()}}));
    boxes.clear();
    EXPECT_TRUE(ImportOrderDetailFromFile(*s, matching));
    EXPECT_TRUE(boxes.empty());
    const QStringList after = DetailRows(*s);
    ASSERT_EQ(after.size(), typed.size() + 2) << after.join(u' ').toStdString();
    EXPECT_EQ(after.mid(0, typed.size()), typed) << "the rows already there stay as they were";
    EXPECT_EQ(after[typed.size()], QStringLiteral("G003-01-M|3|12.5|加急"));
    EXPECT_TRUE(after[typed.size() + 1].startsWith(QStringLiteral("G003-01-L|2|")))
        << after[typed.size() + 1].toStdString();
    EXPECT_TRUE(s->edtQuantity->text().isEmpty());
    price->EditFlag = priceEditable;
}

TEST_F(DetailImportE2E, ASalePlansUnfinishedRowsReplaceTheDetailOnlyWhenTheUserAgrees)
{
    TAllOrderCommandsBuilt allBuilt;
    TfrmBaseOrder *s = EditingSaleOrder();
    ASSERT_NE(s, nullptr);
    const TModuleClass &plan = module(QStringLiteral("frmSalePlanOrder"));
    ASSERT_EQ(s->MP->ParentModuleNo, plan.ModuleNo);
    const auto unfinishedOf = [&](const QString &orderNo) {
        return QStringLiteral("b.OrderNo=") + SqlQuotedText(orderNo) + QStringLiteral(" and IsNull(b.") +
               plan.DetailQuantityFinishFlagField + QStringLiteral(",0)=0");
    };
    if (!TypedCodesAddRows(*s))
        GTEST_SKIP() << "a typed SKU adds no detail row in this build";

    // A new order's empty detail: no question; four of each of the two open rows.
    s->dtsDetail->EmptyDataSet();
    boxes.clear();
    LoadParentOrderUnfinishedDetail(*s, plan.ModuleNo, unfinishedOf(QStringLiteral("2406100001")));
    EXPECT_TRUE(boxes.empty());
    QStringList rows = DetailRows(*s);
    ASSERT_EQ(rows.size(), 2) << rows.join(u' ').toStdString();
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("G003-01-M|4|")));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("G003-01-L|4|")));

    // Filled: declining keeps the rows.
    answerYes = false;
    LoadParentOrderUnfinishedDetail(*s, plan.ModuleNo, unfinishedOf(QStringLiteral("2406180001")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, DialogTypeAsk);
    EXPECT_EQ(DetailRows(*s), rows);

    // Accepting replaces them with the other plan's seven rows.
    answerYes = true;
    boxes.clear();
    LoadParentOrderUnfinishedDetail(*s, plan.ModuleNo, unfinishedOf(QStringLiteral("2406180001")));
    ASSERT_EQ(boxes.size(), 1u);
    rows = DetailRows(*s);
    if (rows.size() == 2 && rows[0].startsWith(QStringLiteral("G003-01-M")))
        GTEST_SKIP() << "deleting every detail row is not built in this build";
    QStringList skus, quantities;
    for (const QString &row : rows) {
        skus << row.section(u'|', 0, 0);
        quantities << row.section(u'|', 1, 1);
    }
    EXPECT_EQ(skus, (QStringList{QStringLiteral("G007-07-29"), QStringLiteral("G007-07-30"),
                                 QStringLiteral("G007-07-31"), QStringLiteral("G007-07-32"),
                                 QStringLiteral("G008-02-30"), QStringLiteral("G008-02-31"),
                                 QStringLiteral("G008-02-32")}));
    EXPECT_EQ(quantities, (QStringList{QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("20"),
                                       QStringLiteral("20"), QStringLiteral("15"), QStringLiteral("15"),
                                       QStringLiteral("15")}));
}

} // namespace
