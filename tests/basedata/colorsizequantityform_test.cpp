// The colour/size quantity dialog over the demo account set on the real stand-in: made once
// by the start-up, built from the goods' cached SKUs, the quantity list applied (what does
// not fit listed below), self-confirmation of a single cell, sums and painting, confirming,
// view mode, cells without an SKU, and the list screen's colour/size button opening it.
#include "basedata/colorsizequantityform.h"
#include "basedata/colorsizetable.h"
#include "foundation/numberfunctions.h"
#include "foundation/widgets/colorpalette.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/color.h"
#include "platform/widgets/dbgrideh.h"
#include "tests/basedata/colorsizetesting.h"

#include <gtest/gtest.h>
#include "tests/platformwidgets/screenshottesting.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using TForm = TfrmInputGoodsColorSizeQuantity;

QString Cell(TForm *form, int colorNo, int sizeNo)
{
    TClientDataSet &m = *form->dtsColorSize;
    if (!m.Locate(QStringLiteral("ColorNo"), QVariant(colorNo)))
        return QStringLiteral("<no row>");
    const TField *f = m.FindField(QStringLiteral("SizeNo%1").arg(sizeNo));
    return f ? f->AsString() : QStringLiteral("<no column>");
}

void SetCell(TForm *form, int colorNo, int sizeNo, int quantity)
{
    TClientDataSet &m = *form->dtsColorSize;
    ASSERT_TRUE(m.Locate(QStringLiteral("ColorNo"), QVariant(colorNo)));
    m.Edit();
    m.FieldByName(QStringLiteral("SizeNo%1").arg(sizeNo)).SetAsCurrency(TCurrency::fromInt(quantity));
    m.Post();
}

// "SKU=quantity checked" of every result row.
QStringList ResultRows(TClientDataSet &result)
{
    QStringList rows;
    for (result.First(); !result.Eof(); result.Next())
        rows << result.FieldByName(QStringLiteral("SKU")).AsString() + u'=' +
                    result.FieldByName(QStringLiteral("Quantity")).AsString() +
                    (result.FieldByName(QStringLiteral("CheckedFlag")).AsBoolean() ? QStringLiteral(" checked")
                                                                                   : QString());
    return rows;
}

} // namespace

class QuantityDialog : public TColorSizeFixture {
protected:

    // Shows the dialog for the goods; `inside` runs once while it is up (it may close it),
    // after which the dialog is cancelled if still open. The dialog's answer.
    bool Open(int goodsNo, bool canEdit, const QStringList *list, const std::function<void(TForm *)> &inside,
              TClientDataSet **result = nullptr)
    {
        // Handlers stay with the driver after the show: they keep their own state.
        auto ran = std::make_shared<bool>(false);
        driver.On([ran, inside](QWidget *w) {
            auto *form = qobject_cast<TForm *>(w);
            if (!form || *ran)
                return false;
            *ran = true;
            if (inside)
                inside(form);
            if (form->isVisible())
                form->reject();
            return true;
        });
        TClientDataSet *out = nullptr;
        const bool ok = ShowInputGoodsColorSizeQuantity(ctx(), goodsNo, canEdit, list, QStringLiteral("数量"), &out);
        if (result)
            *result = out;
        shown = *ran;
        return ok;
    }
    bool shown = false;
};

// The start-up makes the dialog once; its result rows have the SKU list's fields and a
// currency "Quantity" (the demo's SKU list has no sale price to copy).
TEST_F(QuantityDialog, MadeOnceByTheStartUpWithTheSkuListsFields)
{
    TForm *made = ExistingColorSizeQuantityForm();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(&made->Context(), &ctx());
    EXPECT_EQ(ColorSizeQuantityForm(ctx()), made) << "reused, not made again";
    EXPECT_FALSE(made->isVisible());
    // Making it loaded no SKU rows: their structure is taken at the first showing.
    EXPECT_FALSE(made->ResultDataSet->Active());
    made->CreateResultDataSet();

    TfrmBaseData *list = Show(QStringLiteral("frmGoodsSKU"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->dtsBaseData->Active());
    const TFieldDefs &listDefs = list->dtsBaseData->FieldDefs();
    const TFieldDefs &resultDefs = made->ResultDataSet->FieldDefs();
    ASSERT_EQ(resultDefs.Count(), listDefs.Count() + 1);
    for (int i = 0; i < listDefs.Count(); ++i) {
        SCOPED_TRACE(listDefs[i].Name.toStdString());
        EXPECT_EQ(resultDefs[i].Name, listDefs[i].Name);
        EXPECT_EQ(resultDefs[i].DataType, listDefs[i].DataType);
        EXPECT_EQ(resultDefs[i].Size, listDefs[i].Size);
    }
    for (const char *name : {"CheckedFlag", "GoodsNo", "GoodsCode", "GoodsName", "SizeNo"})
        EXPECT_NE(resultDefs.Find(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(resultDefs[resultDefs.Count() - 1].Name, QStringLiteral("Quantity"));
    EXPECT_EQ(resultDefs[resultDefs.Count() - 1].DataType, TFieldType::Currency);
}

// One colour and one size without a list: the cell takes 1 and the dialog confirms and
// closes itself. With an empty list it waits with empty cells.
TEST_F(QuantityDialog, ASingleCellConfirmsItselfOnlyWithoutAList)
{
    // Left alone for a second; only then would the dialog be cancelled.
    auto polls = std::make_shared<int>(0);
    driver.On([polls](QWidget *w) {
        auto *form = qobject_cast<TForm *>(w);
        if (!form || *polls < 0)
            return false;
        if (++*polls > 100)
            form->reject();
        return true;
    });
    TClientDataSet *result = nullptr;
    EXPECT_TRUE(ShowInputGoodsColorSizeQuantity(ctx(), 11, true, nullptr, QStringLiteral("数量"), &result));
    EXPECT_EQ(ExistingColorSizeQuantityForm()->result(), QDialog::Accepted) << "it closed itself";
    *polls = -1; // done: later shows are left to the other handlers
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(ResultRows(*result), QStringList{QStringLiteral("G011-01-F=1 checked")});

    const QStringList empty;
    QString cell = QStringLiteral("?");
    bool memo = true;
    EXPECT_FALSE(Open(11, true, &empty, [&](TForm *form) {
        cell = Cell(form, 1, 13);
        memo = form->memoOther->isVisible();
    }));
    EXPECT_TRUE(shown);
    EXPECT_EQ(cell, QString());
    EXPECT_FALSE(memo);
}

// List lines go into their cells; lines of a colour or size the goods lacks are listed
// below as colour name, size name and quantity, joined with "，"; all fitting: no memo.
TEST_F(QuantityDialog, LinesThatDoNotFitAreListedBelow)
{
    const QStringList list{QStringLiteral("1,1=2"), QStringLiteral("7,2=3"), QStringLiteral("5,1=4"),
                           QStringLiteral("1,13=6")};
    QStringList cells;
    QString memo;
    bool memoShown = false;
    QString goods;
    Open(3, true, &list, [&](TForm *form) {
        cells << Cell(form, 1, 1) << Cell(form, 7, 2) << Cell(form, 7, 1);
        memo = form->memoOther->toPlainText();
        memoShown = form->memoOther->isVisible();
        goods = form->edtGoodsCode->text() + u' ' + form->edtGoodsName->text();
        SaveScreenshot(form, QStringLiteral("colorsizequantity_input"));
    });
    EXPECT_EQ(cells, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QString()}));
    EXPECT_TRUE(memoShown);
    EXPECT_EQ(memo, QStringLiteral("其它【颜色 - 尺码】：红色 S: 4，白色 均码: 6"));
    EXPECT_EQ(goods, QStringLiteral("G003 牛津纺长袖衬衫"));

    const QStringList fitting{QStringLiteral("1,1=2"), QStringLiteral("7,5=1")};
    Open(3, true, &fitting, [&](TForm *form) { memoShown = form->memoOther->isVisible(); });
    EXPECT_FALSE(memoShown);
}

// Entering 5 and 10 in a row: the total 15, the largest cell 10 keeps the base colour and
// the 5 is lightened 3 times; OK keeps only rows above 0, each ticked.
TEST_F(QuantityDialog, CellsSumPaintAndConfirmOnlyPositiveRows)
{
    QString total;
    TCurrency max;
    std::vector<TCurrency> array;
    int lightenFive = -1;
    int lightenTen = -1;
    QColor fiveColour;
    QColor tenColour;
    QString caption;
    TClientDataSet *result = nullptr;
    const bool ok = Open(3, true, nullptr, [&](TForm *form) {
        caption = form->windowTitle();
        SetCell(form, 1, 2, 5);
        SetCell(form, 1, 4, 10);
        SetCell(form, 7, 3, 0);
        ASSERT_TRUE(form->dtsColorSize->Locate(QStringLiteral("ColorNo"), QVariant(1)));
        total = form->dtsColorSize->FieldByName(QStringLiteral("SumAmount")).AsString();
        max = form->MaxQuantity;
        array = form->QuantityArray.at(0);
        lightenFive = form->LightenTimesOf(TCurrency::fromInt(5));
        lightenTen = form->LightenTimesOf(TCurrency::fromInt(10));
        TDBGridEh *grid = form->dbgGoodsSKU;
        const int row = form->dtsColorSize->CurrentViewPos();
        for (auto [size, colour] : {std::pair{2, &fiveColour}, std::pair{4, &tenColour}}) {
            TGridCellPaintArgs cell;
            cell.row = row;
            cell.column = grid->findColumn(QStringLiteral("SizeNo%1").arg(size));
            TGridCellPaint paint;
            grid->cellPaintHandler()(grid, cell, paint);
            *colour = paint.background;
        }
        form->btnOKClick();
    }, &result);
    EXPECT_EQ(caption, QStringLiteral("输入【数量】"));
    EXPECT_EQ(total, QStringLiteral("15"));
    EXPECT_EQ(max, TCurrency::fromInt(10));
    ASSERT_EQ(array.size(), 5u);
    EXPECT_EQ(array[1], TCurrency::fromInt(5));
    EXPECT_EQ(array[3], TCurrency::fromInt(10));
    EXPECT_EQ(lightenFive, 3);
    EXPECT_EQ(lightenTen, 0);
    EXPECT_EQ(fiveColour, ToQColor(LightenColorTimes(TColor(0xA0A0FF), 3)));
    EXPECT_EQ(tenColour, ToQColor(TColor(0xA0A0FF)));
    EXPECT_TRUE(ok);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(ResultRows(*result), (QStringList{QStringLiteral("G003-01-M=5 checked"),
                                                QStringLiteral("G003-01-XL=10 checked")}));
}

// Quantities typed on the keyboard: Tab takes a cell and moves on, Enter takes the cell
// being typed and then confirms. "3", Tab, "1", Tab, "4", Enter fills M, L and XL of the
// first colour; "5" and Enter at once confirms that one cell.
TEST_F(QuantityDialog, EnterTakesTheCellBeingTypedThenConfirms)
{
    const struct {
        QStringList typed; // cell texts, Tab between them, Enter after the last
        QStringList rows;
    } cases[] = {
        {{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("4")},
         {QStringLiteral("G003-01-M=3 checked"), QStringLiteral("G003-01-L=1 checked"),
          QStringLiteral("G003-01-XL=4 checked")}},
        {{QStringLiteral("5")}, {QStringLiteral("G003-01-M=5 checked")}},
    };
    Open(3, true, nullptr, {}); // the goods' SKUs in the cache before the first typing
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.join(u',').toStdString());
        TClientDataSet *result = nullptr;
        bool closedByEnter = false;
        const bool ok = Open(3, true, nullptr, [&](TForm *form) {
            QApplication::setActiveWindow(form);
            TDBGridEh *grid = form->dbgGoodsSKU;
            ASSERT_TRUE(form->dtsColorSize->Locate(QStringLiteral("ColorNo"), QVariant(1)));
            const int row = form->dtsColorSize->CurrentViewPos();
            const int column = grid->findColumn(QStringLiteral("SizeNo2"));
            ASSERT_GE(column, 0);
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(row, grid->fieldIndexOfColumn(column)));
            for (int i = 0; i < c.typed.size(); ++i) {
                if (i > 0)
                    PressKey(form, Qt::Key_Tab);
                for (const QChar digit : c.typed[i])
                    PressKey(form, int(digit.unicode()), Qt::NoModifier, QString(digit));
            }
            PressKey(form, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            closedByEnter = !form->isVisible();
        }, &result);
        EXPECT_TRUE(closedByEnter);
        EXPECT_TRUE(ok);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(ResultRows(*result), c.rows);
    }
}

// View mode: read-only grid, OK disabled and not run, caption "查看【…】".
TEST_F(QuantityDialog, ViewModeIsReadOnly)
{
    const QStringList list{QStringLiteral("1,1=2")};
    bool okEnabled = true;
    bool readOnly = false;
    QString caption;
    bool isOK = true;
    EXPECT_FALSE(Open(3, false, &list, [&](TForm *form) {
        okEnabled = form->btnOK->isEnabled();
        readOnly = form->dbgGoodsSKU->isReadOnly();
        caption = form->windowTitle();
        SaveScreenshot(form, QStringLiteral("colorsizequantity_view"));
        form->btnOKClick();
        isOK = form->IsOK;
    }));
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(caption, QStringLiteral("查看【数量】"));
    EXPECT_FALSE(isOK);
}

// A colour the goods lacks in one size: that cell opens no editor, keeps no value, takes no
// list line (it is listed below instead) and is drawn empty, so no quantity leaves the
// dialog without an SKU.
TEST_F(QuantityDialog, CellsWithoutAnSkuTakeNoQuantity)
{
    const int32_t skuModule = module(QStringLiteral("frmGoodsSKU")).ModuleNo;
    TBaseDataRecordSet *cachedSkus = nullptr;
    ASSERT_TRUE(cache().GetCachedBaseDataSet(skuModule, cachedSkus));
    EXPECT_EQ(cache().DeleteCachedRowsIf(skuModule, [](const TBaseDataRecordSet &rows, uint32_t row) {
        return rows.CellText(row, rows.FieldIndex(u"SKU")) == QStringLiteral("G003-07-XXL");
    }), 1);
    KeepCachedChanges(QStringLiteral("frmGoodsSKU"));
    const QStringList list{QStringLiteral("7,5=4"), QStringLiteral("7,4=1")};
    QString lacking;
    QString typed;
    QString memo;
    bool lackingEditor = true;
    bool otherEditor = false;
    bool ownerDrawn = false;
    TClientDataSet *result = nullptr;
    Open(3, true, &list, [&](TForm *form) {
        lacking = Cell(form, 7, 5);
        memo = form->memoOther->toPlainText();
        SetCell(form, 7, 5, 9);
        typed = Cell(form, 7, 5);
        TDBGridEh *grid = form->dbgGoodsSKU;
        const int row = form->dtsColorSize->CurrentViewPos();
        const auto editorOpens = [&](int size) {
            const int field = form->dtsColorSize->FieldDefs().IndexOf(QStringLiteral("SizeNo%1").arg(size));
            const auto before = grid->viewport()->findChildren<QWidget *>().size();
            grid->edit(grid->model()->index(row, field));
            QCoreApplication::processEvents();
            const bool opened = grid->viewport()->findChildren<QWidget *>().size() > before;
            grid->setFocus();
            return opened;
        };
        lackingEditor = editorOpens(5);
        otherEditor = editorOpens(3);
        TGridCellPaintArgs cell;
        cell.row = row;
        cell.column = grid->findColumn(QStringLiteral("SizeNo5"));
        TGridCellPaint paint;
        grid->cellPaintHandler()(grid, cell, paint);
        ownerDrawn = paint.ownerDrawn;
        form->btnOKClick();
    }, &result);
    EXPECT_EQ(lacking, QString());
    EXPECT_EQ(typed, QString());
    EXPECT_EQ(memo, QStringLiteral("其它【颜色 - 尺码】：浅蓝 XXL: 4"));
    EXPECT_FALSE(lackingEditor);
    EXPECT_TRUE(otherEditor);
    EXPECT_TRUE(ownerDrawn);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(ResultRows(*result), QStringList{QStringLiteral("G003-07-XL=1 checked")});
}

// The list screen's colour/size button opens the dialog read-only for the current row's
// goods with that goods' quantities over every listed row.
TEST_F(QuantityDialog, TheListsColourSizeButtonShowsTheRowsGoodsReadOnly)
{
    ASSERT_TRUE(BaseDataListSeams().ShowColorSizeQuantityOfRecord);
    TfrmBaseData *list = Show(QStringLiteral("frmInventory"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->btnColorSizeGroup, nullptr);
    ASSERT_FALSE(list->btnColorSizeGroup->isHidden());
    TClientDataSet &rows = *list->dtsBaseData;
    ASSERT_TRUE(rows.Locate(QStringLiteral("GoodsNo;ColorNo;SizeNo"), QVariantList{1, 2, 3}));
    ASSERT_TRUE(list->btnColorSizeGroup->isEnabled());
    // The quantity column is the selected one.
    const int quantityColumn = list->dbgDetail->findColumn(QStringLiteral("Quantity"));
    ASSERT_GE(quantityColumn, 0);
    list->dbgDetail->setCurrentIndex(list->dbgDetail->model()->index(rows.CurrentViewPos(), quantityColumn));
    ASSERT_EQ(rows.FieldByName(QStringLiteral("GoodsNo")).AsInteger(), 1);
    // What the goods holds in colour 2, size 3 over every listed row.
    TCurrency expected;
    for (int pos = 0; pos < rows.ViewCount(); ++pos)
        if (rows.TextAt(pos, rows.FieldDefs().IndexOf(QStringLiteral("GoodsNo"))) == QStringLiteral("1") &&
            rows.TextAt(pos, rows.FieldDefs().IndexOf(QStringLiteral("ColorNo"))) == QStringLiteral("2") &&
            rows.TextAt(pos, rows.FieldDefs().IndexOf(QStringLiteral("SizeNo"))) == QStringLiteral("3"))
            expected.raw += StrToCurrZero(rows.TextAt(pos, rows.FieldDefs().IndexOf(QStringLiteral("Quantity")))).raw;
    ASSERT_GT(expected.raw, 0);

    struct TSeen {
        bool ran = false;
        bool canEdit = true;
        QString caption;
        QString cell;
        QString goods;
    };
    auto seen = std::make_shared<TSeen>();
    driver.On([seen](QWidget *w) {
        auto *form = qobject_cast<TForm *>(w);
        if (!form || seen->ran)
            return false;
        seen->ran = true;
        seen->canEdit = form->btnOK->isEnabled();
        seen->caption = form->windowTitle();
        seen->cell = Cell(form, 2, 3);
        seen->goods = form->edtGoodsCode->text();
        form->reject();
        return true;
    });
    list->btnColorSizeGroupClick();
    EXPECT_TRUE(seen->ran);
    EXPECT_FALSE(seen->canEdit);
    EXPECT_TRUE(seen->caption.startsWith(QStringLiteral("查看【"))) << seen->caption.toStdString();
    EXPECT_EQ(seen->cell, expected.toString());
    EXPECT_EQ(seen->goods, QStringLiteral("G001"));
}
