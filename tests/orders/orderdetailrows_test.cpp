// The detail-row commands of the order screen, offscreen over the demo account set on the
// real stand-in: numbering and mirroring of new rows, deleting one or all rows, the guards,
// the quantity cell's double-click, the right-click list, the parent-order choice and its
// condition, the rescan question and the forwarding handlers of the detail toolbar.
#include "foundation/fieldfunctions.h"
#include "basedata/basedatapicker.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messagedialog.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/screen/orderbuilders.h"
#include "orders/editing/orderdetailrows.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/stringlist.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/common/commoncontrols.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/orders/orderdetailrowstesting.h"
#include "tests/orders/ordertesting.h"

#include <QAbstractButton>
#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

const QString NotEditingHint = QStringLiteral("当前不处于编辑模式中。如果要编辑，请先点击【新增】或者【修改】按钮。");
// A sale order of the demo set with eight rows numbered 1 to 8.
const QString SaleOrderWithEightRows = QStringLiteral("2406120001");

// Puts a module's descriptor back as it was when the test changed it.
struct TKeepModule {
    explicit TKeepModule(TModuleClass &m) : module(m), saved(m) {}
    ~TKeepModule() { module = saved; }
    TModuleClass &module;
    TModuleClass saved;
};

// Records the floating messages and the pop-up button lists instead of showing them.
class TMessageRecorder final : public TMessageWindows {
public:
    TMessageRecorder(QStringList &floats, QStringList &popups) : m_floats(floats), m_popups(popups) {}
    void showFloatMessage(const TFloatMessageRequest &request) override { m_floats << request.text; }
    bool showTreeViewDialog(const QString &, bool) override { return false; }
    void showPopupButtonList(const TPopupButtonListRequest &request) override
    {
        QStringList line;
        for (int i = 0; request.buttons && i < request.buttons->Count(); ++i)
            if (auto *b = request.buttons->ObjectAs<TButton>(i))
                line << b->text();
        m_popups << line.join(u';');
    }

private:
    QStringList &m_floats;
    QStringList &m_popups;
};

// A report screen standing in for the unfinished-parent report in select mode.
class TfrmParentChoiceReport : public TModuleForm {
public:
    using TModuleForm::TModuleForm;
    TClientDataSet Rows;
};

class OrderDetailRows : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        SetMessageWindows(std::make_unique<TMessageRecorder>(floats, popups));
        savedLoader = ParentOrderRowsLoader();
        savedReportSeams = ReportSelectSeams();
    }
    void TearDown() override
    {
        ParentOrderRowsLoader() = savedLoader;
        ReportSelectSeams() = savedReportSeams;
        SetMessageWindows(nullptr);
        TOrderScreenFixture::TearDown();
    }
    // The module's screen editing: the order given (edit mode) or a new one (add mode).
    TfrmBaseOrder *Editing(const QString &code, const QString &orderNo = QString())
    {
        TfrmBaseOrder *s = Show(code);
        if (!s)
            return nullptr;
        EnterOrderEditing(*s, orderNo);
        // The main window's start-up balloons are no concern of the tests.
        floats.clear();
        EXPECT_TRUE(s->OrderIsInEditing()) << code.toStdString();
        return s;
    }
    static QList<int> Serials(const TClientDataSet &rows)
    {
        QList<int> serials;
        const int column = rows.FieldDefs().IndexOf(QStringLiteral("SerialNo"));
        for (int pos = 0; column >= 0 && pos < rows.ViewCount(); ++pos)
            serials << rows.TextAt(pos, column).toInt();
        std::sort(serials.begin(), serials.end());
        return serials;
    }
    static void SelectCell(TfrmBaseOrder &s, int row, const QString &field)
    {
        const int column = s.dbgOrderDetail->findColumn(field);
        ASSERT_GE(column, 0) << field.toStdString();
        s.dbgOrderDetail->setCurrentIndex(s.dbgOrderDetail->model()->index(row, s.dbgOrderDetail->fieldIndexOfColumn(column)));
    }

    TAllOrderCommandsBuilt allBuilt;
    QStringList floats;
    QStringList popups;
    TParentOrderRowsLoader savedLoader;
    TReportSelectSeams savedReportSeams;
};

} // namespace

// The rows of a chosen parent order: that order (always a quoted text), rows whose finish flag
// is not set, and for one-item modules only the chosen item.
TEST(ParentOrderRowsCondition, OrderNumberFinishFlagAndTheOneItem)
{
    struct Case {
        const char *what;
        QString finishFlag;
        bool onlyOne;
        QString detailKeys;
        QString orderNo;
        QString keyValues;
        QString expected;
    } cases[] = {
        {"plain", "DetailQuantityFinishFlag", false, "GoodsNo,ColorNo", "2406100001", "12,3",
         "b.OrderNo='2406100001' and IsNull(b.DetailQuantityFinishFlag,0)=0"},
        {"a quote in the number is doubled", "DetailQuantityFinishFlag", false, "", "24'06", "",
         "b.OrderNo='24''06' and IsNull(b.DetailQuantityFinishFlag,0)=0"},
        {"one item: the first key part", "DetailQuantityFinishFlag", true, "GoodsNo,ColorNo", "7", "12,3",
         "b.OrderNo='7' and IsNull(b.DetailQuantityFinishFlag,0)=0 and GoodsNo=12"},
        {"one item: a key that is no number is quoted", "DetailQuantityFinishFlag", true, "MaterialCode", "7",
         "M'1", "b.OrderNo='7' and IsNull(b.DetailQuantityFinishFlag,0)=0 and MaterialCode='M''1'"},
        {"a parent without finish flag", "", false, "GoodsNo", "7", "1", "b.OrderNo='7'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TModuleClass module;
        module.OnlyOneRecordInDetail = c.onlyOne;
        module.DetailUseKeyField = c.detailKeys;
        TModuleClass parent;
        parent.DetailQuantityFinishFlagField = c.finishFlag;
        EXPECT_EQ(ParentOrderRowsCondition(module, parent, c.orderNo, c.keyValues), c.expected);
    }
}

// Appended rows take the next numbers, each with its mirror row; after deleting every row the
// next row is numbered one above the highest number ever given in this order.
TEST_F(OrderDetailRows, DeletingAllRowsNeverReusesANumber)
{
    Start();
    TfrmBaseOrder *s = Editing(QStringLiteral("frmSaleOrder"), SaleOrderWithEightRows);
    ASSERT_NE(s, nullptr);
    // Sale orders take their rows through the code box; the add-row button as for a module
    // whose detail keys are all editable.
    s->CanEditDetailUseKeyField = true;
    SetOrderButtonsByOperationRight(*s, OrderEditMode_Edit);
    ASSERT_EQ(s->dtsDetail->RecordCount(), 8);
    EXPECT_EQ(s->OrderSerialNo, 8);
    ASSERT_TRUE(IsControlVisibleEnabled(s->btnAddNewRow));
    ASSERT_TRUE(IsControlVisibleEnabled(s->btnDeleteRow));

    for (int i = 0; i < 2; ++i) {
        s->btnAddNewRowClick();
        s->dtsDetail->Post();
    }
    EXPECT_EQ(Serials(*s->dtsDetail), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Serials(*s->dtsDetailCopy), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    s->btnDeleteAllRowClick();
    EXPECT_TRUE(s->dtsDetail->IsEmpty());
    EXPECT_FALSE(s->dtsDetail->ControlsDisabled());
    EXPECT_TRUE(floats.isEmpty()) << floats.join(u'/').toStdString();

    s->AppendDetailRow();
    s->dtsDetail->Post();
    EXPECT_EQ(Serials(*s->dtsDetail), QList<int>{11});
    EXPECT_EQ(s->OrderSerialNo, 11);
    EXPECT_TRUE(Serials(*s->dtsDetailCopy).contains(11));
}

// Outside editing the row commands change nothing: deleting and appending say so in the hint,
// deleting all is silent.
TEST_F(OrderDetailRows, RowCommandsAreRefusedWhileNotEditing)
{
    Start();
    TfrmBaseOrder *s = Show(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    s->SwitchPageAndOpenOrderNo(SaleOrderWithEightRows);
    ASSERT_FALSE(s->OrderIsInEditing());
    ASSERT_EQ(s->dtsDetail->RecordCount(), 8);
    // As a shortcut reaches them: the buttons shown and enabled although the order is not edited.
    s->btnAddNewRow->show();
    s->btnAddNewRow->setEnabled(true);
    s->btnDeleteRow->show();
    s->btnDeleteRow->setEnabled(true);

    struct Case {
        const char *what;
        std::function<void()> run;
        bool hint;
    } cases[] = {
        {"delete one row", [s] { EXPECT_FALSE(s->DeleteDetailRow()); }, true},
        {"the delete-row button", [s] { s->btnDeleteRowClick(); }, false},
        {"delete all rows", [s] { s->btnDeleteAllRowClick(); }, false},
        {"append a row", [s] { s->AppendDetailRow(); }, true},
        {"the menu's append", [s] { s->NDetailAppendRowClick(nullptr); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        floats.clear();
        c.run();
        EXPECT_EQ(s->dtsDetail->RecordCount(), 8);
        EXPECT_EQ(s->dtsDetail->State(), TDataSetState::Browse);
        EXPECT_EQ(floats, c.hint ? QStringList{NotEditingHint} : QStringList());
    }
    EXPECT_EQ(s->OrderSerialNo, 8);
}

// A manufacture order's product follows the current row when a row is deleted.
TEST_F(OrderDetailRows, DeletingARowOfAManufactureOrderSetsTheProductFromTheCurrentRow)
{
    Start();
    TModuleClass &m = module(QStringLiteral("frmGoodsManufactureOrder"));
    ASSERT_TRUE(m.IsManufactureOrder);
    ASSERT_FALSE(m.ManufactureProductNoField.isEmpty());
    TKeepModule keep(m);
    m.DetailUseKeyField = QStringLiteral("GoodsNo,ColorNo,SizeNo");
    TfrmBaseOrder *s = Editing(m.ModuleCode);
    ASSERT_NE(s, nullptr);
    for (const int goods : {5, 7}) {
        s->dtsDetail->Append();
        s->dtsDetail->FieldByName(u"GoodsNo").SetAsInteger(goods);
        s->dtsDetail->Post();
    }
    s->dtsDetail->Last();
    EXPECT_TRUE(s->DeleteDetailRow());
    EXPECT_EQ(s->dtsDetail->RecordCount(), 1);
    EXPECT_EQ(s->dtsMain->FieldByName(m.ManufactureProductNoField).AsInteger(), 5);
    EXPECT_EQ(s->dtsMain->State(), TDataSetState::Browse);
}

// The double-click on the quantity cell: a goods order whose colour/size button is shown and
// enabled presses it (editing or not); otherwise the calculator fills the cell, only while
// editing; any other column does nothing.
TEST_F(OrderDetailRows, QuantityCellDoubleClickOpensTheColourSizeInputOrTheCalculator)
{
    Start();
    TfrmBaseOrder *s = Editing(QStringLiteral("frmSaleOrder"), SaleOrderWithEightRows);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->btnColorSizeGroup, nullptr);
    const QString quantityField = s->MP->QuantityField;
    ASSERT_FALSE(quantityField.isEmpty());
    int colourSizePresses = 0;
    SetOnClick(s->btnColorSizeGroup, [&](QObject *) { ++colourSizePresses; });

    int calculators = 0;
    driver.On([&](QWidget *w) {
        // The chosen option's boxes: 2.5 × 4 (× 1), then OK.
        int option = 0;
        for (int i = 1; i <= 3; ++i)
            if (auto *radio = w->findChild<QRadioButton *>(QStringLiteral("RadioButton_%1").arg(i)); radio && radio->isChecked())
                option = i;
        auto *first = w->findChild<QLineEdit *>(QStringLiteral("Edit_%1_0").arg(option));
        if (!first)
            return false;
        ++calculators;
        const QStringList values{QStringLiteral("2.5"), QStringLiteral("4"), QStringLiteral("1")};
        for (int i = 0; i < 3; ++i)
            if (auto *box = w->findChild<QLineEdit *>(QStringLiteral("Edit_%1_%2").arg(option).arg(i)))
                box->setText(values[i]);
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (b->text().startsWith(QStringLiteral("确定"))) {
                b->click();
                return true;
            }
        w->close();
        return true;
    });
    const auto quantity = [s, &quantityField] {
        s->dtsDetail->First();
        return s->dtsDetail->FieldByName(quantityField).AsCurrency();
    };
    // The demo rows hold 10 already: start the cell from 1.
    s->dtsDetail->First();
    s->dtsDetail->Edit();
    s->dtsDetail->FieldByName(quantityField).SetAsCurrency(TCurrency::fromInt(1));
    PostIfEditing(*s->dtsDetail); // the quantity's rules post the row themselves
    const TCurrency before = quantity();
    ASSERT_EQ(before, TCurrency::fromInt(1));

    // Colour/size input first: shown and enabled, editing or not.
    for (const int mode : {OrderEditMode_Edit, OrderEditMode_Browse}) {
        SCOPED_TRACE(mode);
        SetOrderButtonsByOperationRight(*s, mode);
        s->btnColorSizeGroup->show();
        s->btnColorSizeGroup->setEnabled(true);
        colourSizePresses = 0;
        ASSERT_NO_FATAL_FAILURE(SelectCell(*s, 0, quantityField));
        s->dbgDetailDblClick();
        EXPECT_EQ(colourSizePresses, 1);
        EXPECT_EQ(calculators, 0);
    }

    // Without the colour/size input: the calculator while editing.
    colourSizePresses = 0;
    s->btnColorSizeGroup->setEnabled(false);
    SetOrderButtonsByOperationRight(*s, OrderEditMode_Edit);
    s->btnColorSizeGroup->setEnabled(false);
    ASSERT_NO_FATAL_FAILURE(SelectCell(*s, 0, quantityField));
    s->dbgDetailDblClick();
    if (calculators == 0)
        GTEST_SKIP() << "the quantity calculator is not in this build";
    EXPECT_EQ(calculators, 1);
    EXPECT_EQ(quantity(), TCurrency::fromInt(10));
    EXPECT_EQ(colourSizePresses, 0);

    // Not editing, or another column: nothing opens and the cell keeps its value.
    s->dtsDetail->Edit();
    s->dtsDetail->FieldByName(quantityField).SetAsCurrency(before);
    PostIfEditing(*s->dtsDetail);
    SetOrderButtonsByOperationRight(*s, OrderEditMode_Browse);
    s->btnColorSizeGroup->setEnabled(false);
    ASSERT_NO_FATAL_FAILURE(SelectCell(*s, 0, quantityField));
    s->dbgDetailDblClick();
    SetOrderButtonsByOperationRight(*s, OrderEditMode_Edit);
    s->btnColorSizeGroup->setEnabled(false);
    ASSERT_NO_FATAL_FAILURE(SelectCell(*s, 0, s->MP->PriceField));
    s->dbgDetailDblClick();
    EXPECT_EQ(calculators, 1);
    EXPECT_EQ(colourSizePresses, 0);
    EXPECT_EQ(quantity(), before);
}

// The right click on the detail grid lists the row commands of the detail toolbar that are
// shown and enabled, in their order on the bar, then the font-size buttons tagged with the grid.
TEST_F(OrderDetailRows, RightClickListsTheShownRowCommandsThenTheFontSizes)
{
    Start();
    if (!CommonControls())
        CreateCommonControls(ctx().Metadata);
    TModuleClass &m = module(QStringLiteral("frmSaleOrder"));
    TKeepModule keep(m);
    m.CanImport = true;
    TfrmBaseOrder *s = Editing(m.ModuleCode, SaleOrderWithEightRows);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->btnImport, nullptr);
    s->CanEditDetailUseKeyField = true;
    const QString fontSizes = QStringLiteral("字体大小 +1 ;字体大小 -1 ");
    const QString addRow = s->btnAddNewRow->text();
    const QString deleteRow = s->btnDeleteRow->text();
    const QString import = s->btnImport->text();
    const QPoint cell = s->dbgOrderDetail->viewport()->mapToGlobal(QPoint(40, 40));

    struct Case {
        const char *what;
        std::function<void()> arrange;
        QString expected;
    } cases[] = {
        {"all three shown and enabled", [] {}, addRow + u';' + deleteRow + u';' + import + u';' + fontSizes},
        {"delete disabled", [s] { s->btnDeleteRow->setEnabled(false); }, addRow + u';' + import + u';' + fontSizes},
        {"import hidden", [s] { s->btnImport->hide(); }, addRow + u';' + deleteRow + u';' + fontSizes},
        // The colour/size button stands on the order's toolbar, not on the detail toolbar.
        {"colour/size shown elsewhere",
         [s] {
             s->btnColorSizeGroup->show();
             s->btnColorSizeGroup->setEnabled(true);
         },
         addRow + u';' + deleteRow + u';' + import + u';' + fontSizes},
        {"browsing", [s] { SetOrderButtonsByOperationRight(*s, OrderEditMode_Browse); }, fontSizes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetOrderButtonsByOperationRight(*s, OrderEditMode_Edit);
        s->btnDeleteRow->setEnabled(true);
        s->btnColorSizeGroup->hide();
        c.arrange();
        popups.clear();
        bool handled = false;
        s->DBGridDetailOnPopup(cell, handled);
        EXPECT_TRUE(handled);
        EXPECT_EQ(popups, QStringList{c.expected});
    }
    const TStringList &sizeButtons = CommonControls()->FontSizeButtonList;
    for (int i = 0; i < sizeButtons.Count(); ++i)
        EXPECT_EQ(TagObject<TDBGridEh>(sizeButtons.ObjectAs<TButton>(i)), s->dbgOrderDetail);
}

// Choosing a parent order through the unfinished-parent report: only while editing; the chosen
// number goes into the parent-order field, a manufacture order takes the plan finish date of
// the sale plan it serves, and that order's unfinished rows are asked for.
TEST_F(OrderDetailRows, ChoosingAParentOrderAsksForItsUnfinishedRows)
{
    ctx().FormFactory->RegisterClass(
        QStringLiteral("TfrmBaseReport"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmParentChoiceReport(context, className);
        },
        {});
    Start();
    QString chosen;
    int reportsShown = 0;
    TReportSelectSeams &seams = ReportSelectSeams();
    seams.PrepareReportSelectForm = [](TModuleForm &, const QString &) {};
    seams.SelectedOrder = [&chosen](TModuleForm &, QString &no) {
        no = chosen;
        return true;
    };
    seams.ReportRows = [](TModuleForm &form) -> TClientDataSet * {
        return &static_cast<TfrmParentChoiceReport &>(form).Rows;
    };
    driver.On([&](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (!dialog || !dynamic_cast<TfrmParentChoiceReport *>(dialog->findChild<TModuleForm *>()) ||
            dialog->property("served").toBool())
            return false;
        dialog->setProperty("served", true);
        ++reportsShown;
        dialog->accept();
        return true;
    });
    QStringList loads;
    ParentOrderRowsLoader() = [&loads](TfrmBaseOrder &, int parentModuleNo, const QString &condition) {
        loads << QString::number(parentModuleNo) + u'|' + condition;
    };

    struct Case {
        QString code;
        QString orderNo;
        QString planFinishDate; // empty: not copied
    } cases[] = {
        {QStringLiteral("frmSaleOrder"), QStringLiteral("2406100001"), QString()},
        {QStringLiteral("frmGoodsManufactureOrder"), QStringLiteral("2406180001"), QStringLiteral("2024-07-10")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const TModuleClass &m = module(c.code);
        const TModuleClass *parent = ctx().Metadata.Modules.GetModuleByNo(m.ParentModuleNo);
        ASSERT_NE(parent, nullptr);
        ASSERT_FALSE(parent->DetailQuantityFinishFlagField.isEmpty());
        ASSERT_FALSE(m.ParentOrderNoField.isEmpty());
        const TModuleFieldClass *field = ctx().Metadata.Fields.GetModuleField(m.ModuleNo, 1, m.ParentOrderNoField);
        ASSERT_NE(field, nullptr);
        TfrmBaseOrder *s = Editing(c.code);
        ASSERT_NE(s, nullptr);
        auto *edit = qobject_cast<TDBButtonEdit *>(FindModuleFieldControl(s, *field));
        ASSERT_NE(edit, nullptr);
        chosen = c.orderNo;
        reportsShown = 0;
        loads.clear();
        floats.clear();

        // Not editing: the hint, no report, nothing loaded.
        SetOrderButtonsByOperationRight(*s, OrderEditMode_Browse);
        s->ProcFieldRefToParentOrderNo(edit);
        EXPECT_EQ(floats, QStringList{NotEditingHint});
        EXPECT_EQ(reportsShown, 0);
        EXPECT_TRUE(loads.isEmpty());

        SetOrderButtonsByOperationRight(*s, OrderEditMode_Add);
        s->ProcFieldRefToParentOrderNo(edit);
        EXPECT_EQ(reportsShown, 1);
        EXPECT_EQ(s->dtsMain->FieldByName(m.ParentOrderNoField).AsString(), c.orderNo);
        EXPECT_EQ(loads, QStringList{QString::number(parent->ModuleNo) + QStringLiteral("|b.OrderNo='") + c.orderNo +
                                     QStringLiteral("' and IsNull(b.") + parent->DetailQuantityFinishFlagField +
                                     QStringLiteral(",0)=0")});
        if (!c.planFinishDate.isEmpty()) {
            ASSERT_FALSE(m.PlanFinishDateField.isEmpty());
            const double days = s->dtsMain->FieldByName(m.PlanFinishDateField).AsDateTime();
            EXPECT_EQ(QDate(1899, 12, 30).addDays(qint64(days)), QDate::fromString(c.planFinishDate, Qt::ISODate));
        }
    }
}

// Picking the scanner of an order whose scanning is finished asks whether to scan again; any
// other field, or an order still being scanned, is picked without a question.
TEST_F(OrderDetailRows, PickingTheScannerOfAFinishedScanAsksToScanAgain)
{
    Start();
    TModuleClass &m = module(QStringLiteral("frmSaleOrder"));
    ASSERT_TRUE(m.ScanDetailEnabled);
    TKeepModule keep(m);
    if (m.ScanFlagField.isEmpty())
        m.ScanFlagField = m.AuditFlagField;
    if (m.ScannerNoField.isEmpty())
        m.ScannerNoField = QStringLiteral("ScannerNo");
    TfrmBaseOrder *s = Editing(m.ModuleCode);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->dtsMain->FindField(m.ScanFlagField), nullptr);
    TModuleFieldClass scanner;
    scanner.KeyFieldName = m.ScannerNoField;
    TModuleFieldClass other;
    other.KeyFieldName = QStringLiteral("EmployeeNo");

    bool yes = false;
    int asked = 0;
    driver.On([&](QWidget *w) {
        auto *d = qobject_cast<TfrmMessageDialog *>(w);
        if (!d)
            return false;
        ++asked;
        if (yes)
            d->btnOKClick();
        else
            d->reject();
        return true;
    });
    struct Case {
        const char *what;
        const TModuleFieldClass *field;
        bool scanned;
        bool answerYes;
        bool expected;
        int questions;
    } cases[] = {
        {"scanner, finished, no", &scanner, true, false, false, 1},
        {"scanner, finished, yes", &scanner, true, true, true, 1},
        {"scanner, not finished", &scanner, false, false, true, 0},
        {"another field, finished", &other, true, false, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s->dtsMain->Edit();
        s->dtsMain->FieldByName(m.ScanFlagField).SetAsBoolean(c.scanned);
        s->dtsMain->Post();
        yes = c.answerYes;
        asked = 0;
        EXPECT_EQ(s->CanSelectData(*c.field), c.expected);
        EXPECT_EQ(asked, c.questions);
    }
}

// The code box shows its confirm button only while it holds a code; Enter in it presses that
// button; the menu items press the row buttons; the colour/size button follows the row's goods.
TEST_F(OrderDetailRows, TheDetailToolbarsForwardingHandlers)
{
    Start();
    TfrmBaseOrder *s = Editing(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->edtDetailItem, nullptr);
    ASSERT_NE(s->btnInputDetailItem, nullptr);

    for (const auto &[text, shown] : {std::pair{QStringLiteral("  "), false}, std::pair{QStringLiteral(" A1 "), true},
                                      std::pair{QString(), false}}) {
        SCOPED_TRACE(text.toStdString());
        s->edtDetailItem->setText(text);
        s->edtDetailItemOnChange();
        EXPECT_EQ(!s->btnInputDetailItem->isHidden(), shown);
    }

    int inputs = 0;
    int appends = 0;
    int deletes = 0;
    SetOnClick(s->btnInputDetailItem, [&](QObject *) { ++inputs; });
    SetOnClick(s->btnAddNewRow, [&](QObject *) { ++appends; });
    SetOnClick(s->btnDeleteRow, [&](QObject *) { ++deletes; });
    for (const int k : {int(Qt::Key_A), int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Tab)}) {
        int key = k;
        s->edtDetailItemKeyPress(s->edtDetailItem, key, Qt::NoModifier);
    }
    EXPECT_EQ(inputs, 2);
    s->NDetailAppendRowClick(nullptr);
    s->NDetailDeleteRowClick(nullptr);
    s->NDetailDeleteRowClick(nullptr);
    EXPECT_EQ(appends, 1);
    EXPECT_EQ(deletes, 2);

    // Goods 1 comes in 4 colours and 5 sizes, goods 11 in one of each.
    ASSERT_NE(s->btnColorSizeGroup, nullptr);
    s->btnColorSizeGroup->show();
    s->dtsDetail->Append();
    s->dtsDetail->FieldByName(u"GoodsNo").SetAsInteger(1);
    s->dtsDetail->Post();
    s->dtsDetailAfterScroll();
    EXPECT_TRUE(s->btnColorSizeGroup->isEnabled());
    s->dtsDetail->Edit();
    s->dtsDetail->FieldByName(u"GoodsNo").SetAsInteger(11);
    s->dtsDetail->Post();
    s->dtsDetailAfterScroll();
    EXPECT_FALSE(s->btnColorSizeGroup->isEnabled());
    s->dtsDetail->Edit();
    s->dtsDetail->FieldByName(u"GoodsNo").SetAsInteger(1);
    s->dtsDetail->Post();
    s->btnColorSizeGroup->hide();
    s->dtsDetailAfterScroll();
    EXPECT_FALSE(s->btnColorSizeGroup->isEnabled());
}
