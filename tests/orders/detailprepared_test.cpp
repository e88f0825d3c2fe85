// Detail rows from prepared sets on the sale order screen over the demo account set: the
// import's columns matched to the captions of code, quantity, price (only when the price may
// be edited) and remark; a sheet without them, a cell that cannot be read, a file that is no
// workbook; the file dialog's filter; the prepared rows of a parent order's unfinished rows;
// the question before a filled detail is replaced; whole-module rows keyed case-insensitively;
// the unique-code flag of prepared rows.
#include "foundation/sqlfunctions.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/editing/detailcodeinput.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/radiogroup.h"
#include "shell/excel/excelfiles.h"
#include "shell/excel/excelsheetimport.h"
#include "foundation/widgets/messagedialog.h"
#include "tests/orders/importsheets.h"
#include "tests/orders/ordertesting.h"

#include <QDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// Messages under test join their lines with this CR LF pair, so expected texts are built with it
// and passed through Shown before comparing with what a dialog displays.
const QString CRLF = QStringLiteral("\r\n");

// A message as its dialog shows it: the text box keeps one line break of each CR LF.
QString Shown(const QString &text)
{
    // Replaces each CR LF pair with a single LF, so "a\r\nb" becomes "a\nb"; a lone CR or LF is
    // left as it is.
    return QString(text).replace(CRLF, QStringLiteral("\n"));
}

// Message-window sink that SaleOrder installs. It appends every floating message text to the given
// list in arrival order, declines every tree-view dialog by returning false, and ignores popup
// button lists.
class TFloatRecorder final : public TMessageWindows {
public:
    // Keeps a reference, so the list must outlive the recorder. Here the list is the fixture's
    // floats, and TearDown removes the recorder before the fixture is destroyed.
    explicit TFloatRecorder(QStringList &texts) : m_texts(texts) {}
    void showFloatMessage(const TFloatMessageRequest &request) override { m_texts << request.text; }
    bool showTreeViewDialog(const QString &, bool) override { return false; }
    void showPopupButtonList(const TPopupButtonListRequest &) override {}

private:
    QStringList &m_texts;
};

// One modal message dialog as the driver saw it: its type, title text, detail text (empty when the
// dialog has no detail box) and OK button caption. A kind of -1 means the box was never filled.
struct TBox {
    int kind = -1;
    QString title, detail, okCaption;
};

// Each test gets a temporary directory for workbooks. Plain messages and file-dialog requests go
// to lists, the file dialog answers with dialogAnswer, and every message dialog is recorded and
// then answered by the answerYes and yesLeft rules.
class DetailPrepared : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        // The workbooks of the import tests are written into this directory, so nothing can run
        // without it.
        ASSERT_TRUE(dir.isValid());
        // Plain messages are collected here instead of being shown, so a test can check the
        // reader's own error texts.
        SetPlainMessageHandler([this](const QString &text) { plain << text; });
        // The stub records each request as "open:" or "save:" followed by the filter, then returns
        // dialogAnswer. An empty answer stands for a dialog closed without choosing a file.
        SetExcelFileDialog([this](bool save, const QString &, const QString &filter) {
            dialogFilters << (save ? QStringLiteral("save:") : QStringLiteral("open:")) + filter;
            return dialogAnswer;
        });
        // Claims only message dialogs. Returning false for any other widget leaves it to later
        // handlers, such as the selection counter that one test installs.
        driver.On([this](QWidget *w) {
            auto *d = qobject_cast<TfrmMessageDialog *>(w);
            if (!d)
                return false;
            // The detail box may be absent, in which case an empty detail is recorded.
            boxes.push_back({d->DialogType, d->txtTitle->toPlainText(),
                             d->txtDetail ? d->txtDetail->toPlainText() : QString(), d->btnOK->text()});
            // An ask dialog gets yes while answerYes is set or while yesLeft is still positive.
            // Because of short-circuiting, yesLeft is not counted down while answerYes holds. With
            // yesLeft at 1, the first ask gets yes (1 > 0, leaving 0) and the second gets no (0 >
            // 0 fails).
            if (d->DialogType == DialogTypeAsk && (answerYes || yesLeft-- > 0))
                d->btnOKClick();
            // A dialog still open after this point (not an ask, or declined) is rejected so that
            // its modal loop returns. Returning true marks the widget as handled.
            if (d->isVisible())
                d->reject();
            return true;
        });
    }
    // The global handlers capture this fixture, so they are cleared before it goes away and later
    // tests cannot call into a destroyed fixture.
    void TearDown() override
    {
        SetPlainMessageHandler({});
        SetExcelFileDialog({});
        // Drops the TFloatRecorder, which refers to floats, before the base fixture tears down the
        // screen.
        SetMessageWindows(nullptr);
        TOrderScreenFixture::TearDown();
    }

    // The sale order screen showing the demo's sale order, its floating messages recorded.
    TfrmBaseOrder *SaleOrder()
    {
        // A fatal failure inside Start makes this return null, which the callers' ASSERT_NE then
        // turns into a stop.
        Start();
        if (HasFatalFailure())
            return nullptr;
        TfrmBaseOrder *s = Show(QStringLiteral("frmSaleOrder"));
        if (s)
            s->SwitchPageAndOpenOrderNo(QStringLiteral("2406120001"));
        // Installed after the order is opened, so messages raised while opening are not in floats.
        SetMessageWindows(std::make_unique<TFloatRecorder>(floats));
        return s;
    }
    TModuleFieldClass *detailField(const TfrmBaseOrder &s, const QString &name)
    {
        // Returns the registry's own field object rather than a copy. Tests that change its
        // EditFlag therefore change what the running screen sees, and they restore the flag
        // themselves.
        return ctx().Metadata.Fields.GetModuleField(s.MP->ModuleNo, 2, name);
    }
    QString caption(const TfrmBaseOrder &s, const QString &name)
    {
        const TModuleFieldClass *f = detailField(s, name);
        // An unknown field gives an empty caption instead of a null access.
        return f ? f->FieldCaption : QString();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // The sheet read as the import reads it.
    bool LoadSheet(const QString &file, const QJsonArray &rows, TClientDataSet &sheet)
    {
        // Writes the rows as a workbook, then reads it back with the same loader the import uses.
        // Fails if either step fails.
        return WriteImportSheet(file, rows) && LoadExcelFileToDataSet(file, QString(), sheet);
    }
    static QString text(const TClientDataSet &ds, const QString &field)
    {
        const TField *f = ds.FindField(field);
        return f ? f->AsString() : QStringLiteral("<no field>");
    }

    QTemporaryDir dir;
    QStringList plain, floats, dialogFilters;
    QString dialogAnswer;
    std::vector<TBox> boxes;
    bool answerYes = false;
    // Questions answered with yes before answerYes rules.
    int yesLeft = 0;
};

// Field names of the four importable columns of the sale order.
struct TColumns {
    // Field names, not captions. The import matches sheet titles against the captions of these
    // four fields.
    QString code, quantity, price, remark;
};

TColumns ColumnsOf(const TfrmBaseOrder &s)
{
    // The code column is the screen's detail input code field; the other three come from the
    // module's settings.
    return {s.DetailInputCodeField, s.MP->QuantityField, s.MP->PriceField, s.MP->DetailRemarkField};
}

// Sheets are written with titles in various orders and cases, then passed through
// MapOrderImportColumns. The test checks the floating summary of matched captions and the values
// that land in a set shaped like the detail.
TEST_F(DetailPrepared, ImportColumnsAreMatchedToTheCaptionsOfCodeQuantityEditablePriceAndRemark)
{
    SKIP_WITHOUT_OPENPYXL();
    TfrmBaseOrder *s = SaleOrder();
    ASSERT_NE(s, nullptr);
    const TColumns c = ColumnsOf(*s);
    // In the demo account set the code field is SKU; the cases below depend on it.
    ASSERT_EQ(c.code, QStringLiteral("SKU"));
    ASSERT_FALSE(c.quantity.isEmpty());
    ASSERT_FALSE(c.price.isEmpty());
    ASSERT_FALSE(c.remark.isEmpty());
    TModuleFieldClass *price = detailField(*s, c.price);
    ASSERT_NE(price, nullptr);
    // Saved because the cases switch the shared flag, and the original value is put back after the
    // loop.
    const bool priceEditable = price->EditFlag;
    const QString code = caption(*s, c.code), quantity = caption(*s, c.quantity), priceCaption = caption(*s, c.price),
                  remark = caption(*s, c.remark);

    // titles is the header row. matched is the expected list of captions in the summary, always in
    // the order code, quantity, price, remark, whatever the header order.
    struct Case {
        const char *name;
        bool priceEditFlag;
        QJsonArray titles;
        QStringList matched;
    };
    // The first case reverses the order and adds a title that matches no caption, whose column is
    // dropped. The second hides the price by clearing its edit flag. The third lowercases the code
    // title.
    const Case cases[] = {
        {"all four, price editable", true, {QStringLiteral("其他"), remark, priceCaption, quantity, code},
         {code, quantity, priceCaption, remark}},
        {"a price that may not be edited is no import column", false, {code, quantity, priceCaption, remark},
         {code, quantity, remark}},
        {"titles differing in case still match", true, {code.toLower(), quantity}, {code, quantity}},
    };
    // Numbers the files so each case reads a workbook of its own.
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Set before mapping, since the mapper decides from this flag whether price is an import
        // column.
        price->EditFlag = k.priceEditFlag;
        // The values stand in the columns of their titles, whatever the column order.
        QJsonArray row1, row2;
        // Fills each data row in header order. The code title is compared without case so the
        // lowercased title of the third case still gets the code values.
        for (const QJsonValue &t : k.titles) {
            const QString title = t.toString();
            if (title.compare(code, Qt::CaseInsensitive) == 0) {
                row1 << QStringLiteral("G003-01-M");
                row2 << QStringLiteral("G003-01-L");
            } else if (title == quantity) {
                row1 << 3;
                row2 << 2.5;
            } else if (title == priceCaption) {
                row1 << 12.5;
                // A null JSON value becomes an empty cell, so the second row leaves price and
                // remark blank.
                row2 << QJsonValue();
            } else if (title == remark) {
                row1 << QStringLiteral("加急");
                row2 << QJsonValue();
            } else {
                row1 << QStringLiteral("ignored");
                row2 << QStringLiteral("ignored");
            }
        }
        TClientDataSet sheet, prepared;
        // One header row and two data rows.
        ASSERT_TRUE(LoadSheet(path(QStringLiteral("m%1.xlsx").arg(++n)), QJsonArray{k.titles, row1, row2}, sheet));
        // Cleared so only messages raised by this case's mapping are counted.
        floats.clear();
        boxes.clear();
        // A successful mapping raises no dialog, only the one floating summary.
        ASSERT_TRUE(MapOrderImportColumns(*s, sheet, prepared));
        EXPECT_TRUE(boxes.empty());
        ASSERT_EQ(floats.size(), 1);
        // Count in parentheses, then CR LF, then the captions joined by commas. For the second
        // case that is "(3)" followed by code, quantity and remark.
        EXPECT_EQ(floats[0], QStringLiteral("导入【字段】(%1)：").arg(k.matched.size()) + CRLF + k.matched.join(u','));
        // Shaped like the detail.
        EXPECT_EQ(prepared.FieldNames(), s->dtsDetail->FieldNames());
        // Both sheet rows become prepared rows, and the header row is not one of them.
        ASSERT_EQ(prepared.RecordCount(), 2);
        prepared.First();
        EXPECT_EQ(text(prepared, c.code), QStringLiteral("G003-01-M"));
        EXPECT_EQ(prepared.FieldByName(c.quantity).AsCurrency(), TCurrency::fromInt(3));
        // The sheet's 12.5 comes back as raw 125000, so raw units carry four decimals, as 2.5
        // becomes raw 25000 below. An unmatched price stays Null even though its column held 12.5
        // in the second case.
        if (k.matched.contains(priceCaption))
            EXPECT_EQ(prepared.FieldByName(c.price).AsCurrency(), TCurrency::fromRaw(125000));
        else
            EXPECT_TRUE(prepared.FieldByName(c.price).IsNull());
        // The third case has no remark column, so the remark stays empty.
        EXPECT_EQ(text(prepared, c.remark), k.matched.contains(remark) ? QStringLiteral("加急") : QString());
        prepared.Next();
        EXPECT_EQ(text(prepared, c.code), QStringLiteral("G003-01-L"));
        EXPECT_EQ(prepared.FieldByName(c.quantity).AsCurrency(), TCurrency::fromRaw(25000));
        // The second row left price empty in every case that has a price column.
        EXPECT_TRUE(prepared.FieldByName(c.price).IsNull()) << "an empty cell is Null";
    }
    // Restores the shared flag for later tests.
    price->EditFlag = priceEditable;
}

// Three kinds of sheet are rejected: one whose titles match no caption, one with text in a numeric
// column, and files that cannot be opened. Each must report its reason and leave the screen's
// detail exactly as it was.
TEST_F(DetailPrepared, SheetsThatCannotBeImportedAddNothingAndSayWhy)
{
    SKIP_WITHOUT_OPENPYXL();
    TfrmBaseOrder *s = SaleOrder();
    ASSERT_NE(s, nullptr);
    const TColumns c = ColumnsOf(*s);
    TModuleFieldClass *price = detailField(*s, c.price);
    ASSERT_NE(price, nullptr);
    const bool priceEditable = price->EditFlag;
    // Forced on so the price caption is part of the expected list of importable captions.
    price->EditFlag = true;
    const QString code = caption(*s, c.code), quantity = caption(*s, c.quantity), priceCaption = caption(*s, c.price),
                  remark = caption(*s, c.remark);
    // The full caption list, which the mismatch message offers as the titles the sheet should have
    // used.
    const QString expected = code + u',' + quantity + u',' + priceCaption + u',' + remark;
    // Byte and row snapshots, compared at the end to prove that no failure touched the detail.
    const QByteArray before = s->dtsDetail->Data();
    const int rowsBefore = s->dtsDetail->RecordCount();

    // None of the titles is a caption of an importable field.
    {
        SCOPED_TRACE("mismatched titles");
        const QString file = path(QStringLiteral("mismatched.xlsx"));
        // Titles that are no caption of any importable field, with one data row under them.
        ASSERT_TRUE(WriteImportSheet(file, QJsonArray{QJsonArray{QStringLiteral("货号"), QStringLiteral("件数")},
                                                      QJsonArray{QStringLiteral("G003-01-M"), 3}}));
        boxes.clear();
        EXPECT_FALSE(ImportOrderDetailFromFile(*s, file));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, DialogTypeHint);
        // The title holds CR LF pairs, which the dialog shows as single line breaks.
        EXPECT_EQ(boxes[0].title, Shown(QStringLiteral("找不到该字段。") + CRLF + expected));
    }
    // A text where a number belongs: the row and the column are named, no row is added, not
    // even those read before it.
    struct Bad {
        const char *name;
        QJsonArray rows;
        QString row, column, value;
    };
    // Row numbers count the header as sheet row 1. In the first case the good data row is row 2
    // and the bad cell sits in row 3, so "3" is named. In the second case the bad cell is in the
    // first data row, so "2".
    const Bad bad[] = {
        {"text in the quantity column",
         {QJsonArray{code, quantity, priceCaption}, QJsonArray{QStringLiteral("G003-01-M"), 3, 10},
          QJsonArray{QStringLiteral("G003-01-L"), QStringLiteral("三件"), 10}},
         QStringLiteral("3"), quantity, QStringLiteral("三件")},
        {"text in the price column",
         {QJsonArray{quantity, code, priceCaption}, QJsonArray{2, QStringLiteral("G003-01-M"), QStringLiteral("abc")}},
         QStringLiteral("2"), priceCaption, QStringLiteral("abc")},
    };
    int n = 0;
    for (const Bad &k : bad) {
        SCOPED_TRACE(k.name);
        const QString file = path(QStringLiteral("bad%1.xlsx").arg(++n));
        ASSERT_TRUE(WriteImportSheet(file, k.rows));
        boxes.clear();
        EXPECT_FALSE(ImportOrderDetailFromFile(*s, file));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, DialogTypeHint);
        EXPECT_EQ(boxes[0].title, QStringLiteral("数据无效。"));
        EXPECT_EQ(boxes[0].detail, Shown(QStringLiteral("行号: ") + k.row + CRLF + QStringLiteral("字段: 【") +
                                             k.column + QStringLiteral("】") + CRLF + QStringLiteral("内容: 【") +
                                             k.value + QStringLiteral("】")));
        // The same file through the mapper alone must also fail, leaving the prepared set inactive
        // or empty rather than holding the good rows read before the bad cell.
        TClientDataSet sheet, prepared;
        ASSERT_TRUE(LoadExcelFileToDataSet(file, QString(), sheet));
        boxes.clear();
        EXPECT_FALSE(MapOrderImportColumns(*s, sheet, prepared));
        EXPECT_TRUE(!prepared.Active() || prepared.IsEmpty()) << "no prepared row survives a bad cell";
    }
    // Files no reader takes get the sheet reader's own message.
    {
        SCOPED_TRACE("damaged and legacy files");
        const QString damaged = path(QStringLiteral("damaged.xlsx"));
        const QString legacy = path(QStringLiteral("legacy.xls"));
        // A broken workbook and a legacy-format one, which the reader refuses before any column is
        // matched.
        ASSERT_TRUE(WriteDamagedWorkbook(damaged));
        ASSERT_TRUE(WriteLegacyWorkbook(legacy));
        plain.clear();
        boxes.clear();
        EXPECT_FALSE(ImportOrderDetailFromFile(*s, damaged));
        EXPECT_FALSE(ImportOrderDetailFromFile(*s, legacy));
        // One plain message per file, each starting with the file path, CR LF and the reader's
        // text; no dialog box appears.
        ASSERT_EQ(plain.size(), 2);
        EXPECT_TRUE(plain[0].startsWith(damaged + CRLF + QStringLiteral("无法打开Excel文件！"))) << plain[0].toStdString();
        EXPECT_TRUE(plain[1].startsWith(legacy + CRLF + QStringLiteral("无法打开Excel文件！"))) << plain[1].toStdString();
        EXPECT_TRUE(plain[1].contains(QStringLiteral(".xlsx"))) << "the legacy file is told to be saved anew";
        EXPECT_TRUE(boxes.empty());
    }
    // After every rejected file the detail keeps its original row count and data.
    EXPECT_EQ(s->dtsDetail->RecordCount(), rowsBefore);
    EXPECT_EQ(s->dtsDetail->Data(), before);
    price->EditFlag = priceEditable;
}

// With dialogAnswer empty the file dialog counts as cancelled. The import then returns false
// without any message, after asking exactly once with the open filter built for xlsx.
TEST_F(DetailPrepared, TheImportAsksForAWorkbookFileAndStopsWhenNoneIsChosen)
{
    TfrmBaseOrder *s = SaleOrder();
    ASSERT_NE(s, nullptr);
    dialogAnswer.clear();
    EXPECT_FALSE(ImportOrderDetailFromExcel(*s));
    ASSERT_EQ(dialogFilters.size(), 1);
    EXPECT_EQ(dialogFilters[0], QStringLiteral("open:") + FileDialogFilter(QStringLiteral("xlsx")));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(plain.empty());
}

TEST_F(DetailPrepared, ParentRowsArePreparedWithWhatIsStillUnfinished)
{
    TfrmBaseOrder *s = SaleOrder();
    ASSERT_NE(s, nullptr);
    // The sale order's parent module must be the sale plan module for the parent loading below to
    // apply.
    const TModuleClass &plan = module(QStringLiteral("frmSalePlanOrder"));
    ASSERT_EQ(s->MP->ParentModuleNo, plan.ModuleNo);
    const TColumns c = ColumnsOf(*s);
    // Builds the condition from a quoted order number, treating a finish flag that is Null or 0 as
    // unfinished.
    const auto unfinishedOf = [&](const QString &orderNo) {
        return QStringLiteral("b.OrderNo=") + SqlQuotedText(orderNo) + QStringLiteral(" and IsNull(b.") +
               plan.DetailQuantityFinishFlagField + QStringLiteral(",0)=0");
    };
    struct Row {
        QString goods, colour, size, sku;
        TCurrency quantity;
    };
    // The third case uses an order number that contains a quote mark. It expects the load to
    // succeed with no rows.
    struct Case {
        QString orderNo;
        std::vector<Row> rows;
    };
    // Plan 2406100001: six rows finished, two of 8 pieces with 4 delivered; plan 2406180001:
    // nothing delivered yet.
    const Case cases[] = {
        {QStringLiteral("2406100001"),
         {{"3", "1", "2", "G003-01-M", TCurrency::fromInt(4)}, {"3", "1", "3", "G003-01-L", TCurrency::fromInt(4)}}},
        {QStringLiteral("2406180001"),
         {{"7", "7", "7", "G007-07-29", TCurrency::fromInt(20)},
          {"7", "7", "8", "G007-07-30", TCurrency::fromInt(20)},
          {"7", "7", "9", "G007-07-31", TCurrency::fromInt(20)},
          {"7", "7", "10", "G007-07-32", TCurrency::fromInt(20)},
          {"8", "2", "8", "G008-02-30", TCurrency::fromInt(15)},
          {"8", "2", "9", "G008-02-31", TCurrency::fromInt(15)},
          {"8", "2", "10", "G008-02-32", TCurrency::fromInt(15)}}},
        {QStringLiteral("O'1"), {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.orderNo.toStdString());
        TClientDataSet prepared;
        // Loading succeeds even when the condition selects nothing, and the prepared set is always
        // shaped like the detail.
        ASSERT_TRUE(LoadParentOrderPreparedRows(*s, plan.ModuleNo, unfinishedOf(k.orderNo), prepared));
        EXPECT_EQ(prepared.FieldNames(), s->dtsDetail->FieldNames());
        ASSERT_EQ(prepared.RecordCount(), int(k.rows.size()));
        prepared.First();
        for (const Row &r : k.rows) {
            EXPECT_EQ(text(prepared, QStringLiteral("GoodsNo")), r.goods);
            EXPECT_EQ(text(prepared, QStringLiteral("ColorNo")), r.colour);
            EXPECT_EQ(text(prepared, QStringLiteral("SizeNo")), r.size);
            EXPECT_EQ(text(prepared, c.code), r.sku);
            // The prepared quantity is what is left to deliver, not what was ordered.
            EXPECT_EQ(prepared.FieldByName(c.quantity).AsCurrency(), r.quantity);
            prepared.Next();
        }
    }
}

// Loading a parent order asks first when the detail already has rows. Declining leaves the rows
// byte for byte, and an empty detail is loaded with no question.
TEST_F(DetailPrepared, LoadingAParentOrderIntoAFilledDetailAsksFirstAndDecliningKeepsTheRows)
{
    TfrmBaseOrder *s = SaleOrder();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->btnDeleteRow, nullptr);
    ASSERT_FALSE(s->dtsDetail->IsEmpty()) << "the demo sale order has rows";
    const TModuleClass &plan = module(QStringLiteral("frmSalePlanOrder"));
    const QString condition = QStringLiteral("b.OrderNo='2406180001'");
    const QByteArray before = s->dtsDetail->Data();
    // The ask dialog uses the delete button's caption for its OK button. Any " (key)" suffix is
    // cut off first, so "X (Del)" becomes "X".
    QString deleteCaption = s->btnDeleteRow->text();
    if (const int cut = deleteCaption.indexOf(QStringLiteral(" (")); cut >= 0)
        deleteCaption.truncate(cut);
    ASSERT_FALSE(deleteCaption.isEmpty());

    // Declines the question the load is expected to ask.
    answerYes = false;
    LoadParentOrderUnfinishedDetail(*s, plan.ModuleNo, condition);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, DialogTypeAsk);
    EXPECT_EQ(boxes[0].title, Shown(QStringLiteral("【明细表】不为空。") + CRLF +
                                        QStringLiteral("如果要加载上级单据未完成的明细表，需要清空当前的明细表。") + CRLF +
                                        CRLF + QStringLiteral("是否要继续？")));
    // The dialog adds its own key to the caption it is given.
    EXPECT_EQ(boxes[0].okCaption, deleteCaption + QStringLiteral(" (Enter)"));
    // Compares the detail's bytes with the snapshot, not only its row count.
    EXPECT_EQ(s->dtsDetail->Data(), before) << "declining keeps the rows";

    // An empty detail is loaded without a question.
    boxes.clear();
    // With the detail emptied, the same load must not ask. Other message kinds may still appear
    // and are allowed.
    s->dtsDetail->EmptyDataSet();
    LoadParentOrderUnfinishedDetail(*s, plan.ModuleNo, condition);
    for (const TBox &b : boxes)
        EXPECT_NE(b.kind, DialogTypeAsk) << b.title.toStdString();
    // The quantity box is left empty after the rows are loaded.
    EXPECT_TRUE(s->edtQuantity->text().isEmpty());
}

// AppendDetailRowsFromModule adds a row for each record of the named module whose key is not yet
// in the target. It copies the listed fields into those rows, and rows already present are left
// untouched.
TEST_F(DetailPrepared, WholeModuleRowsAreAppendedOncePerKeyWhateverTheCase)
{
    TfrmBaseOrder *s = SaleOrder();
    ASSERT_NE(s, nullptr);
    // Numeric keys: the fixed expenses, one of them already present.
    {
        SCOPED_TRACE("fixed expenses");
        TClientDataSet target;
        // A hand-built target with the key, the two fields to copy and an extra Note column the
        // module does not fill.
        target.FieldDefs().Add(QStringLiteral("FixedExpenseNo"), TFieldType::Integer);
        target.FieldDefs().Add(QStringLiteral("FixedExpenseName"), TFieldType::String, 100);
        target.FieldDefs().Add(QStringLiteral("Amount"), TFieldType::Currency);
        target.FieldDefs().Add(QStringLiteral("Note"), TFieldType::String, 20);
        target.CreateDataSet();
        target.Append();
        target.FieldByName(QStringLiteral("FixedExpenseNo")).SetAsInteger(2);
        target.FieldByName(QStringLiteral("Note")).SetAsString(QStringLiteral("kept"));
        // Key 2 is already present, with only Note set.
        target.Post();
        // The arguments are the module, the key field, and a comma-separated list of fields to
        // copy into new rows.
        AppendDetailRowsFromModule(*s, target, QStringLiteral("frmFixedExpense"), QStringLiteral("FixedExpenseNo"),
                                   QStringLiteral("FixedExpenseName,Amount"));
        QStringList rows;
        for (target.First(); !target.Eof(); target.Next())
            rows << text(target, QStringLiteral("FixedExpenseNo")) + u'|' + text(target, QStringLiteral("FixedExpenseName")) +
                        u'|' + text(target, QStringLiteral("Amount")) + u'|' + text(target, QStringLiteral("Note"));
        // The existing row stays first and is not filled in, so its name and amount stay blank.
        // Keys 1, 3 and 4 follow with name and amount but no Note.
        EXPECT_EQ(rows, (QStringList{QStringLiteral("2|||kept"), QStringLiteral("1|门店房租|20000|"),
                                     QStringLiteral("3|物业费|1500|"), QStringLiteral("4|网络费|300|")}));
    }
    // Text keys: a code present in other letters' case is the same record.
    {
        SCOPED_TRACE("unique codes");
        TClientDataSet target;
        target.FieldDefs().Add(QStringLiteral("UniqueCode"), TFieldType::String, 40);
        target.FieldDefs().Add(QStringLiteral("GoodsNo"), TFieldType::Integer);
        target.CreateDataSet();
        target.Append();
        // Present only in lower case, to check that an upper-case code from the module counts as
        // the same key.
        target.FieldByName(QStringLiteral("UniqueCode")).SetAsString(QStringLiteral("jc2406000001"));
        target.Post();
        AppendDetailRowsFromModule(*s, target, QStringLiteral("frmGoodsUniqueCode"), QStringLiteral("UniqueCode"),
                                   QStringLiteral("GoodsNo"));
        QStringList codes;
        for (target.First(); !target.Eof(); target.Next())
            codes << text(target, QStringLiteral("UniqueCode")) + u'|' + text(target, QStringLiteral("GoodsNo"));
        // The existing row plus the module's codes not already present. The upper-case twin of the
        // existing code is not among them, while another code is.
        EXPECT_EQ(codes.size(), 6) << codes.join(u' ').toStdString();
        // The existing row keeps its empty GoodsNo; it is not overwritten from the module.
        EXPECT_EQ(codes.value(0), QStringLiteral("jc2406000001|"));
        EXPECT_FALSE(codes.contains(QStringLiteral("JC2406000001|12")));
        EXPECT_TRUE(codes.contains(QStringLiteral("JC2406000002|12")));
    }
}

// Adding prepared rows writes back into each row whether its goods use unique codes. A prepared
// unique code switches the code-type choice, and the quantity box is emptied afterwards.
TEST_F(DetailPrepared, PreparedRowsLearnFromTheGoodsWhetherTheyCarryUniqueCodes)
{
    TfrmBaseOrder *s = SaleOrder();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->rdoCodeType, nullptr);
    // Skipped when this screen's detail has no such field to write.
    if (!s->dtsDetail->FindField(QStringLiteral("UniqueCodeEnabled")))
        GTEST_SKIP() << "the sale order's detail has no unique-code flag";
    TClientDataSet prepared;
    // Makes the set with the detail's fields, as the other prepared sets have.
    MakePreparedDetailSet(*s, prepared);
    // Goods 12 carries unique codes, goods 3 does not; no quantity, so nothing is chosen.
    for (const int goods : {12, 3}) {
        prepared.Append();
        prepared.FieldByName(QStringLiteral("GoodsNo")).SetAsInteger(goods);
        prepared.FieldByName(QStringLiteral("ColorNo")).SetAsInteger(1);
        prepared.FieldByName(QStringLiteral("SizeNo")).SetAsInteger(1);
        // A zero quantity, so no selection of unique codes opens for these rows.
        prepared.FieldByName(s->MP->QuantityField).SetAsInteger(0);
        prepared.Post();
    }
    // Filled beforehand so the test can see the adding clear it.
    s->edtQuantity->setText(QStringLiteral("7"));
    AddDetailRowsFromPreparedSet(*s, prepared);
    prepared.First();
    EXPECT_TRUE(prepared.FieldByName(QStringLiteral("UniqueCodeEnabled")).AsBoolean());
    prepared.Next();
    EXPECT_FALSE(prepared.FieldByName(QStringLiteral("UniqueCodeEnabled")).AsBoolean());
    EXPECT_TRUE(s->edtQuantity->text().isEmpty()) << "the quantity box is emptied at the end";

    // A prepared unique code is entered as a unique code, one piece.
    TClientDataSet coded;
    MakePreparedDetailSet(*s, coded);
    coded.Append();
    coded.FieldByName(QStringLiteral("GoodsNo")).SetAsInteger(12);
    coded.FieldByName(QStringLiteral("UniqueCode")).SetAsString(QStringLiteral("JC2406000004"));
    coded.FieldByName(s->MP->QuantityField).SetAsInteger(1);
    coded.Post();
    // Starts from the first code type; adding a row that carries a unique code moves the choice to
    // the second.
    s->rdoCodeType->setItemIndex(0);
    AddDetailRowsFromPreparedSet(*s, coded);
    EXPECT_EQ(s->rdoCodeType->itemIndex(), 1);
}

// For a row whose goods use unique codes, a selection opens. Each time it closes with nothing
// ticked, the user is asked whether to go on: yes opens another selection, no stops.
TEST_F(DetailPrepared, UniqueCodesOfAPreparedRowAreChosenUntilTheUserStops)
{
    TfrmBaseOrder *s = SaleOrder();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->rdoCodeType, nullptr);
    ASSERT_NE(s->edtQuantity, nullptr);
    // The selection of unique codes is left without a choice each time it shows.
    int selections = 0;
    // Lets message dialogs fall through to the fixture's recorder. Any other dialog is taken as
    // the unique-code selection, counted, and closed without a choice.
    driver.On([&](QWidget *w) {
        if (qobject_cast<TfrmMessageDialog *>(w))
            return false;
        if (auto *d = qobject_cast<QDialog *>(w)) {
            ++selections;
            d->reject();
            return true;
        }
        return false;
    });
    TClientDataSet prepared;
    MakePreparedDetailSet(*s, prepared);
    prepared.Append();
    prepared.FieldByName(QStringLiteral("GoodsNo")).SetAsInteger(12);
    prepared.FieldByName(QStringLiteral("ColorNo")).SetAsInteger(2);
    prepared.FieldByName(QStringLiteral("SizeNo")).SetAsInteger(2);
    prepared.FieldByName(s->MP->QuantityField).SetAsInteger(2);
    prepared.Post();

    // Go on once, then stop.
    yesLeft = 1;
    boxes.clear();
    AddUniqueCodeRowsForSourceRow(*s, prepared);
    EXPECT_EQ(selections, 2);
    ASSERT_EQ(boxes.size(), 2u);
    for (const TBox &b : boxes) {
        EXPECT_EQ(b.kind, DialogTypeAsk);
        EXPECT_EQ(b.title, Shown(QStringLiteral("您未勾选商品。") + CRLF + CRLF + QStringLiteral("是否要继续？")));
        EXPECT_EQ(b.okCaption, QStringLiteral("继续 (Enter)"));
    }
    // The code type and quantity box are left set for entering unique codes one piece at a time.
    EXPECT_EQ(s->rdoCodeType->itemIndex(), 1);
    EXPECT_EQ(s->edtQuantity->text(), QStringLiteral("1"));

    // Nothing to choose for a row without a whole piece.
    prepared.Edit();
    // Raw 9000 is 0.9, on the scale where 12.5 is raw 125000. That is less than one whole piece,
    // so no selection opens and nothing is asked.
    prepared.FieldByName(s->MP->QuantityField).SetAsCurrency(TCurrency::fromRaw(9000));
    prepared.Post();
    selections = 0;
    boxes.clear();
    AddUniqueCodeRowsForSourceRow(*s, prepared);
    EXPECT_EQ(selections, 0);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
