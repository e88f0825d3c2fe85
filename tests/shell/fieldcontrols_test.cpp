// The field controls of module panels: the naming rule, the control class per control type
// in edit and search mode, the geometry of rows, columns and ranges, key captions and
// hints, the search button, the group-by row, the operator pop-up, colour fields and the
// seam through which the single-value dialog gets these controls.
#include "foundation/widgets/controlfactory.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/dbcheckbox.h"
#include "platform/widgets/dbcomboboxeh.h"
#include "platform/widgets/dbdatetimeediteh.h"
#include "platform/widgets/dbedit.h"
#include "platform/widgets/dbimage.h"
#include "platform/widgets/dbradiogroup.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/radiogroup.h"
#include "shell/fieldcontrols/fieldcontrolevents.h"
#include "shell/fieldcontrols/fieldcontrolnames.h"
#include "shell/fieldcontrols/fieldcontrolseams.h"
#include "shell/fieldcontrols/modulefieldcontrols.h"
#include "shell/search/searchcondition.h"
#include "shell/smalldialogs/modulefieldinput.h"
#include "tests/metadata/metadatafixture.h"
#include "tests/shell/shelltesting.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

using namespace MetadataFixture;

constexpr int SaleOrder = 20101;

// Looks up the component owned by `form` under `name` and casts it to `T`; the result is null both
// when no such component exists and when it has another class, so one call both finds and
// type-checks.
template <class T> T *component(QWidget &form, const QString &name)
{
    return qobject_cast<T *>(FindOwnedComponent(&form, name));
}

// Each test gets a fresh context, a form, and a 600 x 400 panel owned by the form. It also gets a
// dataset holding one posted record with OrderNo and Colour. `x`, `y` and `counter` form the
// layout cursor that `make` passes by reference, so every call moves it.
struct FieldControls : TWithApp, ::testing::Test {
    FieldControls()
    {
        // The module, the operator list and the dataset are all built here, before any test adds
        // its own fields through `field`.
        TModuleMetadata &md = ctx.context.Metadata;
        // Registers the one module that every field added by `field` belongs to, so the panel
        // builders that take a module number find it.
        addModule(md, SaleOrder, QStringLiteral("frmSaleOrder"), QStringLiteral("Order"));
        // `Count() + 1` is read before each `Add`, so the operators get the codes "1" to "5" in
        // the order listed; for example, "**ABC**" gets "3". The pop-up tests expect the first
        // four of them, with tags 1 to 4.
        for (const char *op : {"=", "ABC****", "**ABC**", "<>", "Between"})
            md.CodeLists.OperatorTypeList.Add(QString::number(md.CodeLists.OperatorTypeList.Count() + 1),
                                              QLatin1String(op));
        // 600 px holds two 268-px flow cells per row, which the flow test's wrap at the third
        // label depends on.
        panel = new QWidget(&form);
        panel->setGeometry(0, 0, 600, 400);
        // The dataset's fields match the metadata fields that are later bound in edit mode. Append
        // and Post leave one record in Browse state for the data-aware controls to show.
        ds.FieldDefs().Add(QStringLiteral("OrderNo"), TFieldType::WideString, 20);
        ds.FieldDefs().Add(QStringLiteral("Colour"), TFieldType::Integer);
        ds.CreateDataSet();
        ds.Append();
        ds.Post();
    }
    // Seams and the maker may hold lambdas that capture this fixture; resetting them here keeps
    // later tests from calling into a destroyed fixture.
    ~FieldControls() override
    {
        ModuleFieldControlSeams() = TModuleFieldControlSeams();
        SetModuleFieldControlMaker({});
    }

    // Adds one field to `SaleOrder` in `table`, with caption name + "Caption", nvarchar(50) data,
    // and both edit and search flags set. `more` runs last, so it can override any of these, for
    // example the data type or the read-only flag.
    TModuleFieldClass *field(const QString &name, const QString &type, const QString &op = QStringLiteral("="),
                             const std::function<void(TModuleFieldClass &)> &more = {}, int table = 1)
    {
        return addFields(ctx.context.Metadata, SaleOrder, table, {name}, [&](TModuleFieldClass &f) {
            f.FieldCaption = name + QStringLiteral("Caption");
            f.ControlTypeCode = type;
            f.OperatorTypeCode = op;
            f.FieldDataTypeCode = QStringLiteral("nvarchar(50)");
            f.EditFlag = f.SearchFlag = true;
            if (more)
                more(f);
        });
    }

    // A null `source` gives the search-mode control and a non-null one gives the edit-mode
    // control. The returned widget is the last one made, which for a range is the "to" edit.
    QWidget *make(TModuleFieldClass *f, TDataSource *source, int width = 128, bool keys = true, bool flow = true)
    {
        return CreateModuleFieldControl(ctx.context, &form, panel, source, QString(), counter, keys, flow, width, y, x,
                                        TKeyEvent(), f);
    }

    TShellTestContext ctx;
    QWidget form;
    QWidget *panel;
    TClientDataSet ds;
    TDataSource source{&ds};
    // `y` starts at 2 because the first row's captions are expected at top 2.
    int x = 0, y = 2, counter = 0;
};

TEST_F(FieldControls, NamesFollowTheOneRule)
{
    // Only `TableNo` and `FieldName` are set: table 2 adds the "_Detail_" part, table 1 adds
    // nothing, and an aliased name keeps its dot.
    TModuleFieldClass detail, master, alias;
    detail.TableNo = 2;
    detail.FieldName = QStringLiteral("Quantity");
    master.TableNo = 1;
    master.FieldName = QStringLiteral("OrderDate");
    alias.TableNo = 1;
    alias.FieldName = QStringLiteral("a.OrderNo");
    const struct {
        const TModuleFieldClass *field;
        const char *prefix, *control, *second, *caption, *secondCaption;
    } cases[] = {
        {&detail, "", "dynamic_Detail_Quantity", "dynamic_Detail_Quantity_2", "Label_dynamic_Detail_Quantity",
         "Label_dynamic_Detail_Quantity_2"},
        {&master, "", "dynamicOrderDate", "dynamicOrderDate_2", "Label_dynamicOrderDate", "Label_dynamicOrderDate_2"},
        {&master, "EmployeeSchedule_", "dynamicEmployeeSchedule_OrderDate", "dynamicEmployeeSchedule_OrderDate_2",
         "Label_dynamicEmployeeSchedule_OrderDate", "Label_dynamicEmployeeSchedule_OrderDate_2"},
        {&alias, "", "dynamica.OrderNo", "dynamica.OrderNo_2", "Label_dynamica.OrderNo", "Label_dynamica.OrderNo_2"},
    };
    // Every case checks all four names: "Label_" goes before the control name, "_2" after it, and
    // a prefix comes straight after "dynamic".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        const QString prefix = QLatin1String(c.prefix);
        EXPECT_EQ(GetModuleFieldControlName(*c.field, prefix), QLatin1String(c.control));
        EXPECT_EQ(GetModuleFieldSecondControlName(*c.field, prefix), QLatin1String(c.second));
        EXPECT_EQ(GetModuleFieldCaptionName(*c.field, prefix), QLatin1String(c.caption));
        EXPECT_EQ(GetModuleFieldSecondCaptionName(*c.field, prefix), QLatin1String(c.secondCaption));
    }
}

TEST_F(FieldControls, ControlClassFollowsTheControlTypeAndTheMode)
{
    using TCheck = std::function<bool(QWidget *)>;
    // The pointer argument only carries its type: `is((TDBEdit *)nullptr)` gives a check that
    // passes for any `TDBEdit`.
    auto is = [](auto *sample) {
        using T = std::remove_pointer_t<decltype(sample)>;
        return TCheck([](QWidget *w) { return qobject_cast<T *>(w) != nullptr; });
    };
    // The exclusions make the search check fail when a data-aware or button edit comes back
    // instead of a plain line edit.
    auto plainEdit = TCheck([](QWidget *w) { return w && !qobject_cast<TDBEdit *>(w) && qobject_cast<QLineEdit *>(w) &&
                                                    !qobject_cast<TButtonEdit *>(w); });
    // `TDateTimeEditEh` is excluded so that a date edit cannot pass as the search control of a
    // pop-up or colour field.
    auto plainButtonEdit = TCheck([](QWidget *w) { return qobject_cast<TButtonEdit *>(w) &&
                                                          !qobject_cast<TDBButtonEdit *>(w) &&
                                                          !qobject_cast<TDateTimeEditEh *>(w); });
    auto plainCombo = TCheck([](QWidget *w) { return qobject_cast<TComboBoxEh *>(w) && !qobject_cast<TDBComboBoxEh *>(w); });
    auto plainRadio = TCheck([](QWidget *w) { return qobject_cast<TRadioGroup *>(w) && !qobject_cast<TDBRadioGroup *>(w); });
    auto plainDate = TCheck([](QWidget *w) { return qobject_cast<TDateTimeEditEh *>(w) && !qobject_cast<TDBDateTimeEditEh *>(w); });
    // The data type decides the date case: a datetime field is edited in a `TDBDateTimeEditEh`, a
    // date field in a `TDBButtonEdit`. A check box is searched through a plain combo box, and an
    // image uses `TDBImage` in both modes.
    const struct {
        const char *type, *dataType;
        TCheck edit, search;
    } cases[] = {
        {"Text", "nvarchar(50)", is((TDBEdit *)nullptr), plainEdit},
        {"IntText", "int", is((TDBEdit *)nullptr), plainEdit},
        {"PasswordText", "nvarchar(50)", is((TDBEdit *)nullptr), plainEdit},
        {"DateBox", "datetime", is((TDBDateTimeEditEh *)nullptr), plainDate},
        {"DateBox", "date", is((TDBButtonEdit *)nullptr), plainDate},
        {"ComboBox", "nvarchar(50)", is((TDBComboBoxEh *)nullptr), plainCombo},
        {"PopUpBox", "int", is((TDBButtonEdit *)nullptr), plainButtonEdit},
        {"ColorBox", "int", is((TDBButtonEdit *)nullptr), plainButtonEdit},
        {"CheckBox", "bit", is((TDBCheckBox *)nullptr), plainCombo},
        {"RadioButton", "int", is((TDBRadioGroup *)nullptr), plainRadio},
        {"Image", "image", is((TDBImage *)nullptr), is((TDBImage *)nullptr)},
    };
    // Every case adds another field to the same module, so the counter gives each one its own
    // name: F0, F1, and so on.
    int n = 0;
    for (const auto &c : cases) {
        for (const bool edit : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.type), QLatin1String(c.dataType),
                                                         edit ? QStringLiteral("edit") : QStringLiteral("search"))
                             .toStdString());
            TModuleFieldClass *f = field(QStringLiteral("F%1").arg(n++), QLatin1String(c.type), QStringLiteral("="),
                                         [&](TModuleFieldClass &m) { m.FieldDataTypeCode = QLatin1String(c.dataType); });
            // Resetting the cursor puts each control in the first cell, so one set of expected
            // rectangles serves every case.
            x = 0;
            y = 2;
            QWidget *input = make(f, edit ? &source : nullptr);
            ASSERT_NE(input, nullptr);
            EXPECT_TRUE((edit ? c.edit : c.search)(input)) << input->metaObject()->className();
            EXPECT_EQ(input->objectName(), GetModuleFieldControlName(*f, QString()));
            EXPECT_EQ(HelpContextObject<TModuleFieldClass>(input), f);
            auto *label = component<TLabel>(form, GetModuleFieldCaptionName(*f, QString()));
            ASSERT_NE(label, nullptr);
            // Caption cell: 8 px margin from x 0, the default width of 128 px, and a 24-px row
            // height.
            EXPECT_EQ(label->geometry(), QRect(8, 2, 128, 24));
            EXPECT_EQ(label->text(), f->FieldCaption);
            EXPECT_EQ(HelpContextObject<TModuleFieldClass>(label), f);
            // The caption editor reads the field from the label's tag, in edit mode only.
            EXPECT_EQ(TagObject<TModuleFieldClass>(label), edit ? f : nullptr);
            // The input starts at 140 = 8 + 128 + 4. An image takes a 32 x 32 square, and an
            // edit-mode check box sits 4 px lower than the row.
            const QRect expected = c.type == QLatin1String("Image") ? QRect(140, 2, 32, 32)
                                   : c.type == QLatin1String("CheckBox") && edit ? QRect(140, 6, 128, 24)
                                                                                 : QRect(140, 2, 128, 24);
            if (!qobject_cast<TRadioGroup *>(input)) { // radio groups take room above and below their row
                EXPECT_EQ(input->geometry(), expected);
            }
            // 268 = 8 + 128 + 4 + 128, the end of one caption-and-input cell; the cursor moves
            // this far whatever class was made.
            EXPECT_EQ(x, 268);
        }
    }
    // A type without a control gets its label only; an empty type gets nothing.
    x = 0;
    y = 2;
    // "Unknown" is not a control type, so only the caption is made, and the cursor still moves a
    // full cell.
    TModuleFieldClass *memo = field(QStringLiteral("Memo"), QStringLiteral("Unknown"));
    EXPECT_EQ(make(memo, nullptr), nullptr);
    EXPECT_NE(component<TLabel>(form, QStringLiteral("Label_dynamicMemo")), nullptr);
    EXPECT_EQ(x, 268);
    // `x` is still 268 from the memo field, so 268 here means the empty type took no cell at all.
    TModuleFieldClass *none = field(QStringLiteral("None"), QString());
    EXPECT_EQ(make(none, nullptr), nullptr);
    EXPECT_EQ(component<TLabel>(form, QStringLiteral("Label_dynamicNone")), nullptr);
    EXPECT_EQ(x, 268);
}

// A field of the button kind is a command: in edit mode one push button in the place of
// caption and input, under the field's caption, that runs the command its screen gives for
// the field; without such a command, or on a read-only field, it cannot be pressed. In
// search mode it is a type without control (its label only).
TEST_F(FieldControls, AButtonFieldRunsTheCommandItsScreenGivesForIt)
{
    // `ran` collects the senders the command was run for, and `asked` collects each call of the
    // seam.
    QList<QObject *> ran;
    QStringList asked;
    const TNotifyEvent command = [&ran](QObject *sender) { ran << sender; };
    // Sends a real press and release at the button's centre rather than calling `click()`, so the
    // outcome goes through the button's own mouse handling.
    const auto click = [](QWidget *w) {
        const QPoint centre = w->rect().center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, centre, w->mapToGlobal(centre), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &event);
        }
    };
    // Only the first case runs the command: it needs the seam, a command from it, and a field that
    // is not read-only.
    const struct {
        const char *what;
        bool seam, hasCommand, readOnly;
        bool runs;
    } cases[] = {
        {"the screen has the command", true, true, false, true},
        {"the screen has no such command", true, false, false, false},
        {"no screen gives commands", false, false, false, false},
        {"a read-only field", true, true, true, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ran.clear();
        asked.clear();
        // Cleared first in each case so that the previous case's lambda cannot answer for this
        // one.
        ModuleFieldControlSeams().FieldCommand = nullptr;
        if (c.seam)
            ModuleFieldControlSeams().FieldCommand = [&, hasCommand = c.hasCommand](QWidget *owner,
                                                                                     const TModuleFieldClass &f) {
                // Records "form " when the owner passed in is the fixture's form, so the check on
                // `asked` also shows which owner the seam got.
                asked << QString(owner == &form ? QStringLiteral("form ") : QStringLiteral("other ")) + f.FieldName;
                return hasCommand ? command : TNotifyEvent();
            };
        // A fresh name in each case, because each case adds another field to the same module.
        const QString name = QStringLiteral("btnRun%1").arg(n++);
        TModuleFieldClass *f = field(name, QStringLiteral("Button"), QString(), [&](TModuleFieldClass &m) {
            m.ReadOnlyFlag = c.readOnly;
            m.Hint = QStringLiteral("Runs it");
        });
        x = 0;
        y = 2;
        QWidget *made = make(f, &source);
        auto *button = qobject_cast<TButton *>(made);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->objectName(), QStringLiteral("dynamic") + name);
        EXPECT_EQ(component<TButton>(form, QStringLiteral("dynamic") + name), button);
        EXPECT_EQ(button->text(), name + QStringLiteral("Caption"));
        EXPECT_EQ(button->toolTip(), QStringLiteral("Runs it"));
        EXPECT_EQ(HelpContextObject<TModuleFieldClass>(button), f);
        // Caption and input: 128 + 4 + 128 px from the first cell's start.
        EXPECT_EQ(button->geometry(), QRect(8, 2, 260, 24));
        // The button advances the cursor exactly as a caption and input would.
        EXPECT_EQ(x, 268);
        EXPECT_EQ(component<TLabel>(form, GetModuleFieldCaptionName(*f, QString())), nullptr);
        // The seam is asked once per button, with the form as owner, and only when it is set.
        EXPECT_EQ(asked, c.seam ? QStringList{QStringLiteral("form ") + name} : QStringList());
        EXPECT_EQ(button->isEnabled(), c.runs);
        click(button);
        EXPECT_EQ(ran, c.runs ? QList<QObject *>{button} : QList<QObject *>());
    }

    // This seam would give a command, yet a search-mode button field still gets no button.
    ModuleFieldControlSeams().FieldCommand = [&](QWidget *, const TModuleFieldClass &) { return command; };
    x = 0;
    y = 2;
    TModuleFieldClass *searched = field(QStringLiteral("btnSearched"), QStringLiteral("Button"));
    EXPECT_EQ(make(searched, nullptr), nullptr);
    EXPECT_EQ(component<TButton>(form, QStringLiteral("dynamicbtnSearched")), nullptr);
    EXPECT_NE(component<TLabel>(form, QStringLiteral("Label_dynamicbtnSearched")), nullptr);
    EXPECT_EQ(x, 268);
}

TEST_F(FieldControls, RangesLayOutFromTildeAndTo)
{
    // The "Between" operator in search mode makes three components, named "from", "~" and "to".
    TModuleFieldClass *amount = field(QStringLiteral("Amount"), QStringLiteral("Text"), QStringLiteral("Between"));
    QWidget *last = make(amount, nullptr);
    auto *from = component<QLineEdit>(form, QStringLiteral("dynamicAmount"));
    auto *tilde = component<TLabel>(form, QStringLiteral("Label_dynamicAmount_2"));
    auto *to = component<QLineEdit>(form, QStringLiteral("dynamicAmount_2"));
    ASSERT_TRUE(from && tilde && to);
    EXPECT_EQ(last, to);
    // 52 + 24 + 52 = 128, so the range fills exactly the one input cell from 140 to 268.
    EXPECT_EQ(from->geometry(), QRect(140, 2, 52, 24));
    EXPECT_EQ(tilde->geometry(), QRect(192, 2, 24, 24));
    EXPECT_EQ(to->geometry(), QRect(216, 2, 52, 24));
    EXPECT_EQ(from->placeholderText(), QStringLiteral(">="));
    EXPECT_EQ(to->placeholderText(), QStringLiteral("<="));
    EXPECT_EQ(tilde->text(), QStringLiteral("~"));
    EXPECT_EQ(x, 268);

    // A date range spans about two cells; its "to" edit has the calendar and the quick range.
    x = 0;
    // y 40 puts the date range on a new row, clear of the text range.
    y = 40;
    TModuleFieldClass *date = field(QStringLiteral("OrderDate"), QStringLiteral("DateBox"), QStringLiteral("Between"),
                                    [](TModuleFieldClass &f) { f.FieldDataTypeCode = QStringLiteral("date"); });
    // The date range ends at x 536, past the 600-px panel, so the panel is widened before the
    // range is made.
    panel->resize(1000, 400);
    last = make(date, nullptr);
    auto *dfrom = component<TDateTimeEditEh>(form, QStringLiteral("dynamicOrderDate"));
    auto *dtilde = component<TLabel>(form, QStringLiteral("Label_dynamicOrderDate_2"));
    auto *dto = component<TDateTimeEditEh>(form, QStringLiteral("dynamicOrderDate_2"));
    ASSERT_TRUE(dfrom && dtilde && dto);
    EXPECT_EQ(last, dto);
    // The "from" edit keeps a full 128 px. The "~" runs from 276 to 396, and "to" runs from 400 to
    // 536 = 2 × 268, which is why the cursor ends at 536.
    EXPECT_EQ(dfrom->geometry(), QRect(140, 40, 128, 24));
    EXPECT_EQ(dtilde->geometry(), QRect(276, 40, 120, 24));
    EXPECT_EQ(dto->geometry(), QRect(400, 40, 136, 24));
    EXPECT_EQ(dto->placeholderText(), QStringLiteral("<="));
    // The "to" edit carries a second button next to the calendar button that "from" also has.
    EXPECT_EQ(dto->buttons().size(), 2);
    EXPECT_EQ(dfrom->buttons().size(), 1);
    EXPECT_EQ(x, 536);
    // from, "~", to in creation order: the range fillers find "from" two places before "to".
    const QList<QObject *> owned = OwnedComponents(&form);
    EXPECT_EQ(owned.indexOf(dto) - owned.indexOf(dfrom), 2);
    EXPECT_EQ(owned.indexOf(dtilde) - owned.indexOf(dfrom), 1);
}

TEST_F(FieldControls, FlowRowsAndColumnsFollowTheCellGrid)
{
    // Flow: 268-px cells left to right, a new row 28 px lower when the next cell passes the edge.
    const struct {
        int left, top;
    } flowLabels[] = {{8, 2}, {276, 2}, {8, 30}, {276, 30}};
    for (int i = 0; i < 4; ++i)
        field(QStringLiteral("Flow%1").arg(i), QStringLiteral("Text"));
    // With no data source these are search-mode controls, laid out in flow for every field of the
    // module.
    QWidget *last = CreateModuleFieldControlsEx(ctx.context, &form, panel, SaleOrder, QString(), QString(), false, true,
                                                1, TKeyEvent(), nullptr);
    ASSERT_NE(last, nullptr);
    // Labels at x 8 and 276 (8 + 268), and the third wraps to y 30 (2 + 28), because a third cell
    // would end at 804, past 600.
    for (int i = 0; i < 4; ++i) {
        auto *label = component<TLabel>(form, QStringLiteral("Label_dynamicFlow%1").arg(i));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pos(), QPoint(flowLabels[i].left, flowLabels[i].top)) << i;
    }
    // Panel height = last row's top (30) + control height (24) + 4 px margin.
    EXPECT_EQ(panel->height(), 30 + 24 + 4);

    // Columns of W + 140: a field that would pass the bottom starts the next column at y 4.
    QWidget columnForm;
    auto *columnPanel = new QWidget(&columnForm);
    columnPanel->setGeometry(0, 0, 800, 60);
    // In this call `keys` is the key counter; the two `false` arguments turn off key captions and
    // flow, which selects column layout.
    int cx = 0, cy = 2, keys = 0;
    const struct {
        int left, top;
    } columnLabels[] = {{8, 6}, {8, 34}, {404, 4}};
    for (int i = 0; i < 3; ++i) {
        TModuleFieldClass *f = field(QStringLiteral("Col%1").arg(i), QStringLiteral("Text"));
        CreateModuleFieldControl(ctx.context, &columnForm, columnPanel, &source, QString(), keys, false, false, 256,
                                 cy, cx, TKeyEvent(), f);
        auto *label = component<TLabel>(columnForm, QStringLiteral("Label_dynamicCol%1").arg(i));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pos(), QPoint(columnLabels[i].left, columnLabels[i].top)) << i;
    }

    QWidget fitted;
    fitted.resize(800, 100);
    auto *inputPanel = new QWidget(&fitted);
    inputPanel->setGeometry(0, 0, 800, 10);
    AdjustInputPanelHeight(&fitted, inputPanel, 5, 256); // two columns of 396 px: three rows
    EXPECT_EQ(inputPanel->height(), 3 * 28 + 4);
    inputPanel->resize(300, 10); // narrower than a column: still one column
    AdjustInputPanelHeight(&fitted, inputPanel, 2, 256);
    // Two fields in one column give two 28-px rows plus the 4-px margin: 60.
    EXPECT_EQ(inputPanel->height(), 2 * 28 + 4);
}

TEST_F(FieldControls, EditAndSearchModesDifferInKeysHintsBindingAndColours)
{
    // Aliased and required: in edit mode its caption turns red, and its help keyword drops the
    // alias.
    field(QStringLiteral("a.OrderNo"), QStringLiteral("Text"), QStringLiteral("**ABC**"),
                                  [](TModuleFieldClass &f) { f.RequiredFlag = true; });
    // Read-only and pointing at a module: its caption is grey in edit mode and underlined in both
    // modes.
    TModuleFieldClass *customer =
        field(QStringLiteral("CustomerName"), QStringLiteral("PopUpBox"), QStringLiteral("="), [](TModuleFieldClass &f) {
            f.ReadOnlyFlag = true;
            f.RefModuleNo = SaleOrder;
            f.Hint = QStringLiteral("pick a customer");
        });
    // A finance field, which is hidden while `CanViewFinanceFields` is false.
    TModuleFieldClass *finance = field(QStringLiteral("Cost"), QStringLiteral("Text"), QStringLiteral("="),
                                       [](TModuleFieldClass &f) { f.FinanceFieldFlag = true; });
    // In search mode neither flag colours a caption; both keep the window-text colour.
    const QColor windowText = ToQColor(TColors::WindowText);
    const struct {
        bool edit;
        const char *noKeyword, *noKey, *customerKey;
        QColor noColour, customerColour;
    } cases[] = {
        {true, "OrderNo", "(Ctrl+1)", "(Ctrl+2)", QColor(255, 0, 0), QColor(128, 128, 128)},
        {false, "a.OrderNo", "**ABC**", "=", windowText, windowText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit);
        QWidget screen;
        auto *p = new QWidget(&screen);
        p->setGeometry(0, 0, 1200, 100);
        // Reset in each pass because the end of the previous pass set it to true.
        ctx.context.State.CanViewFinanceFields = false;
        CreateModuleFieldControlsEx(ctx.context, &screen, p, SaleOrder, QString(), QString(), true, true, 1,
                                    TKeyEvent(), c.edit ? &source : nullptr);
        auto *noEdit = component<QLineEdit>(screen, QStringLiteral("dynamica.OrderNo"));
        auto *customerEdit = component<TButtonEdit>(screen, QStringLiteral("dynamicCustomerName"));
        ASSERT_TRUE(noEdit && customerEdit);
        EXPECT_EQ(HelpKeyword(noEdit), QLatin1String(c.noKeyword));
        EXPECT_EQ(noEdit->placeholderText(), QLatin1String(c.noKey));
        EXPECT_EQ(Hint(noEdit), QLatin1String(c.noKey));
        EXPECT_EQ(customerEdit->placeholderText(), QLatin1String(c.customerKey));
        // The customer edit's button carries the same field as its help context as the edit
        // itself.
        EXPECT_EQ(HelpContextObject<TModuleFieldClass>(customerEdit->button()), customer);
        if (c.edit) {
            // The binding uses the field name with its alias removed, so it matches the dataset's
            // "OrderNo".
            EXPECT_EQ(qobject_cast<TDBEdit *>(noEdit)->dataLink()->fieldName(), QStringLiteral("OrderNo"));
        }
        // The search panel offers the operator pop-up on "**ABC**" text fields.
        EXPECT_EQ(ControlPopupMenu(noEdit) != nullptr, !c.edit);
        auto *noLabel = component<TLabel>(screen, QStringLiteral("Label_dynamica.OrderNo"));
        auto *customerLabel = component<TLabel>(screen, QStringLiteral("Label_dynamicCustomerName"));
        EXPECT_EQ(noLabel->palette().color(QPalette::WindowText), c.noColour);
        EXPECT_EQ(customerLabel->palette().color(QPalette::WindowText), c.customerColour);
        EXPECT_TRUE(customerLabel->font().underline()); // reference fields link to their module
        EXPECT_EQ(component<QWidget>(screen, QStringLiteral("dynamicCost")), nullptr); // finance hidden
        ctx.context.State.CanViewFinanceFields = true;
        QWidget allowed;
        auto *q = new QWidget(&allowed);
        q->setGeometry(0, 0, 1200, 100);
        // The "Cost" list restricts creation to the named fields, which is why the aliased field
        // is absent from this screen.
        CreateModuleFieldControlsEx(ctx.context, &allowed, q, SaleOrder, QString(), QStringLiteral("Cost"), true, true,
                                    1, TKeyEvent(), c.edit ? &source : nullptr);
        EXPECT_NE(component<QWidget>(allowed, QStringLiteral("dynamicCost")), nullptr);
        EXPECT_EQ(component<QWidget>(allowed, QStringLiteral("dynamica.OrderNo")), nullptr); // not in the list
    }
    // Binding in edit mode set the dataset field's display label to the caption of the aliased
    // metadata field.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("OrderNo")).DisplayLabel(), QStringLiteral("a.OrderNoCaption"));
    Q_UNUSED(finance);
}

TEST_F(FieldControls, SearchButtonFollowsTheLastControl)
{
    QWidget empty;
    auto *emptyPanel = new QWidget(&empty);
    // The module has no fields yet, so no search panel and no button are made.
    EXPECT_EQ(CreateModuleSearchPanel(ctx.context, &empty, emptyPanel, SaleOrder, TNotifyEvent(), true, true, 1,
                                      TKeyEvent()),
              nullptr);
    // One text field is enough to give the search panel a last control for the button to follow.
    field(QStringLiteral("OrderNo"), QStringLiteral("Text"));
    int searched = 0;
    TButton *button = CreateModuleSearchPanel(ctx.context, &form, panel, SaleOrder, [&](QObject *) { ++searched; },
                                              true, true, 1, TKeyEvent());
    ASSERT_NE(button, nullptr);
    // Last control at (140, 2): xb = 268, stepped to 276; the button 32 px further right.
    EXPECT_EQ(button->geometry(), QRect(308, -1, 112, 40));
    EXPECT_EQ(button->text(), QStringLiteral("搜索 (Ctrl+F)"));
    EXPECT_EQ(button->imageIndex(), 24);
    // The panel is sized to the 40-px button.
    EXPECT_EQ(panel->height(), 40);
    // `click()` runs the handler given to `CreateModuleSearchPanel`, so the counter shows the
    // button is wired to it.
    button->click();
    EXPECT_EQ(searched, 1);
}

TEST_F(FieldControls, GroupByRowHoldsACheckBoxPerGroupField)
{
    QWidget empty;
    auto *emptyPanel = new QWidget(&empty);
    // With no group-by fields, the row is hidden.
    CreateReportGroupByCheckBoxes(ctx.context, &empty, emptyPanel, SaleOrder, TNotifyEvent(), 1);
    EXPECT_TRUE(emptyPanel->isHidden());

    // 72 + 3 × 128 holds three 128-px check boxes per row, starting at x 72.
    panel->resize(72 + 3 * 128, 10);
    for (int i = 0; i < 4; ++i)
        field(QStringLiteral("G%1").arg(i), QStringLiteral("Text"), QStringLiteral("="),
              [](TModuleFieldClass &f) { f.GroupByFlag = true; });
    // Without `GroupByFlag` this field must get no check box, which is why exactly four boxes are
    // expected.
    field(QStringLiteral("NotGrouped"), QStringLiteral("Text"));
    TButton *button = CreateReportGroupByCheckBoxes(ctx.context, &form, panel, SaleOrder, TNotifyEvent(), 1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("汇总"));
    EXPECT_EQ(button->imageIndex(), 620);
    QList<QCheckBox *> boxes;
    for (QObject *o : panel->children())
        if (auto *b = qobject_cast<QCheckBox *>(o))
            boxes << b;
    ASSERT_EQ(boxes.size(), 4);
    // The fourth box wraps to the next row at y 28 = 4 + 24.
    const QPoint at[] = {{72, 4}, {200, 4}, {328, 4}, {72, 28}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(boxes[i]->pos(), at[i]) << i;
        EXPECT_EQ(boxes[i]->text(), QStringLiteral("G%1Caption").arg(i));
        EXPECT_EQ(HelpKeyword(boxes[i]), QStringLiteral("G%1").arg(i));
        EXPECT_FALSE(boxes[i]->isChecked());
    }
    // The panel fits both rows: 24 + 28.
    EXPECT_EQ(panel->height(), 24 + 28);
    EXPECT_FALSE(panel->isHidden());
}

TEST_F(FieldControls, OperatorPopupChecksTheChoiceAndRerunsTheSearch)
{
    TModuleFieldClass *name = field(QStringLiteral("GoodsName"), QStringLiteral("Text"), QStringLiteral("**ABC**"));
    auto *edit = qobject_cast<QLineEdit *>(make(name, nullptr));
    ASSERT_NE(edit, nullptr);
    QMenu *menu = ControlPopupMenu(edit);
    ASSERT_NE(menu, nullptr);
    // Four items are expected, which leaves out "Between", the fifth operator the fixture added.
    const QList<QAction *> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    const char *codes[] = {"=", "ABC****", "**ABC**", "<>"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->text(), QLatin1String(codes[i])); // no cached captions: the codes
        EXPECT_EQ(Tag(items[i]), i + 1);
        // The field's own operator "**ABC**", the third in the list, starts checked.
        EXPECT_EQ(items[i]->isChecked(), i == 2);
    }
    int changes = 0;
    SetOnChange(edit, [&](QObject *) { ++changes; });
    // Choosing an item moves the check and writes the new operator code as the placeholder.
    items[1]->trigger();
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("ABC****"));
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[2]->isChecked());
    // A change is reported only when the edit holds text; after `setText`, the next choice reports
    // exactly one.
    EXPECT_EQ(changes, 0); // an empty edit searches nothing
    edit->setText(QStringLiteral("abc"));
    changes = 0;
    items[3]->trigger();
    EXPECT_EQ(changes, 1);
}

// A screen with a second search panel for the same module under its own prefix (the
// employee schedule): each panel's pop-up acts on its own edit, and the operator chosen
// there is the one the panel searches with.
TEST_F(FieldControls, OperatorPopupOfAPrefixedPanelActsOnItsOwnEdit)
{
    field(QStringLiteral("GoodsName"), QStringLiteral("Text"), QStringLiteral("**ABC**"));
    QWidget screen;
    auto *plainPanel = new QWidget(&screen);
    auto *schedulePanel = new QWidget(&screen);
    plainPanel->setGeometry(0, 0, 1200, 40);
    schedulePanel->setGeometry(0, 50, 1200, 40);
    // The plain panel is built with key captions, so its placeholder shows the operator code.
    ASSERT_NE(CreateModuleSearchPanel(ctx.context, &screen, plainPanel, SaleOrder, TNotifyEvent(), true, true, 1,
                                      TKeyEvent()),
              nullptr);
    // The schedule's panel uses its own prefix and lists only GoodsName, so its edit is named
    // "dynamicEmployeeSchedule_GoodsName".
    ASSERT_NE(CreateSearchControlsAndButton(ctx.context, &screen, schedulePanel, SaleOrder,
                                            QStringLiteral("EmployeeSchedule_"), QStringLiteral("GoodsName"),
                                            TNotifyEvent(), false, true, 1, TKeyEvent()),
              nullptr);
    auto *plain = component<QLineEdit>(screen, QStringLiteral("dynamicGoodsName"));
    auto *schedule = component<QLineEdit>(screen, QStringLiteral("dynamicEmployeeSchedule_GoodsName"));
    ASSERT_TRUE(plain && schedule);
    QMenu *plainMenu = ControlPopupMenu(plain);
    QMenu *scheduleMenu = ControlPopupMenu(schedule);
    ASSERT_TRUE(plainMenu && scheduleMenu);
    EXPECT_NE(plainMenu, scheduleMenu);
    EXPECT_EQ(plain->placeholderText(), QStringLiteral("**ABC**"));
    EXPECT_EQ(schedule->placeholderText(), QString()); // the schedule's panel has no key captions
    plain->setText(QStringLiteral("abc"));
    schedule->setText(QStringLiteral("abc"));
    int plainChanges = 0, scheduleChanges = 0;
    SetOnChange(plain, [&](QObject *) { ++plainChanges; });
    // The check on `sender` shows the change event comes from the edit whose menu was used.
    SetOnChange(schedule, [&](QObject *sender) {
        EXPECT_EQ(sender, schedule);
        ++scheduleChanges;
    });

    const TModuleClass *order = ctx.context.Metadata.Modules.GetModuleByNo(SaleOrder);
    ASSERT_NE(order, nullptr);
    // Builds the condition and its description from the search controls on one panel, so each
    // panel can be checked on its own.
    const auto conditionOf = [&](QWidget *panel) {
        QString condition, description;
        BuildSearchCondition(ctx.context.Metadata.Fields, *order, panel, condition, nullptr, description);
        return std::make_pair(condition, description);
    };
    // Before any choice both panels search with the field's own operator.
    EXPECT_EQ(conditionOf(schedulePanel).first, QStringLiteral("GoodsName like '%abc%'"));

    const QList<QAction *> items = scheduleMenu->actions();
    ASSERT_EQ(items.size(), 4);
    items[0]->trigger(); // "="
    EXPECT_EQ(schedule->placeholderText(), QStringLiteral("="));
    EXPECT_EQ(plain->placeholderText(), QStringLiteral("**ABC**"));
    const bool scheduleChecks[] = {true, false, false, false};
    const bool plainChecks[] = {false, false, true, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->isChecked(), scheduleChecks[i]) << i;
        EXPECT_EQ(plainMenu->actions()[i]->isChecked(), plainChecks[i]) << i;
    }
    EXPECT_EQ(scheduleChanges, 1);
    EXPECT_EQ(plainChanges, 0);

    // The condition uses the chosen "=" for the schedule's panel, while the plain panel keeps its
    // "like" pattern.
    EXPECT_EQ(conditionOf(schedulePanel),
              std::make_pair(QStringLiteral("GoodsName ='abc'"), QStringLiteral("并且【GoodsNameCaption = abc】")));
    EXPECT_EQ(conditionOf(plainPanel),
              std::make_pair(QStringLiteral("GoodsName like '%abc%'"),
                             QStringLiteral("并且【GoodsNameCaption like  %abc%】")));

    items[3]->trigger(); // "<>"
    EXPECT_EQ(schedule->placeholderText(), QStringLiteral("<>"));
    // Each choice on a non-empty edit reports one change, so the count reaches 2.
    EXPECT_EQ(scheduleChanges, 2);
    EXPECT_EQ(conditionOf(schedulePanel).first, QStringLiteral("GoodsName <>'abc'"));
}

TEST_F(FieldControls, ColourFieldsTakeTheChosenColour)
{
    TModuleFieldClass *colour = field(QStringLiteral("Colour"), QStringLiteral("ColorBox"));
    auto *edit = qobject_cast<TDBButtonEdit *>(make(colour, &source));
    ASSERT_NE(edit, nullptr);
    // The seam replaces the colour dialog; returning true means a colour was chosen.
    ModuleFieldControlSeams().SelectColor = [](QColor &c) {
        c = QColor(255, 0, 0);
        return true;
    };
    // The button writes the chosen colour into the field and posts the record, so the dataset is
    // back in Browse.
    edit->clickButton();
    const TField &value = ds.FieldByName(QStringLiteral("Colour"));
    TColor read = 0;
    ASSERT_TRUE(TryGetColorFromField(value, read));
    EXPECT_EQ(read, RGBColor(255, 0, 0));
    EXPECT_EQ(ds.State(), TDataSetState::Browse); // posted
    // The read-only flag is set after the control exists. The direct call below leaves the value
    // red, so the flag is read when a colour is selected, not when the control was made.
    colour->ReadOnlyFlag = true;
    ModuleFieldControlSeams().SelectColor = [](QColor &c) {
        c = QColor(0, 0, 255);
        return true;
    };
    TColorControlClass::DBButtonEditSelectColor(edit);
    ASSERT_TRUE(TryGetColorFromField(value, read));
    EXPECT_EQ(read, RGBColor(255, 0, 0));
    ds.Edit();
    ds.FieldByName(QStringLiteral("Colour")).Clear();
    ds.Post();
    // Once the field is cleared, no colour can be read from it.
    EXPECT_FALSE(TryGetColorFromField(value, read));
}

TEST_F(FieldControls, AColourFieldShowsItsColourNotItsNumber)
{
    TModuleFieldClass *colour = field(QStringLiteral("Colour"), QStringLiteral("ColorBox"));
    ds.Edit();
    // 16777215 has every bit of all three channels set, so it reads as white whatever the channel
    // order.
    ds.FieldByName(QStringLiteral("Colour")).SetAsInteger(16777215); // white, as the demo's 白色
    ds.Post();
    auto *edit = qobject_cast<TDBButtonEdit *>(make(colour, &source));
    ASSERT_NE(edit, nullptr);
    // The number never shows as text; the colour appears as the edit's base background.
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 255, 255));
    ModuleFieldControlSeams().SelectColor = [](QColor &c) {
        c = QColor(0, 128, 0);
        return true;
    };
    edit->clickButton();
    // The chosen colour is written as its integer value, and the background follows it.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Colour")).AsInteger(), RGBColor(0, 128, 0)); // stored as the number
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0, 128, 0));
    ds.Edit();
    ds.FieldByName(QStringLiteral("Colour")).Clear();
    ds.Post();
    // A cleared field returns the edit to the application's base colour.
    EXPECT_EQ(edit->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
}

TEST_F(FieldControls, InstalledMakerServesTheSingleValueDialog)
{
    TModuleFieldClass *date = field(QStringLiteral("OrderDate"), QStringLiteral("DateBox"), QStringLiteral("Between"));
    TModuleFieldControlRequest request;
    request.form = &form;
    request.panel = panel;
    request.field = date;
    request.width = 256;
    // Installs the maker and the pick-list loader seams, both holding this test's context.
    InstallModuleFieldControls(ctx.context);
    // The installed seams hold this test's context: they go with it, so that no later test
    // reaches a context that is gone.
    struct TUninstall {
        ~TUninstall()
        {
            SetPickListLoader({});
            SetModuleFieldControlMaker({});
        }
    } uninstall;
    // A ranged date field gives both edits, and the maker returns the last one made, the "to"
    // edit.
    QWidget *made = MakeModuleFieldControl(request);
    EXPECT_EQ(made, component<QWidget>(form, QStringLiteral("dynamicOrderDate_2")));
    EXPECT_NE(component<QWidget>(form, QStringLiteral("dynamicOrderDate")), nullptr);

    // The seams run when the control's event comes, so screens may install them later.
    TModuleFieldClass *customer = field(QStringLiteral("CustomerName"), QStringLiteral("PopUpBox"));
    request.field = customer;
    auto *edit = qobject_cast<TButtonEdit *>(MakeModuleFieldControl(request));
    ASSERT_NE(edit, nullptr);
    QObject *picked = nullptr;
    // The seam is set only after the edit exists, yet the click reaches it, because it is looked
    // up when the event comes.
    ModuleFieldControlSeams().ButtonEditSelectData = [&](QObject *sender) { picked = sender; };
    edit->clickButton();
    EXPECT_EQ(picked, edit);
}

} // namespace
