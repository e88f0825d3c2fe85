// What a list screen shows for display never goes back into the store, through the screens'
// own wiring over the demo account set on the real stand-in:
// - the SKU list's label count ("打印数量") is input of the list: a double-click on its cell
//   edits the cell and opens no goods record, so the count typed next lands in the count;
// - a record opened by a double-click on any other cell opens with the keyboard in its name
//   field, as the edit button opens it;
// - the customer list shows "公共客户" as "no salesperson"; a customer deleted into the
//   recycle bin and restored keeps the public flag the store had (0 without a salesperson, 1
//   with one), and its edit screen shows the figure without taking it as input;
// - a sheet imported into the customer list (an exported list, say) gives no value to that
//   figure, for a known customer or a new one.
//
// From the demo's seed: goods G001 is "纯棉圆领T恤" with 20 SKU rows, all stamped
// 2024-06-20 18:00:00; employee 8 is a salesperson.
#include "basedata/basedatalauncher.h"
#include "basedata/datarecyclebin.h"
#include "basedata/datarecyclebinform.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "server/basedatacalls.h"
#include "server/moduledatacalls.h"
#include "tests/basedata/goodsedittesting.h"
#include "tests/shell/exceltesting.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <functional>

// Lists in a failed expectation read as their texts.
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace {

const QString G001Name = QStringLiteral("纯棉圆领T恤");

class DisplayValues : public TGoodsEditFixture {
protected:
    void SetUp() override
    {
        TGoodsEditFixture::SetUp();
        // An edit screen shown modally by the list: once it has settled, `onEdit` acts in it
        // (outside the driver's turn, as a user would), then it is closed if still open.
        driver.On([this](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            auto *edit = dialog ? dialog->findChild<TfrmBaseDataEdit *>() : nullptr;
            if (!edit)
                return false;
            if (dialog == m_handled)
                return true;
            if (m_seenDialog != dialog) {
                m_seenDialog = dialog;
                m_seen.start();
                return true;
            }
            if (m_seen.elapsed() < 3 * TfrmBase::AfterFormShowDelayMs)
                return true;
            m_handled = dialog;
            ++editsShown;
            QTimer::singleShot(0, edit, [this, edit] {
                if (onEdit)
                    onEdit(*edit);
                if (edit->isVisible())
                    edit->close();
            });
            return true;
        });
    }

    // The window the clerk works in.
    void Activate(QWidget *w)
    {
        w->window()->activateWindow();
        ASSERT_TRUE(RunUntil([&] { return w->window()->isActiveWindow(); }));
    }
    // A double-click on the cell of the row (located by a field's value) and column, with the
    // presses and releases a mouse sends.
    void DoubleClickCell(TfrmBaseData *list, const QString &locateField, const QString &value,
                         const QString &columnField)
    {
        TDBGridEh *grid = list->dbgDetail;
        ASSERT_TRUE(list->dtsBaseData->Locate(locateField, QVariant(value))) << value.toStdString();
        const int column = grid->fieldIndexOfColumn(grid->findColumn(columnField));
        ASSERT_GE(column, 0) << columnField.toStdString();
        const QModelIndex cell = grid->model()->index(list->dtsBaseData->CurrentViewPos(), column);
        grid->scrollTo(cell);
        grid->setFocus(Qt::MouseFocusReason);
        const QPoint at = grid->visualRect(cell).center();
        QWidget *viewport = grid->viewport();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
        }
    }
    // A key as the keyboard sends it, to the widget with the focus.
    static void Key(QWidget *window, int key, const QString &text = {})
    {
        PressKey(window, key, Qt::NoModifier, text);
    }

    QStringList SkuStamps(const QString &goodsNo) const
    {
        return Rows(
            QStringLiteral("select SKU || '=' || EditDate from GoodsSKU where GoodsNo=%1 order by SKU")
                .arg(goodsNo));
    }
    // A customer stored as given, behind the screens' back.
    QString AddCustomer(const QString &code, const QString &salesPerson, bool isPublic)
    {
        TClientDataSet row;
        const int no = module(QStringLiteral("frmCustomer")).ModuleNo;
        CallInterfaceGetModuleTableData(ctx().Call, row, no, QStringLiteral("0=1"));
        row.Append();
        row.FieldByName(QStringLiteral("CustomerCode")).SetAsString(code);
        row.FieldByName(QStringLiteral("CustomerName")).SetAsString(QStringLiteral("客户") + code);
        if (!salesPerson.isEmpty())
            row.FieldByName(QStringLiteral("SalesPersonNo")).SetAsString(salesPerson);
        row.FieldByName(QStringLiteral("IsPublicCustomer")).SetAsBoolean(isPublic);
        row.Post();
        QString key, other;
        EXPECT_EQ(CallSaveBaseData(ctx().Call, no, TPacketVariant(), row, key, other), 0);
        return key;
    }
    // "SalesPersonNo|IsPublicCustomer" of the customer of the code as stored (no row: empty).
    QString StoredCustomer(const QString &code) const
    {
        return One(
            QStringLiteral("select coalesce(SalesPersonNo, '') || '|' || coalesce(IsPublicCustomer, '')"
                           " from Customer where CustomerCode='%1'")
                .arg(code));
    }

    std::function<void(TfrmBaseDataEdit &)> onEdit;
    int editsShown = 0;

private:
    QPointer<QDialog> m_handled, m_seenDialog;
    QElapsedTimer m_seen;
};

} // namespace

// A label count typed after a double-click on its cell: the count takes it, no goods record
// opens, the goods and its SKU rows stay as stored. (A goods screen that opened would have
// taken the "1" into its name and saved it with Enter.)
TEST_F(DisplayValues, ADoubleClickOnTheLabelCountEditsTheCountAndOpensNoRecord)
{
    const QStringList stamps = SkuStamps(QStringLiteral("1"));
    ASSERT_EQ(stamps.size(), 20);
    TfrmBaseData *list = Show(QStringLiteral("frmGoodsSKU"));
    ASSERT_NE(list, nullptr);
    ASSERT_NO_FATAL_FAILURE(Activate(list));
    ASSERT_TRUE(list->CellTakesTyping(QStringLiteral("PrintingCount")));
    // Had a screen opened, the keys would have gone where its keyboard was.
    onEdit = [](TfrmBaseDataEdit &edit) {
        Key(&edit, Qt::Key_1, QStringLiteral("1"));
        Key(&edit, Qt::Key_Return, QStringLiteral("\r"));
    };

    ASSERT_NO_FATAL_FAILURE(DoubleClickCell(list, QStringLiteral("SKU"), QStringLiteral("G001-01-S"),
                                            QStringLiteral("PrintingCount")));
    Key(list->dbgDetail, Qt::Key_1, QStringLiteral("1"));
    Key(list->dbgDetail, Qt::Key_Return, QStringLiteral("\r"));
    RunUntil([&] { return !list->dbgDetail->indexWidget(list->dbgDetail->currentIndex()); });
    QCoreApplication::processEvents();

    EXPECT_EQ(editsShown, 0) << "a goods record opened";
    ASSERT_TRUE(list->dtsBaseData->Locate(QStringLiteral("SKU"), QVariant(QStringLiteral("G001-01-S"))));
    EXPECT_EQ(list->dtsBaseData->FieldByName(QStringLiteral("PrintingCount")).AsString(),
              QStringLiteral("1"));
    EXPECT_EQ(One(QStringLiteral("select GoodsName from Goods where GoodsNo=1")), G001Name);
    EXPECT_EQ(SkuStamps(QStringLiteral("1")), stamps);
}

// A double-click on any other cell opens the goods with the keyboard in its name field, as
// the edit button does: the clerk's first key lands in the name (the record is left unsaved).
TEST_F(DisplayValues, ARecordOpenedByADoubleClickHasItsNameFocused)
{
    TfrmBaseData *list = Show(QStringLiteral("frmGoodsSKU"));
    ASSERT_NE(list, nullptr);
    ASSERT_NO_FATAL_FAILURE(Activate(list));
    ASSERT_FALSE(list->CellTakesTyping(QStringLiteral("SKU")));
    QString nameShown, focusedField;
    onEdit = [&](TfrmBaseDataEdit &edit) {
        Key(&edit, Qt::Key_1, QStringLiteral("1"));
        TModuleFieldClass *name = field(QStringLiteral("frmGoods"), QStringLiteral("GoodsName"));
        auto *nameEdit = name ? qobject_cast<QLineEdit *>(FindModuleFieldControl(&edit, *name)) : nullptr;
        nameShown = nameEdit ? nameEdit->text() : QStringLiteral("<no name field>");
        QWidget *focus = QApplication::focusWidget();
        focusedField = focus ? HelpKeyword(focus) : QString();
        // Leaving without saving: "数据未保存。" is answered "否" when it comes.
    };
    const struct {
        const char *how;
        std::function<void()> open;
    } openings[] = {
        {"double-click",
         [&] {
             DoubleClickCell(list, QStringLiteral("SKU"), QStringLiteral("G001-01-S"), QStringLiteral("SKU"));
         }},
        {"edit button",
         [&] {
             ASSERT_TRUE(list->dtsBaseData->Locate(QStringLiteral("SKU"), QVariant(QStringLiteral("G001-01-S"))));
             list->btnEditClick();
         }},
    };
    int shown = 0;
    for (const auto &o : openings) {
        SCOPED_TRACE(o.how);
        nameShown.clear();
        focusedField.clear();
        o.open();
        ASSERT_TRUE(RunUntil([&] { return editsShown == shown + 1 && !nameShown.isEmpty(); }));
        ++shown;
        EXPECT_EQ(focusedField, QStringLiteral("GoodsName"));
        EXPECT_EQ(nameShown, G001Name + u'1');
        ASSERT_TRUE(RunUntil([&] { return !QApplication::activeModalWidget(); }));
        EXPECT_EQ(One(QStringLiteral("select GoodsName from Goods where GoodsNo=1")), G001Name);
    }
}

// Two customers as the store holds them: no salesperson and not public (the list shows
// "公共客户" ticked), salesperson 8 and public (the list shows it unticked). Each is deleted
// into the recycle bin from the customer list and restored through the bin's "还原" and the
// customer edit screen: each comes back with the salesperson and public flag it had.
TEST_F(DisplayValues, ARestoredCustomerKeepsTheStoredPublicFlagNotTheFigureShown)
{
    const struct {
        const char *code;
        const char *salesPerson;
        bool isPublic;
        const char *shown; // the list's "公共客户"
        const char *stored;
    } cases[] = {
        {"PUB-0", "", false, "True", "|0"},
        {"PUB-1", "8", true, "False", "8|1"},
    };
    for (const auto &c : cases)
        AddCustomer(QLatin1String(c.code), QLatin1String(c.salesPerson), c.isPublic);
    TfrmBaseData *list = Show(QStringLiteral("frmCustomer"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->UseRecycleBin);
    answerYes = true; // the delete's question
    QFile::remove(GetDataRecycleBinFileName(ctx().Call.UserDatabaseCode,
                                            module(QStringLiteral("frmCustomer")), DataRecycleBinMasterFile));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QLatin1String(c.code);
        ASSERT_EQ(StoredCustomer(code), QLatin1String(c.stored));
        list->procSearch();
        ASSERT_TRUE(list->dtsBaseData->Locate(QStringLiteral("CustomerCode"), QVariant(code)));
        EXPECT_EQ(list->dtsBaseData->FieldByName(QStringLiteral("IsPublicCustomer")).AsString(),
                  QLatin1String(c.shown));
        list->btnDeleteClick();
        ASSERT_EQ(StoredCustomer(code), QString()) << "deleted";

        QAction item;
        SetHelpContext(&item, list->MP->ModuleNo);
        list->btnRecycleBinClick(&item);
        QWidget *bin = DataRecycleBinForm();
        ASSERT_TRUE(bin && bin->isVisible());
        TClientDataSet *rows = GridDataSet(DataRecycleBinMasterGrid(bin));
        ASSERT_TRUE(rows && rows->Locate(QStringLiteral("CustomerCode"), QVariant(code)));
        bool publicEnabled = true;
        QString publicShown;
        onEdit = [&](TfrmBaseDataEdit &edit) {
            TModuleFieldClass *f = field(QStringLiteral("frmCustomer"), QStringLiteral("IsPublicCustomer"));
            QWidget *box = f ? FindModuleFieldControl(&edit, *f) : nullptr;
            publicEnabled = box && box->isEnabled();
            publicShown = edit.dtsDetail->FieldByName(QStringLiteral("IsPublicCustomer")).AsString();
            edit.btnSave->click();
        };
        const int shownBefore = editsShown;
        ASSERT_TRUE(CallOnClick(DataRecycleBinButton(bin, DataRecycleBinRestoreButtonName)));
        EXPECT_EQ(editsShown, shownBefore + 1);
        EXPECT_FALSE(publicEnabled) << "a figure is no input";
        EXPECT_EQ(publicShown, QLatin1String(c.shown)) << "the screen shows the figure";
        EXPECT_EQ(StoredCustomer(code), QLatin1String(c.stored));
    }
}

// A sheet with the customer list's titles "客户编号", "客户名称" and "公共客户", ticked for C001
// (stored: salesperson 5, not public) and for a new customer: the names are imported, the
// public flag stays as stored for C001 and takes the new record's default (0) for the new one.
TEST_F(DisplayValues, AnImportedSheetGivesNoValueToAFigure)
{
    TfrmBaseData *list = Show(QStringLiteral("frmCustomer"));
    ASSERT_NE(list, nullptr);
    const auto title = [&](const char *name) {
        TModuleFieldClass *f = field(QStringLiteral("frmCustomer"), QLatin1String(name));
        return f ? TranslateText(f->FieldCaption) : QString();
    };
    ASSERT_EQ(title("IsPublicCustomer"), QStringLiteral("公共客户"));
    QTemporaryDir folder;
    TWorkbook book;
    TWorksheet &sheet = book.AddSheet(QStringLiteral("Sheet1"));
    const std::vector<QStringList> cells{
        {title("CustomerCode"), title("CustomerName"), title("IsPublicCustomer")},
        {QStringLiteral("C001"), QStringLiteral("上海衣尚（导入）"), QStringLiteral("1")},
        {QStringLiteral("IMP-F"), QStringLiteral("导入的客户"), QStringLiteral("1")}};
    for (size_t r = 0; r < cells.size(); ++r)
        for (int c = 0; c < cells[r].size(); ++c)
            sheet.SetText(int(r) + 1, c + 1, cells[r][c]);
    TExcelFileRecorder dialogs;
    dialogs.answer = folder.filePath(QStringLiteral("customers.xlsx"));
    WriteXlsxFile(book, dialogs.answer);
    ASSERT_EQ(StoredCustomer(QStringLiteral("C001")), QStringLiteral("5|0"));

    boxes.clear();
    list->btnImportClick();
    EXPECT_TRUE(boxes.contains(QStringLiteral("【导入】已完成。"))) << boxes.join(u'|').toStdString();
    EXPECT_EQ(One(QStringLiteral("select CustomerName from Customer where CustomerCode='C001'")),
              QStringLiteral("上海衣尚（导入）"));
    EXPECT_EQ(StoredCustomer(QStringLiteral("C001")), QStringLiteral("5|0"));
    EXPECT_EQ(StoredCustomer(QStringLiteral("IMP-F")), QStringLiteral("|0"));
}
