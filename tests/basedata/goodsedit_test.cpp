// The goods edit screen over the demo account set on the real stand-in: the default SKU,
// the repeated-SKU search, the stamping of SKU rows, the band and its controls, a new
// goods' size type, the available colours, the painting of colour codes and the goods'
// own save checks (shelf life against unique codes, the repeated SKU text, a goods without
// colours), and the SKU cells typed as a user types them. Cases that need the colour-by-size
// matrix skip while its routines are not part of the build.
#include "basedata/clientgoods.h"
#include "basedata/goodsedit.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/moduleclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/color.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "tests/basedata/goodsedittesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <deque>

namespace {

// SKU rows as the screen keeps them: key, codes for the default SKU, the SKU and its stamp.
void MakeSkuRows(TClientDataSet &rows)
{
    rows.Close();
    rows.FieldDefs().Clear();
    rows.FieldDefs().Add(QStringLiteral("GoodsNo"), TFieldType::Integer);
    rows.FieldDefs().Add(QStringLiteral("ColorNo"), TFieldType::Integer);
    rows.FieldDefs().Add(QStringLiteral("ColorCode"), TFieldType::WideString, 20);
    rows.FieldDefs().Add(QStringLiteral("SizeNo"), TFieldType::Integer);
    rows.FieldDefs().Add(QStringLiteral("SizeCode"), TFieldType::WideString, 20);
    rows.FieldDefs().Add(QStringLiteral("SKU"), TFieldType::WideString, 60);
    rows.FieldDefs().Add(QStringLiteral("EditDate"), TFieldType::DateTime);
    rows.CreateDataSet();
}

void AddSkuRow(TClientDataSet &rows, QVariant goodsNo, int colorNo, const QString &colorCode, int sizeNo,
               const QString &sizeCode, const QString &sku)
{
    rows.Append();
    rows.FieldByName(QStringLiteral("GoodsNo")).SetAsVariant(goodsNo);
    rows.FieldByName(QStringLiteral("ColorNo")).SetAsInteger(colorNo);
    rows.FieldByName(QStringLiteral("ColorCode")).SetAsString(colorCode);
    rows.FieldByName(QStringLiteral("SizeNo")).SetAsInteger(sizeNo);
    rows.FieldByName(QStringLiteral("SizeCode")).SetAsString(sizeCode);
    rows.FieldByName(QStringLiteral("SKU")).SetAsString(sku);
    rows.Post();
}

QStringList Skus(TClientDataSet &rows)
{
    QStringList out;
    for (rows.First(); !rows.Eof(); rows.Next())
        out << rows.FieldByName(QStringLiteral("GoodsNo")).AsString() + u':' +
                   rows.FieldByName(QStringLiteral("SKU")).AsString();
    return out;
}

} // namespace

// The default SKU joins the goods code with the colour and size codes that are not empty.
TEST(GoodsSkuCode, JoinsTheCodesThatAreNotEmpty)
{
    const struct {
        const char *goods, *color, *size, *sku;
    } cases[] = {
        {"G01", "02", "XL", "G01-02-XL"},
        {"G01", "02", "", "G01-02"},
        {"G01", "", "XL", "G01-XL"},
        {"G01", "", "", "G01"},
        {"", "02", "XL", "-02-XL"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfrmGoodsEdit::BuildSKUCode(QString::fromUtf8(c.goods), QString::fromUtf8(c.color),
                                              QString::fromUtf8(c.size)),
                  QString::fromUtf8(c.sku))
            << c.goods << '/' << c.color << '/' << c.size;
}

// The repeat search folds letter case, names the earlier row first and leaves the outputs
// alone when nothing repeats; the current row and the scroll handler are not disturbed.
TEST(GoodsSkuRepeat, FindsTheFirstRepeatIgnoringLetterCase)
{
    TClientDataSet rows;
    MakeSkuRows(rows);
    AddSkuRow(rows, 1, 1, QStringLiteral("01"), 1, QStringLiteral("S"), QStringLiteral("abc"));
    AddSkuRow(rows, 1, 1, QStringLiteral("01"), 2, QStringLiteral("M"), QStringLiteral("X-1"));
    AddSkuRow(rows, 1, 2, QStringLiteral("02"), 1, QStringLiteral("S"), QStringLiteral("ABC"));
    AddSkuRow(rows, 1, 2, QStringLiteral("02"), 2, QStringLiteral("M"), QStringLiteral("x-1"));
    rows.SetRecNo(2);
    int scrolls = 0;
    rows.AfterScroll = [&scrolls](TClientDataSet &) { ++scrolls; };
    int c1 = -1, s1 = -1, c2 = -1, s2 = -1;
    QString sku;
    EXPECT_TRUE(TClientGoodsClass::IsSKUExistInThisGoods(rows, c1, s1, c2, s2, sku));
    EXPECT_EQ((QList<int>{c1, s1, c2, s2}), (QList<int>{1, 1, 2, 1}));
    EXPECT_EQ(sku, QStringLiteral("ABC"));
    EXPECT_EQ(rows.RecNo(), 2);
    EXPECT_EQ(scrolls, 0);

    rows.SetRecNo(3);
    rows.Edit();
    rows.FieldByName(QStringLiteral("SKU")).SetAsString(QStringLiteral("abd"));
    rows.Post();
    rows.SetRecNo(4);
    rows.Edit();
    rows.FieldByName(QStringLiteral("SKU")).SetAsString(QStringLiteral("x-2"));
    rows.Post();
    c1 = s1 = c2 = s2 = -1;
    sku = QStringLiteral("untouched");
    EXPECT_FALSE(TClientGoodsClass::IsSKUExistInThisGoods(rows, c1, s1, c2, s2, sku));
    EXPECT_EQ((QList<int>{c1, s1, c2, s2}), (QList<int>{-1, -1, -1, -1}));
    EXPECT_EQ(sku, QStringLiteral("untouched"));
}

class GoodsEdit : public TGoodsEditFixture {};

// Stamping: a row without goods number gets it; an empty SKU gets the default; a typed SKU
// stays only while typed SKUs are kept; every changed row gets the server's time.
TEST_F(GoodsEdit, StampingTheSkuRowsKeepsTypedSkusOnlyWhenAsked)
{
    TfrmGoodsEdit *goods = Goods(1);
    ASSERT_NE(goods, nullptr);
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        TClientDataSet rows;
        MakeSkuRows(rows);
        AddSkuRow(rows, QVariant(), 2, QStringLiteral("02"), 4, QStringLiteral("XL"), QString());
        AddSkuRow(rows, 7, 2, QStringLiteral("02"), 1, QStringLiteral("S"), QStringLiteral("ABC"));
        AddSkuRow(rows, 7, 3, QStringLiteral("03"), 1, QString(), QString());
        goods->FillGoodsSKUDataSet(7, QStringLiteral("G01"), rows, keep);
        EXPECT_EQ(Skus(rows), (QStringList{QStringLiteral("7:G01-02-XL"),
                                           keep ? QStringLiteral("7:ABC") : QStringLiteral("7:G01-02-S"),
                                           QStringLiteral("7:G01-03")}));
        rows.First();
        EXPECT_FALSE(rows.FieldByName(QStringLiteral("EditDate")).IsNull());
        rows.Next();
        EXPECT_EQ(rows.FieldByName(QStringLiteral("EditDate")).IsNull(), keep);
    }
}

// The band: 200 px at the bottom above the OK row, shown with goods colours on and hidden
// with them off; the three buttons with their captions, images and tops; the colour
// library label underlined; the tip in its exact words; the colour grid's two columns.
TEST_F(GoodsEdit, TheBandItsButtonsLabelAndTip)
{
    const TModuleClass &colors = module(QStringLiteral("frmColor"));
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        Switch(on, true);
        TfrmGoodsEdit *goods = Goods(2, QStringLiteral("1"));
        ASSERT_NE(goods, nullptr);
        EXPECT_EQ(goods->pnlGoodsSKU->isHidden(), !on);
        if (!on)
            continue;
        EXPECT_EQ(goods->pnlGoodsSKU->height(), 200);
        EXPECT_EQ(goods->pnlGoodsSKU->y() + goods->pnlGoodsSKU->height(), goods->pnlBottom->y());
        EXPECT_EQ(goods->Panel1->width(), 192);
        EXPECT_EQ(goods->pnlOperating->width(), 80);
        EXPECT_EQ(goods->pnlColorTitle->height(), 41);
        const struct {
            TButton *button;
            const char *caption;
            int image, top;
            bool bold;
        } buttons[] = {{goods->btnAdd, "添加", 92, 64, true},
                       {goods->btnAddAll, "全部添加", 96, 104, false},
                       {goods->btnDelete, "删除", 88, 144, false}};
        for (const auto &b : buttons) {
            SCOPED_TRACE(b.caption);
            EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
            EXPECT_EQ(b.button->imageIndex(), b.image);
            EXPECT_EQ(b.button->y(), b.top);
            EXPECT_EQ(b.button->x(), 0);
            EXPECT_EQ(b.button->height(), 40);
            EXPECT_EQ(b.button->width(), 80);
            EXPECT_EQ(b.button->font().bold(), b.bold);
        }
        ASSERT_NE(goods->lblColorLibrary, nullptr);
        EXPECT_EQ(goods->lblColorLibrary->text(),
                  QStringLiteral("【") + TranslateText(colors.ModuleName) + QStringLiteral("】库"));
        EXPECT_TRUE(goods->lblColorLibrary->font().underline());
        EXPECT_EQ(goods->lblSKUTip->text(),
                  QStringLiteral("默认【商品SKU】= 商品编号 + 颜色编号 + 尺码编号  \r\n如果不填写，将使用默认值。"));
        EXPECT_EQ(goods->dbgColorBase->columnTitles(), (QStringList{QStringLiteral("颜色编号"), QStringLiteral("颜色名称")}));
        EXPECT_EQ(goods->dbgColorBase->column(0).width, 56);
        EXPECT_EQ(goods->dbgColorBase->column(1).width, 96);
        EXPECT_EQ(goods->dbgColorBase->column(0).alignment, Qt::AlignCenter);
        Picture(goods, QStringLiteral("goodsedit_band"));
    }
}

// A new goods starts with size type 1 and the name of that type from the cache.
TEST_F(GoodsEdit, ANewGoodsStartsWithSizeTypeOne)
{
    TfrmGoodsEdit *goods = Goods(1);
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(Value(goods, QStringLiteral("SizeTypeNo")), QStringLiteral("1"));
    EXPECT_EQ(Value(goods, QStringLiteral("SizeTypeName")),
              One(QStringLiteral("select SizeTypeName from SizeType where SizeTypeNo=1")));
}

// The available colours: the colour module's colours without the stopped ones (and, with
// the matrix, without those the goods has).
TEST_F(GoodsEdit, AvailableColoursLeaveOutStoppedOnes)
{
    Exec(QStringLiteral("update Color set StopFlag=1, EditDate='2030-01-01 00:00:00' where ColorNo=3"));
    TfrmGoodsEdit *goods = Goods(1);
    ASSERT_NE(goods, nullptr);
    const QList<int> all = [&] {
        QList<int> numbers;
        for (const QString &n : Rows(QStringLiteral("select ColorNo from Color where coalesce(StopFlag,0)=0"
                                                     " order by ColorNo")))
            numbers << n.toInt();
        return numbers;
    }();
    ASSERT_FALSE(all.contains(3));
    QList<int> offered = ColorNumbers(*goods->dtsColorBase);
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, all);

    if (!MatrixBuilt())
        GTEST_SKIP() << "the colour-by-size matrix is not part of this build";
    TfrmGoodsEdit *stored = Goods(2, QStringLiteral("1"));
    ASSERT_NE(stored, nullptr);
    const QList<int> had = ColorNumbers(*stored->dtsColorSize);
    ASSERT_FALSE(had.isEmpty());
    for (int colorNo : had)
        EXPECT_FALSE(ColorNumbers(*stored->dtsColorBase).contains(colorNo)) << colorNo;
}

// The colour code cell is filled with the row's colour, its text white or black against it;
// other columns and rows without a colour are drawn as usual.
TEST_F(GoodsEdit, ColourCodesArePaintedInTheirColourWithContrastingText)
{
    TfrmGoodsEdit *goods = Goods(1);
    ASSERT_NE(goods, nullptr);
    TClientDataSet &colors = *goods->dtsColorBase;
    const struct {
        int colorNo;
        QColor background, text;
    } cases[] = {{1, QColor(255, 255, 255), QColor(0, 0, 0)}, {2, QColor(0, 0, 0), QColor(255, 255, 255)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.colorNo);
        ASSERT_TRUE(LocateColor(colors, c.colorNo));
        TGridCellPaintArgs cell;
        cell.row = colors.CurrentViewPos();
        cell.column = goods->dbgColorBase->findColumn(QStringLiteral("ColorCode"));
        TGridCellPaint paint;
        goods->ColorGridEhDrawColumnCell(goods->dbgColorBase, cell, paint);
        EXPECT_EQ(paint.background, c.background);
        EXPECT_EQ(paint.fontColor, c.text);
        cell.column = goods->dbgColorBase->findColumn(QStringLiteral("ColorName"));
        TGridCellPaint plain;
        goods->ColorGridEhDrawColumnCell(goods->dbgColorBase, cell, plain);
        EXPECT_TRUE(plain.isPlain());
    }
    colors.Edit();
    colors.FieldByName(QStringLiteral("BackgroundColor")).Clear();
    colors.Post();
    TGridCellPaintArgs cell;
    cell.row = colors.CurrentViewPos();
    cell.column = goods->dbgColorBase->findColumn(QStringLiteral("ColorCode"));
    TGridCellPaint paint;
    goods->ColorGridEhDrawColumnCell(goods->dbgColorBase, cell, paint);
    EXPECT_TRUE(paint.isPlain());
}

// Shelf life is a Boolean before saving and carries no days without it; a unique code and
// a shelf life together are refused with both captions.
TEST_F(GoodsEdit, UniqueCodeAndShelfLifeTogetherAreRefused)
{
    const QString code = QStringLiteral("frmGoods");
    TfrmGoodsEdit *goods = Goods(2, QStringLiteral("1"));
    ASSERT_NE(goods, nullptr);
    TClientDataSet &ds = *goods->dtsDetail;
    if (ds.State() == TDataSetState::Browse)
        ds.Edit();
    ds.FieldByName(QStringLiteral("UniqueCodeEnabled")).SetAsBoolean(true);
    ds.FieldByName(QStringLiteral("ShelfLifeEnabled")).SetAsBoolean(true);
    ds.FieldByName(QStringLiteral("ShelfLifeDays")).SetAsInteger(30);
    QString error;
    goods->CheckRecordBeforeSave(error);
    EXPECT_EQ(error, QStringLiteral("【") + FieldCaption(code, QStringLiteral("UniqueCodeEnabled")) +
                         QStringLiteral("】, 【") + FieldCaption(code, QStringLiteral("ShelfLifeEnabled")) +
                         QStringLiteral("】:\r\n不允许同时选择两者。"));
    EXPECT_EQ(Save(goods), QStringList{Shown(error)});
    EXPECT_FALSE(goods->IsOk());
    EXPECT_EQ(One(QStringLiteral("select UniqueCodeEnabled from Goods where GoodsNo=1")), QStringLiteral("0"));

    if (ds.State() == TDataSetState::Browse)
        ds.Edit();
    ds.FieldByName(QStringLiteral("UniqueCodeEnabled")).SetAsBoolean(false);
    ds.FieldByName(QStringLiteral("ShelfLifeEnabled")).Clear();
    ds.FieldByName(QStringLiteral("ShelfLifeDays")).SetAsInteger(30);
    goods->CheckRecordBeforeSave(error);
    EXPECT_EQ(error, QString());
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("ShelfLifeEnabled")).IsNull());
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("ShelfLifeEnabled")).AsBoolean());
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("ShelfLifeDays")).IsNull());
}

// Two cells whose SKUs differ only in letter case are refused, naming both colour and size
// pairs and the SKU; nothing is stored.
TEST_F(GoodsEdit, ARepeatedSkuIsRefusedWithBothCells)
{
    if (!MatrixBuilt())
        GTEST_SKIP() << "the colour-by-size matrix is not part of this build";
    TfrmGoodsEdit *goods = Goods(2, QStringLiteral("1"));
    ASSERT_NE(goods, nullptr);
    const QStringList before = StoredSkus(QStringLiteral("1"));
    const QString first = One(QStringLiteral("select ColorNo from GoodsSKU where GoodsNo=1 order by ColorNo limit 1"));
    const QString second =
        One(QStringLiteral("select ColorNo from GoodsSKU where GoodsNo=1 and ColorNo>%1 order by ColorNo limit 1")
                .arg(first));
    ASSERT_FALSE(second.isEmpty());
    SetCell(goods, first.toInt(), 2, QStringLiteral("abc"));
    SetCell(goods, second.toInt(), 1, QStringLiteral("ABC"));
    const auto name = [&](const char *table, const QString &key) {
        return One(QStringLiteral("select %1Name from %1 where %1No=%2").arg(QLatin1String(table), key));
    };
    const QString expected = QStringLiteral("【") + name("Color", first) + QStringLiteral("】+【") +
                             name("Size", QStringLiteral("2")) + QStringLiteral("】 -> 【ABC】\r\n【") +
                             name("Color", second) + QStringLiteral("】+【") + name("Size", QStringLiteral("1")) +
                             QStringLiteral("】 -> 【ABC】\r\n\r\nSKU【ABC】: 该项已经存在了。");
    QString error;
    goods->CheckRecordBeforeSave(error);
    EXPECT_EQ(error, expected);
    EXPECT_EQ(Save(goods), QStringList{Shown(expected)});
    EXPECT_EQ(StoredSkus(QStringLiteral("1")), before);
}

// A goods without colours takes colour 1 even when it is stopped; without any colour 1 the
// save stops with the colour module's required-field text.
TEST_F(GoodsEdit, AGoodsWithoutColoursTakesColourOneEvenWhenStopped)
{
    if (!MatrixBuilt())
        GTEST_SKIP() << "the colour-by-size matrix is not part of this build";
    Exec(QStringLiteral("update Color set StopFlag=1, EditDate='2030-01-01 00:00:00' where ColorNo=1"));
    TfrmGoodsEdit *goods = Goods(1);
    ASSERT_NE(goods, nullptr);
    EXPECT_FALSE(LocateColor(*goods->dtsColorBase, 1));
    EXPECT_EQ(goods->dtsColorSize->RecordCount(), 0);
    QString error;
    goods->CheckRecordBeforeSave(error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(ColorNumbers(*goods->dtsColorSize), QList<int>{1});
    EXPECT_EQ(Value(goods, QStringLiteral("ColorCount")), QStringLiteral("1"));

    // No colour 1 at all: gone from the server and from the cached colours.
    Exec(QStringLiteral("delete from Color where ColorNo=1"));
    TBaseDataRecordSet *cachedColors = cached(QStringLiteral("frmColor"));
    ASSERT_TRUE(cachedColors && cachedColors->Locate(QStringLiteral("ColorNo"), QVariant(1)));
    cachedColors->Delete();
    TfrmGoodsEdit *other = Goods(1);
    ASSERT_NE(other, nullptr);
    other->CheckRecordBeforeSave(error);
    EXPECT_EQ(error, QStringLiteral("【") + TranslateText(module(QStringLiteral("frmColor")).ModuleName) +
                         QStringLiteral("】: 此项是必填项。"));
}

// Moving colours: a double click or "添加" moves the available list's colour into the matrix,
// "删除" moves it back, "全部添加" takes them all; the colour library's pick adds a colour
// that is not in the matrix yet, once.
TEST_F(GoodsEdit, ColoursMoveBetweenTheListAndTheMatrix)
{
    if (!MatrixBuilt())
        GTEST_SKIP() << "the colour-by-size matrix is not part of this build";
    TfrmGoodsEdit *goods = Goods(1);
    ASSERT_NE(goods, nullptr);
    TClientDataSet &offered = *goods->dtsColorBase;
    TClientDataSet &matrix = *goods->dtsColorSize;
    const int all = offered.RecordCount();
    ASSERT_GT(all, 2);

    ASSERT_TRUE(LocateColor(offered, 2));
    const QModelIndex cell = goods->dbgColorBase->model()->index(
        offered.CurrentViewPos(), offered.FieldByName(QStringLiteral("ColorName")).Index());
    emit goods->dbgColorBase->doubleClicked(cell);
    EXPECT_EQ(ColorNumbers(matrix), QList<int>{2});
    EXPECT_FALSE(LocateColor(offered, 2));
    ASSERT_TRUE(LocateColor(offered, 3));
    goods->btnAdd->click();
    EXPECT_EQ(ColorNumbers(matrix), (QList<int>{2, 3}));
    ASSERT_TRUE(LocateColor(matrix, 2));
    goods->btnDelete->click();
    EXPECT_EQ(ColorNumbers(matrix), QList<int>{3});
    EXPECT_TRUE(LocateColor(offered, 2));
    EXPECT_EQ(offered.RecordCount(), all - 1);

    // The library: a colour already in the matrix is not added twice; another one is.
    std::deque<int> picks{3, 4};
    driver.On([&](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        auto *list = dialog ? dialog->findChild<TfrmBaseData *>() : nullptr;
        if (!list || !list->btnSelect || !list->btnSelect->isVisible() || picks.empty() ||
            dialog->property("goodsTestServed").toBool())
            return false;
        dialog->setProperty("goodsTestServed", true);
        const int colorNo = picks.front();
        picks.pop_front();
        EXPECT_TRUE(list->dtsBaseData->Locate(QStringLiteral("ColorNo"), QVariant(colorNo)));
        list->btnSelect->click();
        return true;
    });
    emit goods->lblColorLibrary->clicked();
    EXPECT_EQ(ColorNumbers(matrix), QList<int>{3});
    emit goods->lblColorLibrary->clicked();
    EXPECT_EQ(ColorNumbers(matrix), (QList<int>{3, 4}));
    EXPECT_FALSE(LocateColor(offered, 4));
    EXPECT_TRUE(picks.empty());

    goods->btnAddAll->click();
    EXPECT_EQ(offered.RecordCount(), 0);
    EXPECT_EQ(matrix.RecordCount(), all);
}

namespace {

// The grid cell of a colour's row and a size's column in the goods' SKU matrix.
QModelIndex SkuCell(TfrmGoodsEdit *goods, int colorNo, int sizeNo)
{
    TClientDataSet &m = *goods->dtsColorSize;
    TDBGridEh *grid = goods->dbgGoodsSKU;
    if (!m.Active() || !m.Locate(QStringLiteral("ColorNo"), QVariant(colorNo)))
        return {};
    const int column = grid->fieldIndexOfColumn(grid->findColumn(QStringLiteral("SizeNo") + QString::number(sizeNo)));
    return column < 0 ? QModelIndex() : grid->model()->index(m.CurrentViewPos(), column);
}

void SendMouse(QWidget *viewport, const QPoint &at, std::initializer_list<QEvent::Type> types)
{
    for (const QEvent::Type type : types) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }
}

// The cell editor the grid has open, null when none.
QLineEdit *OpenEditor(TDBGridEh *grid)
{
    for (QLineEdit *edit : grid->viewport()->findChildren<QLineEdit *>())
        if (edit->isVisible())
            return edit;
    return nullptr;
}

} // namespace

// The SKU cells take typing, as the tip "如果不填写，将使用默认值。" promises: a click and
// typing, F2 and a double-click each open a cell's editor; Enter keeps the typed SKU and moves
// to the next cell, the screen staying open (the screen's own Enter saved and closed it, the
// cell's text gone into the stored SKU unchecked by the user). The goods saves
// with the typed SKUs and keeps the others (the demo has colours on, so typed SKUs are kept).
// A typed SKU that another goods uses is refused on saving, naming that goods and the SKU,
// and nothing is stored. Seed (GoodsSKU.tsv): goods 1 has colours 1-4 by sizes 1-5, SKUs
// G001-<colour>-<size code>; G002-01-S is goods 2's.
TEST_F(GoodsEdit, TheSkuCellsTakeTypingAndTheTypedSkusAreCheckedAndSaved)
{
    if (!MatrixBuilt())
        GTEST_SKIP() << "the colour-by-size matrix is not part of this build";
    const QStringList before = StoredSkus(QStringLiteral("1"));
    ASSERT_EQ(before.size(), 20);
    TfrmGoodsEdit *goods = Goods(2, QStringLiteral("1"));
    ASSERT_NE(goods, nullptr);
    TDBGridEh *grid = goods->dbgGoodsSKU;
    QWidget *viewport = grid->viewport();
    const struct {
        const char *how;
        int sizeNo;
        const char *typed;
    } ways[] = {{"click and type", 1, "T-1"}, {"F2", 2, "T-2"}, {"double-click", 3, "T-3"}};
    for (const auto &w : ways) {
        SCOPED_TRACE(w.how);
        const QModelIndex cell = SkuCell(goods, 1, w.sizeNo);
        ASSERT_TRUE(cell.isValid());
        grid->scrollTo(cell);
        grid->setFocus(Qt::MouseFocusReason);
        const QPoint at = grid->visualRect(cell).center();
        const QString typed = QString::fromLatin1(w.typed);
        if (w.sizeNo == 1) {
            SendMouse(viewport, at, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
            ASSERT_EQ(grid->currentIndex(), cell);
            PressKey(grid, int(typed[0].unicode()), Qt::NoModifier, typed.left(1));
        } else if (w.sizeNo == 2) {
            grid->setCurrentIndex(cell);
            PressKey(grid, Qt::Key_F2);
        } else {
            SendMouse(viewport, at,
                      {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                       QEvent::MouseButtonRelease});
        }
        QLineEdit *editor = OpenEditor(grid);
        ASSERT_NE(editor, nullptr) << "no editor opened";
        if (w.sizeNo != 1)
            editor->selectAll();
        TypeText(editor, w.sizeNo == 1 ? typed.mid(1) : typed);
        PressKey(editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::processEvents();
        // Enter keeps the SKU and moves on to the next cell; the screen stays open.
        EXPECT_TRUE(goods->isVisible());
        EXPECT_EQ(grid->currentIndex(), cell.siblingAtColumn(cell.column() + 1));
        EXPECT_EQ(OpenEditor(grid), nullptr);
        EXPECT_EQ(grid->model()->data(cell).toString(), typed);
    }
    EXPECT_EQ(Save(goods), QStringList());
    QStringList expected = before;
    expected[0] = QStringLiteral("1,1=T-1");
    expected[1] = QStringLiteral("1,2=T-2");
    expected[2] = QStringLiteral("1,3=T-3");
    EXPECT_EQ(StoredSkus(QStringLiteral("1")), expected);

    // Another goods' SKU typed into a cell: refused with that goods' code and the SKU.
    goods = Goods(2, QStringLiteral("1"));
    ASSERT_NE(goods, nullptr);
    grid = goods->dbgGoodsSKU;
    const QModelIndex cell = SkuCell(goods, 2, 1);
    ASSERT_TRUE(cell.isValid());
    grid->setFocus(Qt::OtherFocusReason);
    grid->setCurrentIndex(cell);
    PressKey(grid, Qt::Key_F2);
    QLineEdit *editor = OpenEditor(grid);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    TypeText(editor, QStringLiteral("G002-01-S"));
    PressKey(editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::processEvents();
    const QStringList refused = Save(goods);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].startsWith(Shown(QStringLiteral("它已经被另一个数据使用。\r\n")))) << refused[0].toStdString();
    EXPECT_TRUE(refused[0].contains(QStringLiteral(": G002\n"))) << refused[0].toStdString();
    EXPECT_TRUE(refused[0].endsWith(QStringLiteral("SKU: G002-01-S"))) << refused[0].toStdString();
    EXPECT_EQ(StoredSkus(QStringLiteral("1")), expected);
}
