// The small shared dialogs: the item chooser's layout and keys, the keypad's arithmetic and
// reference difference, the one-field input dialog with its control seam, the data-grid
// viewer (sizes, choosing a row, export), the QR viewer and the long-text dialog with the
// double-click routine of edits.
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbedit.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "shell/grids/modulegrid.h"
#include "shell/smalldialogs/editcontrolclass.h"
#include "shell/smalldialogs/edittextform.h"
#include "shell/smalldialogs/inputmodulefieldvalueform.h"
#include "shell/smalldialogs/inputnumberform.h"
#include "shell/smalldialogs/modulefieldinput.h"
#include "shell/smalldialogs/qrcodeform.h"
#include "shell/smalldialogs/selectitemform.h"
#include "shell/smalldialogs/showdatagridform.h"
#include "shell/smalldialogs/smalldialogs.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/shell/exceltesting.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Turns the UTF-8 source literals, including the Chinese captions, into QString so they compare
// equal to the texts the dialogs set.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Records the floating messages instead of showing them.
class TRecordedMessages final : public TMessageWindows {
public:
    // Holds a reference to the fixture's list, so the recorder must be removed before that list
    // dies; the fixture's destructor does this.
    explicit TRecordedMessages(QStringList &texts) : m_texts(texts) {}
    void showFloatMessage(const TFloatMessageRequest &request) override { m_texts << request.text; }
    bool showTreeViewDialog(const QString &, bool) override { return false; }
    void showPopupButtonList(const TPopupButtonListRequest &) override {}

private:
    QStringList &m_texts;
};

// TWithApp supplies the application object; the constructor routes every floating message of the
// dialogs into floats so tests can assert on them without showing windows.
struct SmallDialogs : TWithApp, ::testing::Test {
    SmallDialogs() { SetMessageWindows(std::make_unique<TRecordedMessages>(floats)); }
    ~SmallDialogs() override
    {
        // The destructor body runs before floats is destroyed, so the recorder never writes into a
        // dead list. The control maker and the shared forms are reset too, so no test sees
        // another's plugged maker or reused form state.
        SetMessageWindows(nullptr);
        SetModuleFieldControlMaker({});
        FreeSmallDialogs();
    }
    QStringList floats;
};

// Yields null when no modal window is active or when it is of another class, which the callers
// guard with ASSERT_NE.
template <class T> T *modalForm()
{
    return qobject_cast<T *>(QApplication::activeModalWidget());
}

// sendEvent delivers the key at once, before the next line runs, so key sequences inside one modal
// callback act in order.
void sendKey(QWidget *target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(type, key, modifiers);
    QCoreApplication::sendEvent(target, &event);
}

// ---- item chooser ---------------------------------------------------------------------

TEST_F(SmallDialogs, ItemChooserSizesItsButtonsByTheItemCount)
{
    // The height follows the comments' arithmetic: 160 divided by the item count, clamped to
    // 36..80. That gives 1 item → 160 → 80, 3 → 53, 10 → 16 → 36. Focus lands on the second button
    // whenever there is one.
    const struct {
        int items, h, m, focused;
    } cases[] = {
        {1, 80, 16, 0}, // 160 is clamped to 80
        {3, 53, 8, 1},
        {10, 36, 0, 1}, // 16 is clamped up to 36
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.items);
        QStringList items;
        for (int i = 0; i < c.items; ++i)
            items << QStringLiteral("%1=Item %2").arg(i + 5).arg(i);
        QRect first, last, client;
        int focused = -1, image = 0, hiddenBeyond = 0;
        // The callback runs once the chooser is shown modally; clicking the last button closes it,
        // so ShowSelectItemForm returns true with that index.
        WhenModalShown([&] {
            TfrmSelectItem *form = SelectItemForm();
            first = form->ButtonArray[0]->geometry();
            last = form->ButtonArray[c.items - 1]->geometry();
            client = form->rect();
            focused = int(form->ButtonArray.indexOf(qobject_cast<TButton *>(form->focusWidget())));
            image = form->ButtonArray[0]->imageIndex();
            for (int i = c.items; i < form->ButtonArray.size(); ++i)
                hiddenBeyond += form->ButtonArray[i]->isHidden() ? 1 : 0;
            form->ButtonArray[c.items - 1]->click();
        });
        int index = -1;
        EXPECT_TRUE(ShowSelectItemForm(QString(), items, false, index));
        EXPECT_EQ(index, c.items - 1);
        EXPECT_EQ(SelectItemButtonHeight(c.items), c.h);
        EXPECT_EQ(SelectItemMargin(c.h), c.m);
        // Each button is four heights wide and starts at margin + 16 on both axes. With 3 items
        // that is (24, 24) with size 212 × 53.
        EXPECT_EQ(first, QRect(c.m + 16, c.m + 16, 4 * c.h, c.h));
        EXPECT_EQ(focused, c.focused);
        EXPECT_EQ(image, 5);
        // The buttons of a longer earlier list stay hidden (the chooser reuses its buttons).
        EXPECT_EQ(hiddenBeyond, int(SelectItemForm()->ButtonArray.size()) - c.items);
        const int workArea = QGuiApplication::primaryScreen()->availableGeometry().height();
        // Only a list whose column bottom stays within the work area minus 96 lies in one column.
        // With 10 items that is 16 + 10 × 36 = 376 px, so only there is the client size fixed by
        // the last button.
        if (c.m + 16 + c.items * (c.h + c.m) - c.m <= workArea - 96) { // one column
            EXPECT_EQ(client.height(), c.m + last.bottom() + 1 + 16);
            EXPECT_EQ(client.width(), c.m + 16 + 4 * c.h + c.m + 16);
        }
    }
}

TEST_F(SmallDialogs, ItemChooserStartsANewColumnBelowTheWorkArea)
{
    // 40 items of 36 px cannot stand in one column on any test screen.
    QStringList items;
    for (int i = 0; i < 40; ++i)
        items << QStringLiteral("-=Item %1").arg(i);
    const int limit = QGuiApplication::primaryScreen()->availableGeometry().height() - 96;
    int firstColumn = 1;
    // Counts buttons until one passes the limit; that button still stands in the first column. For
    // a limit of 1000 the loop stops at 28, because 16 + 28 × 36 = 1024 > 1000.
    while (16 + firstColumn * 36 <= limit)
        ++firstColumn; // the button whose bottom passes the line still stands in the column
    QRect next, lastOfFirst, client;
    int image = 0;
    WhenModalShown([&] {
        TfrmSelectItem *form = SelectItemForm();
        lastOfFirst = form->ButtonArray[firstColumn - 1]->geometry();
        next = form->ButtonArray[firstColumn]->geometry();
        client = form->rect();
        image = form->ButtonArray[0]->imageIndex();
        form->reject();
    });
    int index = -1;
    // Rejecting the chooser makes it return false whatever the list holds.
    EXPECT_FALSE(ShowSelectItemForm(QString(), items, true, index));
    EXPECT_EQ(lastOfFirst.x(), 16);
    EXPECT_GT(lastOfFirst.bottom() + 1, limit);
    // The second column starts again at the top border, one button width (144) to the right;
    // height 36 gives margin 0, so no gap is added.
    EXPECT_EQ(next, QRect(16 + 4 * 36, 16, 4 * 36, 36));
    EXPECT_EQ(image, -1); // the name is no number
    // Ceiling division: the number of columns needed for 40 buttons at firstColumn per column.
    const int columns = (40 + firstColumn - 1) / firstColumn;
    EXPECT_EQ(client.width(), 16 + (columns - 1) * 4 * 36 + 4 * 36 + 16);
    EXPECT_EQ(client.height(), 16 + firstColumn * 36 + 16);
}

TEST_F(SmallDialogs, ItemChooserWalksWithTabAndChoosesWhenCtrlIsReleased)
{
    const QStringList items = {QStringLiteral("1=A"), QStringLiteral("2=B"), QStringLiteral("3=C")};
    const struct {
        const char *name;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> tabs;
        bool escape;
        bool selected;
        // index is the expected chosen position after the key presses, read only when selected is
        // true.
        int index;
    } cases[] = {
        {"second button is first in focus", {}, false, true, 1},
        {"tab moves on", {{Qt::Key_Tab, Qt::ControlModifier}}, false, true, 2},
        {"tab wraps around", {{Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_Tab, Qt::ControlModifier}}, false, true, 0},
        {"shift+tab goes back", {{Qt::Key_Backtab, Qt::ShiftModifier}}, false, true, 0},
        {"escape chooses nothing", {}, true, false, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Ctrl+Tab and Shift+Backtab move focus among the buttons with wrap-around. Releasing
        // Control chooses the focused button, while Escape closes without a choice.
        WhenModalShown([&] {
            TfrmSelectItem *form = SelectItemForm();
            for (const auto &[key, modifiers] : c.tabs)
                sendKey(form->focusWidget(), QEvent::KeyPress, key, modifiers);
            if (c.escape)
                sendKey(form->focusWidget(), QEvent::KeyPress, Qt::Key_Escape);
            else
                sendKey(form->focusWidget(), QEvent::KeyRelease, Qt::Key_Control);
            // A form still visible means no key closed it; rejecting it keeps exec from waiting
            // forever.
            if (form->isVisible())
                form->reject();
        });
        int index = -1;
        EXPECT_EQ(ShowSelectItemForm(QStringLiteral("T"), items, true, index), c.selected);
        if (c.selected) {
            EXPECT_EQ(index, c.index);
        }
    }
}

// ---- number keypad --------------------------------------------------------------------

TEST_F(SmallDialogs, KeypadKeysEditTheValueText)
{
    const struct {
        const char *text, *key, *result;
    } cases[] = {
        {"12", ".", "12."}, {"12.", ".", "12."}, {"5", "-", "-5"},  {"-5", "-", "-5"},
        {"2", "100", "2100"}, {"3", "50", "350"}, {"7", "00", "700"}, {"12.5", "X", ""},
        {"", "9", "9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ApplyNumberKey(u(c.text), u(c.key)), u(c.result)) << c.text << " + " << c.key;

    // The same through the form's buttons, whose captions are the keys.
    TfrmInputNumber *form = InputNumberForm();
    form->edtValue->setText(QStringLiteral("1"));
    // From "1", the key order traces the routine: "." gives "1.", a second "." changes nothing,
    // "2" gives "1.2", "-" gives "-1.2", and "50" gives "-1.250".
    for (const char *name : {"ButtonKey3_2", "ButtonKey3_2", "ButtonKey0_1", "ButtonKey3_0", "ButtonKey2_3"})
        form->findChild<TButton *>(u(name))->click();
    EXPECT_EQ(form->edtValue->text(), QStringLiteral("-1.250"));
}

TEST_F(SmallDialogs, KeypadLayout)
{
    TfrmInputNumber *form = InputNumberForm();
    // Captions by row and column, matching the object names ButtonKey<row>_<column>.
    const char *captions[4][4] = {
        {"1", "2", "3", "X"}, {"4", "5", "6", "00"}, {"7", "8", "9", "50"}, {"-", "0", ".", "100"}};
    const QRect firstKey = form->ButtonKeys[0][0]->geometry();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            TButton *key = form->findChild<TButton *>(QStringLiteral("ButtonKey%1_%2").arg(r).arg(c));
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->text(), u(captions[r][c]));
            // Keys are 64 px squares on a 72 px pitch starting at x = 32, with rows measured from
            // the first key's top.
            EXPECT_EQ(key->geometry(), QRect(32 + c * 72, firstKey.y() + r * 72, 64, 64));
            // The font shrinks with caption length: "1" → 64 / 2 = 32 points, "100" → 64 / 4 = 16.
            EXPECT_EQ(key->font().pointSize(), 64 / (int(key->text().size()) + 1));
            EXPECT_TRUE(key->font().bold());
        }
    }
    EXPECT_EQ(form->edtReferenceValue->y(), 16);
    EXPECT_EQ(form->edtValue->y(), 16 + form->edtReferenceValue->height() + 8);
    EXPECT_GT(firstKey.y(), form->edtDiffValue->geometry().bottom());
    // The form hugs the Cancel button with an 8 px border at the right and bottom.
    EXPECT_EQ(form->width(), form->btnCancel->geometry().right() + 1 + 8);
    EXPECT_EQ(form->height(), form->btnCancel->geometry().bottom() + 1 + 8);
    EXPECT_GT(form->btnOK->y(), form->ButtonKeys[3][0]->geometry().bottom());
}

TEST_F(SmallDialogs, KeypadShowsTheDifferenceToTheReference)
{
    QString title, reference, start, difference;
    bool referenceShown = false;
    WhenModalShown([&] {
        // ASSERT_NE inside the lambda returns only from the callback; the dialog would then stay
        // open until the guard.
        TfrmInputNumber *form = modalForm<TfrmInputNumber>();
        ASSERT_NE(form, nullptr);
        title = form->windowTitle();
        referenceShown = !form->edtReferenceValue->isHidden() && !form->edtDiffValue->isHidden();
        reference = form->edtReferenceValue->text();
        start = form->edtValue->text();
        // Setting the text refreshes the difference at once: reference 100 minus 30 gives 70.
        form->edtValue->setText(QStringLiteral("30"));
        difference = form->edtDiffValue->text();
        form->btnOK->click();
    });
    TCurrency amount = TCurrency::fromInt(1);
    // With the reference shown, the value edit starts from the reference (100), not from the
    // passed amount (1).
    EXPECT_TRUE(ShowInputNumberDialog(true, u("数量"), amount, TCurrency::fromInt(100)));
    EXPECT_EQ(amount, TCurrency::fromInt(30));
    EXPECT_EQ(title, u("输入【数量】"));
    EXPECT_TRUE(referenceShown);
    EXPECT_EQ(reference, QStringLiteral("100"));
    EXPECT_EQ(start, QStringLiteral("100"));
    EXPECT_EQ(difference, QStringLiteral("70"));
}

TEST_F(SmallDialogs, KeypadRefusesATextThatIsNoNumber)
{
    bool referenceShown = true, stayedOpen = false;
    QString start;
    WhenModalShown([&] {
        TfrmInputNumber *form = InputNumberForm();
        referenceShown = !form->edtReferenceValue->isHidden();
        start = form->edtValue->text();
        // "1.2.3" does not parse, so OK leaves the dialog open and posts the "invalid" float
        // message. Cancel then returns false and keeps the amount.
        form->edtValue->setText(QStringLiteral("1.2.3"));
        form->btnOK->click();
        stayedOpen = form->isVisible();
        form->btnCancel->click();
    });
    TCurrency amount = TCurrency::fromInt(7);
    // Without the reference, both reference edits stay hidden and the value edit starts empty.
    EXPECT_FALSE(ShowInputNumberDialog(false, u("单价"), amount, TCurrency::fromInt(100)));
    EXPECT_EQ(amount, TCurrency::fromInt(7));
    EXPECT_FALSE(referenceShown);
    EXPECT_TRUE(start.isEmpty());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(floats, QStringList{u("该数据是无效的。")});
}

// ---- one-field input dialog -------------------------------------------------------------

TModuleFieldClass makeField(const char *name, const char *controlType, const char *dataType = "nvarchar(50)")
{
    // Module and table numbers are fixed so that only the name, control kind and data type vary
    // between tests.
    TModuleFieldClass f;
    f.ModuleNo = 10001;
    f.TableNo = 1;
    f.FieldName = u(name);
    f.FieldCaption = u("字段");
    f.ControlTypeCode = u(controlType);
    f.FieldDataTypeCode = u(dataType);
    return f;
}

TEST_F(SmallDialogs, FieldValueDialogReadsTheValueByControlKind)
{
    const struct {
        const char *controlType;
        std::function<void(QWidget *)> enter;
        const char *expected;
    } cases[] = {
        {"Text", [](QWidget *w) { qobject_cast<QLineEdit *>(w)->setText(QStringLiteral("abc")); }, "abc"},
        {"IntText", [](QWidget *w) { qobject_cast<QLineEdit *>(w)->setText(QStringLiteral("42")); }, "42"},
        {"DateBox", [](QWidget *w) { qobject_cast<QLineEdit *>(w)->setText(QStringLiteral("2024-05-06")); },
         "2024-05-06"},
        {"CheckBox", [](QWidget *w) { qobject_cast<TComboBoxEh *>(w)->selectKey(QStringLiteral("1")); }, "是"},
        // A button edit is none of the kinds that are read.
        {"PopUpBox", [](QWidget *w) { qobject_cast<QLineEdit *>(w)->setText(QStringLiteral("x")); }, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.controlType);
        TModuleFieldClass field = makeField("Remark", c.controlType);
        QString name;
        WhenModalShown([&] {
            auto *form = modalForm<TfrmInputModuleFieldValue>();
            ASSERT_NE(form, nullptr);
            ASSERT_NE(form->InputControl, nullptr);
            name = form->InputControl->objectName();
            c.enter(form->InputControl);
            form->btnOK->click();
        });
        QString value = QStringLiteral("unchanged");
        EXPECT_TRUE(InputModuleFieldValue(&field, value));
        EXPECT_EQ(value, u(c.expected));
        // The input control is named "dynamic" followed by the field name, whatever its kind.
        EXPECT_EQ(name, QStringLiteral("dynamicRemark"));
    }
}

TEST_F(SmallDialogs, FieldValueDialogShowsTheFieldLargeAndCanBeCancelled)
{
    TModuleFieldClass field = makeField("Quantity", "Text");
    // Table 2 makes the label carry the "Detail" part in its object name, which the lookup below
    // depends on.
    field.TableNo = 2;
    QRect label, input;
    int labelPoints = 0, inputPoints = 0;
    bool focused = false;
    QString title;
    WhenModalShown([&] {
        auto *form = modalForm<TfrmInputModuleFieldValue>();
        ASSERT_NE(form, nullptr);
        auto *l = form->findChild<TLabel *>(QStringLiteral("Label_dynamic_Detail_Quantity"));
        ASSERT_NE(l, nullptr);
        label = l->geometry();
        labelPoints = l->font().pointSize();
        input = form->InputControl->geometry();
        inputPoints = form->InputControl->font().pointSize();
        focused = form->focusWidget() == form->InputControl;
        title = form->windowTitle();
        static_cast<QLineEdit *>(form->InputControl)->setText(QStringLiteral("5"));
        form->btnCancel->click();
    });
    QString value = QStringLiteral("kept");
    EXPECT_FALSE(InputModuleFieldValue(&field, value));
    EXPECT_EQ(value, QStringLiteral("kept"));
    EXPECT_EQ(title, u("请输入"));
    // Placed from (32, 16) after the 8-px position step; label and control twice as large.
    EXPECT_EQ(label, QRect(40, 16, 256, 48));
    EXPECT_EQ(labelPoints, 16);
    // The control sits 128 + 4 px right of the label's left edge and 16 px below its bottom: (172,
    // 80).
    EXPECT_EQ(input, QRect(40 + 128 + 4, 16 + 48 + 16, 256, 48));
    EXPECT_EQ(inputPoints, 16);
    EXPECT_TRUE(focused);
}

TEST_F(SmallDialogs, FieldValueDialogTakesAPluggedControl)
{
    TModuleFieldClass field = makeField("Enabled", "CheckBox", "bit");
    TModuleFieldControlRequest seen;
    // The plugged maker replaces the built-in control. It names its widget as the built-in one
    // would be named, and that name is how the form picks it up as InputControl.
    SetModuleFieldControlMaker([&](const TModuleFieldControlRequest &r) -> QWidget * {
        seen = r;
        auto *box = new QCheckBox(r.panel);
        box->setObjectName(ModuleFieldInputControlName(*r.field));
        box->setGeometry(r.x, r.y, r.width, 24);
        return box;
    });
    WhenModalShown([&] {
        auto *form = modalForm<TfrmInputModuleFieldValue>();
        ASSERT_NE(form, nullptr);
        qobject_cast<QCheckBox *>(form->InputControl)->setChecked(true);
        form->btnOK->click();
    });
    QString value;
    EXPECT_TRUE(InputModuleFieldValue(&field, value));
    // A checked QCheckBox is read back as "True".
    EXPECT_EQ(value, QStringLiteral("True"));
    EXPECT_EQ(seen.field, &field);
    // The request carries the position before the 8 px step, (32, 16), and the same 256 px width
    // the built-in control uses.
    EXPECT_EQ(std::tie(seen.x, seen.y, seen.width, seen.keyCaptions, seen.flow),
              std::make_tuple(32, 16, 256, true, true));
}

// ---- data-grid viewer -----------------------------------------------------------------

struct GridFields {
    // Two visible columns of 100 and 150 px whose captions the viewer must show as titles.
    GridFields()
    {
        code = makeField("Code", "Text");
        code.FieldCaption = u("编号");
        code.ColumnWidth = 100;
        code.VisibleFlag = true;
        name = makeField("Name", "Text");
        name.FieldCaption = u("名称");
        name.ColumnWidth = 150;
        name.VisibleFlag = true;
    }
    // The pointers point into this object, so it must outlive every call that uses the list.
    std::vector<TModuleFieldClass *> list() { return {&code, &name}; }
    TModuleFieldClass code, name;
};

void fillRows(TClientDataSet &ds, int rows)
{
    defineFields(ds, {{"Code", TFieldType::String}, {"Name", TFieldType::String}});
    for (int i = 0; i < rows; ++i)
        appendRows(ds, {{QStringLiteral("C%1").arg(i), QStringLiteral("N%1").arg(i)}});
    // Leaves the caller's data set on its first row, so a changed current row after the dialog
    // shows the choice.
    ds.First();
}

TEST_F(SmallDialogs, DataGridViewerChoosesARowByDoubleClick)
{
    GridFields fields;
    TClientDataSet ds;
    fillRows(ds, 3);
    QStringList titles;
    QSize size;
    int expectedWidth = 0, rowHeight = 0;
    WhenModalShown([&] {
        TfrmShowDataGrid *form = ShowDataGridForm();
        titles = form->DataGrid->columnTitles();
        size = form->size();
        // The expected width is the columns' right edge plus 32 px of frame.
        expectedWidth = GetGridColumnsRight(form->DataGrid) + 32;
        rowHeight = form->DataGrid->rowHeight();
        const QModelIndex row = form->DataGrid->model()->index(2, 0);
        form->DataGrid->setCurrentIndex(row);
        // Emitting the signal directly stands in for a user's double-click on the current row,
        // which accepts the dialog.
        emit form->DataGrid->doubleClicked(row);
    });
    EXPECT_TRUE(ShowDataGridModal(fields.list(), ds, u("选择")));
    EXPECT_EQ(titles, (QStringList{u("编号"), u("名称")}));
    // The height fits the three rows plus 40 + 80 px of header and buttons.
    EXPECT_EQ(size, QSize(expectedWidth, 3 * rowHeight + 40 + 80));
    EXPECT_GE(expectedWidth, 100 + 150 + 32); // both columns shown
    // The chosen row is carried back to the caller's data set as its current record.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("C2"));
    // Afterwards the viewer holds no reference to the caller's data set.
    EXPECT_EQ(ShowDataGridForm()->DataSource->dataSet(), ShowDataGridForm()->DatasetBase);

    // Rejecting returns false.
    WhenModalShown([] { ShowDataGridForm()->reject(); });
    EXPECT_FALSE(ShowDataGridModal(fields.list(), ds, u("选择")));
}

TEST_F(SmallDialogs, DataGridViewerShowsACopyAndStartsALongListAtTheTop)
{
    GridFields fields;
    TClientDataSet ds;
    fillRows(ds, 1000);
    // ShowDataGrid shows the viewer without blocking, so the form is inspected right after the
    // call.
    ShowDataGrid(fields.list(), ds, u("审核记录"));
    TfrmShowDataGrid *form = ShowDataGridForm();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_FALSE(form->IsOk);
    EXPECT_EQ(form->windowTitle(), u("审核记录"));
    // The grid shows the viewer's own copy (DatasetBase), holding all 1000 rows, rather than the
    // caller's set.
    EXPECT_EQ(form->DataSource->dataSet(), form->DatasetBase);
    EXPECT_EQ(form->DatasetBase->RecordCount(), 1000);
    // A long list takes the main form's height minus 40 and starts at the top of the work area.
    EXPECT_EQ(form->height(), MainFormHeightForDialogs() - 40);
    EXPECT_EQ(form->y(), QGuiApplication::primaryScreen()->availableGeometry().top());

    // The export writes the shown columns and rows under the form's caption.
    QTemporaryDir dir;
    // The recorder answers the save dialog with the given path and records the proposed names and
    // the files written.
    TExcelFileRecorder files;
    files.answer = dir.filePath(QStringLiteral("out"));
    form->btnExport->click();
    EXPECT_EQ(files.proposals, QStringList{u("审核记录")});
    ASSERT_EQ(files.opened.size(), 1);
    const TWorkbook book = ReadXlsxFile(files.opened[0]);
    EXPECT_EQ(book.Sheet(0).Text(1, 2), u("名称"));
    // Row 1 holds the captions, so data row 1000 lands on sheet row 1001 with code C999.
    EXPECT_EQ(book.Sheet(0).Text(1001, 1), QStringLiteral("C999"));
    // The non-modal form stays shown after the test unless hidden here.
    form->hide();
}

// ---- QR-code viewer -------------------------------------------------------------------

TEST_F(SmallDialogs, QrCodeModulesFillThePictureHeight)
{
    // 17 bytes need a version-2 symbol: 25 modules, 33 rows with the quiet zone.
    const QString text = QStringLiteral("HELLO-WORLD-12345");
    // The module size is the height divided by 33, with a floor of 1: 512 → 15, 33 → 1, 20 → 1 and
    // 99 → 3. The side is then 33 times the module.
    const struct {
        int height, module;
    } cases[] = {{512, 15}, {33, 1}, {20, 1}, {99, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.height);
        const QImage bitmap = QrCodeBitmap(text, c.height);
        EXPECT_EQ(bitmap.size(), QSize(33 * c.module, 33 * c.module));
        EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 255, 255));                               // quiet zone
        EXPECT_EQ(bitmap.pixel(4 * c.module, 4 * c.module), qRgb(0, 0, 0));               // finder corner
        EXPECT_EQ(bitmap.pixel(5 * c.module, 5 * c.module), qRgb(255, 255, 255));         // finder ring
        // The last pixel of module 6 lies inside the finder's dark centre, so it is black at every
        // module size.
        EXPECT_EQ(bitmap.pixel(7 * c.module - 1, 7 * c.module - 1), qRgb(0, 0, 0));
    }
}

TEST_F(SmallDialogs, QrCodeViewerShowsPictureAndText)
{
    const QString text = QStringLiteral("HELLO-WORLD-12345");
    QSize client, picture;
    QRect image;
    int panelWidth = 0;
    QString memo, title, saveCaption;
    WhenModalShown([&] {
        TfrmQrCode *form = QrCodeForm();
        client = form->size();
        image = form->ImageQrCode->geometry();
        panelWidth = form->pnlRight->width();
        picture = form->ImageQrCode->picture().size();
        memo = form->MemoQrCode->toPlainText();
        title = form->windowTitle();
        saveCaption = form->btnSave->text();
        form->btnClose->click();
    });
    EXPECT_TRUE(ShowQrCode(u("数据模型"), text));
    // The client width is the 512 px picture plus the 240 px text panel.
    EXPECT_EQ(client, QSize(752, 512));
    EXPECT_EQ(panelWidth, 240);
    EXPECT_EQ(image, QRect(0, 0, 512, 512));
    // The picture is rendered at 33 × 15 = 495 px, the largest whole-module size within the 512 px
    // image height.
    EXPECT_EQ(picture, QSize(33 * 15, 33 * 15));
    EXPECT_EQ(memo, text);
    EXPECT_EQ(title, u("数据模型"));
    EXPECT_EQ(saveCaption, u("保存 (F5)"));
}

// ---- text dialog and the double-click routine -----------------------------------------

TEST_F(SmallDialogs, TextDialogEditsOrOnlyShows)
{
    TfrmEditText *form = EditTextForm();
    EXPECT_EQ(form->windowTitle(), u("详细内容"));
    // The OK button (96 px wide) is centred in the form.
    EXPECT_EQ(form->btnOK->x(), (form->width() - 96) / 2);
    EXPECT_EQ(form->pnlBottom->height(), form->btnOK->height() + 8);
    EXPECT_EQ(form->TextContentMemo->font().pointSize(), 12);

    const struct {
        bool readOnly;
        bool okShown;
        bool confirmed;
        const char *result;
    } cases[] = {{false, true, true, "new text"}, {true, false, false, "old text"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.readOnly);
        // The text and the read-only flag are set before exec; the form applies them when it is
        // shown.
        form->TextContent = QStringLiteral("old text");
        form->TextContentReadOnly = c.readOnly;
        bool okShown = false, memoReadOnly = false;
        QString shown;
        WhenModalShown([&] {
            okShown = !form->btnOK->isHidden();
            memoReadOnly = form->TextContentMemo->isReadOnly();
            shown = form->TextContentMemo->toPlainText();
            form->TextContentMemo->setPlainText(QStringLiteral("new text"));
            // btnOKClick is called directly because a hidden button cannot be clicked. While
            // read-only it must neither accept nor copy the memo back.
            form->btnOKClick(); // refused while OK is hidden
            if (form->isVisible())
                form->btnCancel->click();
        });
        form->exec();
        EXPECT_EQ(shown, QStringLiteral("old text"));
        EXPECT_EQ(okShown, c.okShown);
        EXPECT_EQ(memoReadOnly, c.readOnly);
        EXPECT_EQ(form->IsOK, c.confirmed);
        EXPECT_EQ(form->TextContent, u(c.result));
    }
}

TEST_F(SmallDialogs, DoubleClickOnAnEditEditsItsTextInTheTextDialog)
{
    const struct {
        const char *name;
        bool readOnly, enabled;
        bool expectReadOnly;
        const char *result;
    } cases[] = {
        {"editable", false, true, false, "long text"},
        {"read-only", true, true, true, "short"},
        {"disabled", false, false, true, "short"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit edit;
        edit.setText(QStringLiteral("short"));
        edit.setReadOnly(c.readOnly);
        edit.setEnabled(c.enabled);
        bool dialogReadOnly = false;
        QString shown;
        WhenModalShown([&] {
            TfrmEditText *form = EditTextForm();
            // The dialog is read-only when the edit is read-only or disabled.
            dialogReadOnly = form->TextContentReadOnly;
            shown = form->TextContentMemo->toPlainText();
            form->TextContentMemo->setPlainText(QStringLiteral("long text"));
            if (!form->btnOK->isHidden())
                form->btnOK->click();
            else
                form->reject();
        });
        // The routine shows the edit's text in the shared text dialog and writes it back only when
        // OK accepts it.
        TEditControlClass::EditControlDblClick(&edit);
        EXPECT_EQ(shown, QStringLiteral("short"));
        EXPECT_EQ(dialogReadOnly, c.expectReadOnly);
        EXPECT_EQ(edit.text(), u(c.result));
    }

    // A data-aware edit writes into its field and posts.
    TClientDataSet ds;
    defineFields(ds, {{"Note", TFieldType::WideString, 200}});
    appendRows(ds, {{QStringLiteral("before")}});
    // A data-aware edit writes through its data source rather than its own text.
    TDataSource source(&ds);
    TDBEdit dbEdit;
    dbEdit.setDataSource(&source);
    dbEdit.setDataField(QStringLiteral("Note"));
    WhenModalShown([] {
        EditTextForm()->TextContentMemo->setPlainText(QStringLiteral("after"));
        EditTextForm()->btnOK->click();
    });
    TEditControlClass::EditControlDblClick(&dbEdit);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Note")).AsString(), QStringLiteral("after"));
    // Browse state shows the routine posted the change rather than leaving the record in edit.
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
}

} // namespace
