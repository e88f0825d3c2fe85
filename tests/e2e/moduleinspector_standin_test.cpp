// The module inspector over the demo account set's metadata, loaded by the whole start-up
// from the real stand-in: the grid over the shipped field table, the ways of choosing a
// module, the unknown code, and the audit of sum fields without a data type.
#include "devtools/moduleinspector.h"
#include "metadata/core/modulemetadata.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/excel/excelfiles.h"
#include "tests/e2e/datamethods_rig.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/platformwidgets/screenshottesting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {

using DataMethodsRig::SeedRows;

// Each test begins with the main window started and the inspector shown. Every plain message text
// is appended to plainMessages, and the module picker is replaced by one that returns picked. A
// test sets picked before it clicks the select button.
class ModuleInspectorE2E : public TDemoMainWindowE2E {
protected:
    void SetUp() override
    {
        TDemoMainWindowE2E::SetUp();
        // An ASSERT only leaves SetUp itself, so this check stops StartMainWindow from running on
        // top of a base set-up that has already failed fatally.
        ASSERT_FALSE(HasFatalFailure());
        StartMainWindow();
        ASSERT_FALSE(HasFatalFailure());
        SetPlainMessageHandler([this](const QString &text) { plainMessages << text; });
        inspector = ShowModuleInspector(ctx());
        ASSERT_NE(inspector, nullptr);
        // The picker is a full-screen window of its own; these tests answer for it.
        inspector->PickModule = [this](TAppContext &) { return picked; };
    }
    void TearDown() override
    {
        // The handler lambda captures this, so it is cleared before the base teardown and before
        // the fixture is destroyed.
        SetPlainMessageHandler({});
        TDemoMainWindowE2E::TearDown();
    }

    // Turns a module code into its number. Tests that depend on the number assert that it is
    // greater than zero before they use it.
    int No(const char *code) { return ctx().Metadata.Modules.GetModuleNoByCode(QLatin1String(code)); }
    TClientDataSet &rows() { return *inspector->dtsDetail; }
    // The text a grid cell shows (value lists looked up), by field of the column.
    QString Shown(int viewPos, const QString &columnField)
    {
        // Finds the grid column that shows the field and maps it to a model column through
        // fieldIndexOfColumn. It then reads the display text at the view row. A missing column
        // records a failure but still reads with the negative index.
        TDBGridEh *grid = inspector->dbgTest;
        const int column = grid->findColumn(columnField);
        EXPECT_GE(column, 0) << columnField.toStdString();
        return grid->model()
            ->index(viewPos, grid->fieldIndexOfColumn(column))
            .data(Qt::DisplayRole)
            .toString();
    }
    // SkipEmptyParts drops blank lines, so sizes and indexes count only lines with text.
    // FixedListingsWriteTheirHeadings splits without it because it needs the empty lines.
    QStringList Lines(QPlainTextEdit *memo) { return memo->toPlainText().split(u'\n', Qt::SkipEmptyParts); }
    // The grid rows expected for a module are its table 1 fields plus its table 2 fields. For
    // example, 12 master fields and 7 detail fields give 19 rows.
    int RowsOfModule(int no)
    {
        return int(ctx().Metadata.Fields.TableFields(no, 1).size() +
                   ctx().Metadata.Fields.TableFields(no, 2).size());
    }

    TfrmTestModule *inspector = nullptr;
    QStringList plainMessages;
    // A value of 0 stands for the picker returning no choice, which the picker test expects to
    // change nothing.
    int picked = 0;
};

TEST_F(ModuleInspectorE2E, BeforeAChoiceTheGridHoldsTheShippedFieldTableWithLettersAndTypeNames)
{
    // The shipped field table must have more than 100 rows, and before any choice the grid holds
    // exactly that many.
    const auto seed = SeedRows(QStringLiteral("ModuleField"));
    ASSERT_GT(seed.size(), 100u);
    EXPECT_EQ(rows().RecordCount(), int(seed.size()));
    EXPECT_TRUE(inspector->Memo1->toPlainText().isEmpty());

    // Boolean columns show their letter columns; the type columns show codes, the module
    // columns names.
    TDBGridEh *grid = inspector->dbgTest;
    // Each boolean flag has no column of its own. It is shown through a companion column named
    // after it with Text appended.
    for (const char *flag : {"ReadOnlyFlag", "SumFlag", "SearchFlag", "IsTempField", "IsUnique"}) {
        EXPECT_LT(grid->findColumn(QLatin1String(flag)), 0) << flag;
        EXPECT_GE(grid->findColumn(QLatin1String(flag) + QStringLiteral("Text")), 0) << flag;
    }
    // Lookup maps from type numbers to type codes, and from module numbers to names, are built
    // from the seed rows. This lets each row's expected display text be found by its stored
    // number.
    QMap<QString, QString> dataTypeCodes, useTypeCodes;
    for (const auto &t : SeedRows(QStringLiteral("FieldDataType")))
        dataTypeCodes.insert(t.value(QStringLiteral("FieldDataTypeNo")),
                             t.value(QStringLiteral("FieldDataTypeCode")));
    for (const auto &t : SeedRows(QStringLiteral("FieldUseType")))
        useTypeCodes.insert(t.value(QStringLiteral("FieldUseTypeNo")),
                            t.value(QStringLiteral("FieldUseTypeCode")));
    QMap<QString, QString> moduleNames;
    for (const auto &m : SeedRows(QStringLiteral("Module")))
        moduleNames.insert(m.value(QStringLiteral("ModuleNo")), m.value(QStringLiteral("ModuleName")));

    int sums = 0, searches = 0, refs = 0;
    // The loop is bounded by both counts, so a count mismatch reported earlier cannot index past
    // the seed list or the dataset.
    for (int r = 0; r < int(seed.size()) && r < rows().RecordCount(); ++r) {
        const auto &s = seed[size_t(r)];
        // This is an ASSERT so that a row-order mismatch stops at the first differing row instead
        // of failing every later column.
        ASSERT_EQ(Shown(r, QStringLiteral("FieldName")), s.value(QStringLiteral("FieldName"))) << r;
        EXPECT_EQ(Shown(r, QStringLiteral("FieldDataTypeNo")),
                  dataTypeCodes.value(s.value(QStringLiteral("FieldDataTypeNo"))))
            << r;
        EXPECT_EQ(Shown(r, QStringLiteral("FieldUseTypeNo")),
                  useTypeCodes.value(s.value(QStringLiteral("FieldUseTypeNo"))))
            << r;
        // A flag stored as "1" shows its letter; any other value shows empty text.
        const QString sum =
            s.value(QStringLiteral("SumFlag")) == QLatin1String("1") ? QStringLiteral("汇") : QString();
        const QString search =
            s.value(QStringLiteral("SearchFlag")) == QLatin1String("1") ? QStringLiteral("搜") : QString();
        EXPECT_EQ(Shown(r, QStringLiteral("SumFlagText")), sum) << r;
        EXPECT_EQ(Shown(r, QStringLiteral("SearchFlagText")), search) << r;
        sums += !sum.isEmpty();
        searches += !search.isEmpty();
        const QString ref = s.value(QStringLiteral("RefModuleNo"));
        // References of "0", and module numbers missing from the module seed, are not checked.
        if (ref != QLatin1String("0") && moduleNames.contains(ref)) {
            EXPECT_EQ(Shown(r, QStringLiteral("RefModuleNo")), moduleNames.value(ref)) << r;
            ++refs;
        }
    }
    // These counts make sure the loop actually met at least one sum row, one search row and one
    // reference row.
    EXPECT_GT(sums, 0);
    EXPECT_GT(searches, 0);
    EXPECT_GT(refs, 0);
}

TEST_F(ModuleInspectorE2E, ChoosingByNumberNameOrPickerFillsTheMemosAndTheGrid)
{
    const int goods = No("frmGoods");
    ASSERT_GT(goods, 0);
    // Only the text is set and no button is pressed: changing the number box alone fills the memos
    // and the grid.
    inspector->edtModuleNo->setText(QString::number(goods));
    EXPECT_EQ(Lines(inspector->Memo1).value(0), QStringLiteral("ModuleNo: %1").arg(goods));
    EXPECT_TRUE(Lines(inspector->Memo1).contains(QStringLiteral("ModuleCode: frmGoods")));
    EXPECT_TRUE(
        inspector->Memo2->toPlainText().contains(QStringLiteral(" -------- TableName 1:  -------- ")));
    const int fields = RowsOfModule(goods);
    ASSERT_GT(fields, 5);
    EXPECT_EQ(rows().RecordCount(), fields);
    // Memo3 holds one non-empty line per field of the module, and each line starts with the module
    // and table numbers.
    EXPECT_EQ(Lines(inspector->Memo3).size(), fields);
    EXPECT_TRUE(
        Lines(inspector->Memo3).value(0).startsWith(QStringLiteral("{ModuleNo:%1,TableNo:1,").arg(goods)));
    // Ticked "打开后自动跳到第一行": the grid stands on the first field.
    EXPECT_EQ(rows().RecNo(), 1);
    // The whole grid belongs to the chosen module, with no rows left over from the shipped table.
    for (rows().First(); !rows().Eof(); rows().Next())
        ASSERT_EQ(rows().FieldByName(QStringLiteral("ModuleNo")).AsInteger(), goods);

    // The name box.
    const int customer = No("frmCustomer");
    // The name box keeps each module number as item data, and findData finds the entry for the
    // customer module.
    inspector->cbbModuleName->setCurrentIndex(inspector->cbbModuleName->findData(customer));
    EXPECT_TRUE(Lines(inspector->Memo1).contains(QStringLiteral("ModuleCode: frmCustomer")));
    EXPECT_EQ(rows().RecordCount(), RowsOfModule(customer));

    // "获取模块属性" reads the number box again.
    inspector->btnTest3->click();
    // The number box still holds the goods number, so the memo goes back to frmGoods even though
    // the name box shows the customer.
    EXPECT_TRUE(Lines(inspector->Memo1).contains(QStringLiteral("ModuleCode: frmGoods")));

    // The picker's choice selects the name and shows the module; no choice changes nothing.
    const int supplier = No("frmSupplier");
    picked = supplier;
    inspector->btnSelectModule->click();
    EXPECT_EQ(inspector->cbbModuleName->currentData().toInt(), supplier);
    EXPECT_TRUE(Lines(inspector->Memo1).contains(QStringLiteral("ModuleCode: frmSupplier")));
    // With 0 returned, the name box and Memo1 both stay on the supplier.
    picked = 0;
    inspector->btnSelectModule->click();
    EXPECT_EQ(inspector->cbbModuleName->currentData().toInt(), supplier);
    EXPECT_TRUE(Lines(inspector->Memo1).contains(QStringLiteral("ModuleCode: frmSupplier")));
    // None of these choices produced a plain message.
    EXPECT_TRUE(plainMessages.isEmpty()) << plainMessages.join(u'|').toStdString();

    // The same window comes back; Esc closes it.
    EXPECT_EQ(ShowModuleInspector(ctx()), inspector);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(inspector, &esc);
    EXPECT_FALSE(inspector->isVisible());
}

TEST_F(ModuleInspectorE2E, AnUnknownCodeShowsTheMessageAndLeavesTheMemos)
{
    // A known code is shown first, so there are memo texts and a row count to compare against
    // after the unknown code.
    inspector->edtModuleCode->setText(QStringLiteral("frmGoods"));
    ASSERT_TRUE(Lines(inspector->Memo1).contains(QStringLiteral("ModuleCode: frmGoods")));
    const QString memos[] = {inspector->Memo1->toPlainText(), inspector->Memo2->toPlainText(),
                             inspector->Memo3->toPlainText()};
    const int before = rows().RecordCount();
    EXPECT_TRUE(plainMessages.isEmpty());

    inspector->edtModuleCode->setText(QStringLiteral("frmNoSuchModule"));
    // Exactly one message is expected, naming the code in brackets.
    EXPECT_EQ(plainMessages, QStringList{QStringLiteral("【frmNoSuchModule】：不存在该模块。")});
    EXPECT_EQ(inspector->Memo1->toPlainText(), memos[0]);
    EXPECT_EQ(inspector->Memo2->toPlainText(), memos[1]);
    EXPECT_EQ(inspector->Memo3->toPlainText(), memos[2]);
    EXPECT_EQ(rows().RecordCount(), before);
}

TEST_F(ModuleInspectorE2E, SumAuditListsSumFieldsWithoutADataType)
{
    // A sum field whose data type was never set, in a table of its own after the demo's.
    TModuleFieldRegistry &fields = ctx().Metadata.Fields;
    const int goods = No("frmGoods");
    int serial = 0;
    // The field is added as table 3 of the goods module, a table the demo does not use.
    TModuleFieldClass *untyped = fields.AppendModuleField(goods, 3, QStringLiteral("UntypedSum"), serial);
    untyped->SumFlag = true;
    // A typed sum field of the demo is not listed.
    const TModuleFieldClass *typed = nullptr;
    // Takes the first field that both sums and has a data type code, to show that the audit leaves
    // typed sum fields out.
    for (int i = 0; i < fields.Count() && !typed; ++i)
        if (fields.At(i)->SumFlag && !fields.At(i)->FieldDataTypeCode.isEmpty())
            typed = fields.At(i);
    ASSERT_NE(typed, nullptr);

    // This text in Memo3 beforehand shows that the audit replaces the memo's contents rather than
    // appending to them.
    inspector->Memo3->setPlainText(QStringLiteral("left from before"));
    inspector->btnSumFieldWithoutDatatype->click();
    const QStringList lines = Lines(inspector->Memo3);
    // Each audit line is the module code, the table number and the field name, separated by single
    // spaces, for example "frmGoods 3 UntypedSum".
    EXPECT_TRUE(lines.contains(QStringLiteral("frmGoods 3 UntypedSum"))) << lines.join(u'|').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("left from before")));
    const QString typedLine = ctx().Metadata.Modules.GetModuleCodeByNo(typed->ModuleNo) + u' ' +
                              QString::number(typed->TableNo) + u' ' + typed->FieldName;
    EXPECT_FALSE(lines.contains(typedLine));
}

TEST_F(ModuleInspectorE2E, FixedListingsWriteTheirHeadings)
{
    inspector->btnTest2->click();
    // These splits keep empty parts, because the empty line before each heading is part of what is
    // checked.
    const QStringList memo1 = inspector->Memo1->toPlainText().split(u'\n');
    const QStringList memo2 = inspector->Memo2->toPlainText().split(u'\n');
    const QStringList memo3 = inspector->Memo3->toPlainText().split(u'\n');
    // An empty line before every heading.
    EXPECT_EQ(memo1.mid(0, 2),
              (QStringList{QString(), QStringLiteral("----------SumAmountDiscountRateField---------")}));
    EXPECT_EQ(memo2.mid(0, 2),
              (QStringList{QString(), QStringLiteral("----------SumAmountAfterDiscountField---------")}));
    EXPECT_EQ(memo3.mid(0, 2),
              (QStringList{QString(), QStringLiteral("----------OrderTotalAmountField---------")}));
    const int payOnTrade = int(memo1.indexOf(QStringLiteral("----------PayOnTrade---------")));
    // The index must be above 1 so that the line before it lies after the first heading and can be
    // checked for emptiness.
    ASSERT_GT(payOnTrade, 1);
    EXPECT_EQ(memo1.value(payOnTrade - 1), QString());
    EXPECT_EQ(memo2.value(2), QString());
    // The IsTrade heading sits at index 3, right after the empty line at index 2, so nothing is
    // listed under Memo2's first heading.
    EXPECT_EQ(memo2.value(3), QStringLiteral("----------IsTrade---------"));
    EXPECT_TRUE(memo3.contains(QStringLiteral("----------NeedDelivery---------")));
    // The modules with an order total are listed under their heading.
    const int totals = int(memo3.indexOf(QStringLiteral("----------NeedDelivery---------")));
    // Every module with an order total field must appear after the first heading, at index 1, and
    // before the NeedDelivery heading. Only each code's first occurrence is checked.
    for (const auto &m : ctx().Metadata.Modules.Items()) {
        if (!m->OrderTotalAmountField.isEmpty()) {
            EXPECT_GT(memo3.indexOf(m->ModuleCode), 1) << m->ModuleCode.toStdString();
            EXPECT_LT(memo3.indexOf(m->ModuleCode), totals) << m->ModuleCode.toStdString();
        }
    }
}

TEST_F(ModuleInspectorE2E, GridGreysReadOnlyRowsAndDrawsALineAboveTheDetailTable)
{
    // The sale order: a master with read-only fields and a detail table.
    const TModuleMetadata &md = ctx().Metadata;
    int order = 0;
    for (const auto &m : md.Modules.Items()) {
        // Only a frmSaleOrder module that has table 2 fields is taken; if there are several, the
        // last one found wins.
        if (m->ModuleCode == QLatin1String("frmSaleOrder") && !md.Fields.TableFields(m->ModuleNo, 2).empty())
            order = m->ModuleNo;
    }
    ASSERT_GT(order, 0);
    inspector->edtModuleNo->setText(QString::number(order));
    TDBGridEh *grid = inspector->dbgTest;
    // The paint handler is called directly, with a painter on an image, so its drawing and its
    // returned settings can be inspected row by row.
    const TGridCellPaintHandler &handler = grid->cellPaintHandler();
    ASSERT_TRUE(handler);
    const int nameColumn = grid->findColumn(QStringLiteral("FieldName"));
    const int serialColumn = grid->findColumn(QStringLiteral("SerialNo"));
    int greyRows = 0, plainRows = 0, lines = 0;
    for (int r = 0; r < rows().RecordCount(); ++r) {
        // SetRecNo counts from 1, while the view row r passed to the handler counts from 0.
        rows().SetRecNo(r + 1);
        const bool grey = rows().FieldByName(QStringLiteral("ReadOnlyFlag")).AsBoolean() ||
                          rows().FieldByName(QStringLiteral("IsTempField")).AsBoolean();
        const int table = rows().FieldByName(QStringLiteral("TableNo")).AsInteger();
        // The first detail row is the table 2 field with serial number 1; the line above the
        // detail table is drawn on this row.
        const bool firstDetail =
            table == 2 && rows().FieldByName(QStringLiteral("SerialNo")).AsInteger() == 1;
        // A white 120 by 20 image lets the drawn line show up as black pixels along row 0.
        QImage image(120, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        TGridCellPaint name, serial;
        handler(grid, TGridCellPaintArgs{nameColumn, r, image.rect(), false, &painter}, name);
        // The serial cell is painted into a 1 by 1 rectangle, because only its ownerDrawn flag is
        // checked.
        handler(grid, TGridCellPaintArgs{serialColumn, r, QRect(0, 0, 1, 1), false, &painter}, serial);
        painter.end();
        SCOPED_TRACE(r);
        // The master's serial numbers are drawn by the inspector itself (bold, 10 points).
        EXPECT_EQ(serial.ownerDrawn, table == 1 || firstDetail);
        if (firstDetail) {
            ++lines;
            ASSERT_TRUE(name.ownerDrawn);
            // Samples every seventh pixel of the top row, at x = 0, 7, … 119, which is 18 points.
            // The middle pixel at (60, 10) must not be black, so the line is not a filled cell.
            for (int x = 0; x < image.width(); x += 7)
                ASSERT_EQ(image.pixelColor(x, 0), QColor(Qt::black)) << x;
            EXPECT_NE(image.pixelColor(image.width() / 2, 10), QColor(Qt::black));
            continue;
        }
        EXPECT_FALSE(name.ownerDrawn);
        // Only grey rows get a font colour. That colour is a grey with equal channels, strictly
        // between 64 and 200.
        EXPECT_EQ(name.fontColor.isValid(), grey);
        if (grey) {
            ++greyRows;
            EXPECT_EQ(name.fontColor.red(), name.fontColor.green());
            EXPECT_EQ(name.fontColor.green(), name.fontColor.blue());
            EXPECT_GT(name.fontColor.red(), 64);
            EXPECT_LT(name.fontColor.red(), 200);
        } else {
            ++plainRows;
        }
    }
    // Exactly one line is drawn, because only one detail field has serial number 1.
    EXPECT_EQ(lines, 1);
    EXPECT_GT(greyRows, 0);
    EXPECT_GT(plainRows, 0);
}

TEST_F(ModuleInspectorE2E, MemosAndEditsSelectAllOnEntryAndTheWindowIsMaximised)
{
    // The maximised state is waited for, since it may not be applied by the time
    // ShowModuleInspector returns.
    EXPECT_TRUE(RunUntil([&] { return inspector->windowState().testFlag(Qt::WindowMaximized); }));
    inspector->edtModuleNo->setText(QString::number(No("frmGoods")));
    // A synthetic focus-in event is enough to make Memo2 select all of its text.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(inspector->Memo2, &focusIn);
    const QTextCursor cursor = inspector->Memo2->textCursor();
    EXPECT_EQ(cursor.selectionStart(), 0);
    // The selection ends at characterCount minus 1 because a QTextDocument counts a final
    // paragraph separator that cannot be selected.
    EXPECT_EQ(cursor.selectionEnd(), inspector->Memo2->document()->characterCount() - 1);
    // Requiring more than 100 characters shows that the goods module really filled Memo2 before
    // the selection was checked.
    EXPECT_GT(cursor.selectionEnd(), 100);

    // The selection is cleared first, so any selection seen afterwards comes from the Enter event.
    inspector->edtModuleNo->deselect();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(inspector->edtModuleNo, &enter);
    EXPECT_EQ(inspector->edtModuleNo->selectedText(), inspector->edtModuleNo->text());
}

TEST_F(ModuleInspectorE2E, PictureOfTheGoodsModule)
{
    inspector->edtModuleNo->setText(QString::number(No("frmGoods")));
    // The window leaves its maximised state first, so that the resize can take effect.
    inspector->showNormal();
    inspector->resize(1304, 642);
    QCoreApplication::processEvents();
    // Resized again after pending events are processed, so the saved picture has the stated size
    // even if handling those events changed it.
    inspector->resize(1304, 642);
    SaveScreenshot(inspector, QStringLiteral("devtools-inspector"));
}

} // namespace
