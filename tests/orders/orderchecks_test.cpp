// The one-item rule of modules whose detail may hold one item, and the quantity calculator
// of the detail's quantity cell with its option remembered per module in the user's
// parameters: read on every call, written only when the confirmed option differs.
#include "orders/saving/orderchecks.h"

#include "foundation/inifunctions.h"
#include "orders/screen/baseorderform.h"
#include "orders/editing/calculatequantityform.h"
#include "orders/screen/orderoptions.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/dbgrideh.h"
#include "tests/foundation/testdatasets.h"
#include "tests/shell/mainwindowfixture.h"

#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");
const QString OptionKey = QStringLiteral("CalculateQuantityOptionIndex");
const QString OneItemText = QStringLiteral("本单据只允许有一个明细。");

class OrderChecks : public TMainWindowFixture {
protected:
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        // The same module object is handed to the screen as MP below, so the settings the cases
        // change through module are the ones the screen reads.
        module = ctx().Metadata.Modules.GetModuleByCode(SaleOrder);
        // Naming Quantity as the module's quantity field is what lets the calculator treat the
        // Quantity cell as the quantity cell; any other current cell makes it decline.
        module->QuantityField = QStringLiteral("Quantity");
        screen = std::make_unique<TfrmBaseOrder>(ctx(), SaleOrder);
        screen->MP = module;
        // The item key the one-item rule compares row by row; OneItemRule sets it again for each
        // case, and an empty key turns the rule off.
        screen->DetailInputKeyField = QStringLiteral("GoodsNo");
        // The detail grid and its data set, as the screen builds them on its first show.
        auto *page = new QWidget(screen.get());
        page->resize(800, 400);
        screen->OrderCreateInitGrid(page);
        // Fields are defined after the grid is built on the page; their positions are SerialNo 0,
        // GoodsNo 1 and Quantity 2, which SelectCell relies on.
        defineFields(*screen->dtsDetail, {{"SerialNo", TFieldType::Integer},
                                          {"GoodsNo", TFieldType::Integer},
                                          {"Quantity", TFieldType::Currency}});
        // Only GoodsNo and Quantity get columns; SerialNo stays a data-set field without one.
        screen->dbgOrderDetail->setColumns(
            {MakeGridColumn(QStringLiteral("GoodsNo"), QStringLiteral("商品"), 80),
             MakeGridColumn(QStringLiteral("Quantity"), QStringLiteral("数量"), 80)});
    }
    void TearDown() override
    {
        // The screen is destroyed before the base teardown so it goes while the context it was
        // built with still exists.
        screen.reset();
        TMainWindowFixture::TearDown();
    }

    // One row per item number, with serial numbers counting up from 1 and quantity 1: Rows({1, 1,
    // 2}) gives serials 1, 2, 3 holding goods 1, 1, 2.
    void Rows(std::initializer_list<int> goods)
    {
        int serial = 0;
        for (int g : goods)
            appendRows(*screen->dtsDetail, {{++serial, g, 1}});
    }
    // Makes the cell of the field on the first row the grid's current one.
    void SelectCell(const QString &fieldName)
    {
        TDBGridEh *grid = screen->dbgOrderDetail;
        // The field's position in the data set is used as the model column, so Quantity selects
        // column 2 even though the grid shows only two columns.
        const int field = screen->dtsDetail->FieldByName(fieldName).Index();
        grid->setCurrentIndex(grid->model()->index(0, field));
    }
    static QString Stored()
    {
        // The entry sits in the module's own section, keyed by OptionKey; reading an absent entry
        // gives an empty string.
        return ReadIniString(UserParametersIniFileName(), SaleOrder, OptionKey);
    }
    static void Store(const QString &value)
    {
        WriteIniString(UserParametersIniFileName(), SaleOrder, OptionKey, value);
    }
    // The calculator, when it comes up, gets the values typed into the boxes of the option
    // and is confirmed (or cancelled); the option it was shown with is noted.
    void AnswerCalculator(int option, const QStringList &values, bool confirm = true)
    {
        // The driver handler is registered only once; later calls only replace answer, so the
        // handler always runs the latest script rather than stacking several.
        if (!answering) {
            answering = true;
            driver.On([this](QWidget *w) {
                auto *form = qobject_cast<TfrmCalculateQuantityAssistant *>(w);
                // Other windows are declined so the driver can deal with them in another way.
                if (!form)
                    return false;
                answer(*form);
                return true;
            });
        }
        answer = [this, option, values, confirm](TfrmCalculateQuantityAssistant &form) {
            // The starting option is noted before any click, so it shows what the calculator read
            // from the user parameters and not what the script chose.
            shownOption = form.OptionIndex;
            // Controls are found by name from the option number: the second box of option 3 is
            // Edit_3_1.
            form.findChild<QRadioButton *>(QStringLiteral("RadioButton_%1").arg(option))->click();
            for (int p = 0; p < values.size(); ++p)
                form.findChild<QLineEdit *>(QStringLiteral("Edit_%1_%2").arg(option).arg(p))->setText(values[p]);
            // Confirming or rejecting decides whether CalculateQuantityWithAssistant reports
            // success and whether a new option can be stored.
            if (confirm)
                form.btnOKClick();
            else
                form.reject();
        };
    }

    TModuleClass *module = nullptr;
    std::unique_ptr<TfrmBaseOrder> screen;
    TModalDriver driver;
    bool answering = false;
    std::function<void(TfrmCalculateQuantityAssistant &)> answer;
    // Stays -1 when the calculator never came up.
    int shownOption = -1;
};

// Candidate is the item about to be entered; an empty candidate checks only the rows already
// there.
TEST_F(OrderChecks, OneItemRule)
{
    const struct {
        const char *name;
        bool onlyOne;
        const char *keyField;
        std::vector<int> goods;
        const char *candidate;
        bool passes;
    } cases[] = {
        {"rows of one item", true, "GoodsNo", {1, 1}, "", true},
        {"rows of two items", true, "GoodsNo", {1, 2}, "", false},
        {"two items, the second later", true, "GoodsNo", {1, 1, 1, 2}, "", false},
        {"empty detail, any candidate", true, "GoodsNo", {}, "2", true},
        {"a detail of A, candidate B", true, "GoodsNo", {1}, "2", false},
        {"a detail of A, candidate A", true, "GoodsNo", {1, 1}, "1", true},
        {"the rule is off for the module", false, "GoodsNo", {1, 2}, "3", true},
        {"no item key field", true, "", {1, 2}, "3", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty detail so rows do not carry over between cases.
        screen->dtsDetail->EmptyDataSet();
        module->OnlyOneRecordInDetail = c.onlyOne;
        screen->DetailInputKeyField = QString::fromLatin1(c.keyField);
        int serial = 0;
        for (int g : c.goods)
            appendRows(*screen->dtsDetail, {{++serial, g, 1}});
        // Pre-filled so the check is seen to clear the error on a pass rather than leave it as it
        // was.
        QString error = QStringLiteral("left over");
        EXPECT_EQ(CheckSingleDetailRule(*screen, QString::fromLatin1(c.candidate), error), c.passes);
        // For "a detail of A, candidate B", goods {1} and candidate 2 make two items, so the check
        // fails and error holds OneItemText.
        EXPECT_EQ(error, c.passes ? QString() : OneItemText);
    }
}

TEST_F(OrderChecks, OneItemRuleLeavesTheDetailAsItWas)
{
    module->OnlyOneRecordInDetail = true;
    Rows({1, 1, 2, 1});
    // Starting on record 2 means a check that ended on the first or last row would be caught.
    screen->dtsDetail->SetRecNo(2);
    // Counts scroll notifications from the detail; it must stay zero across the check, and the
    // Next further down shows the counter does count an ordinary move.
    TScrollCounter scrolls(*screen->dtsDetail);
    QString error;
    EXPECT_FALSE(CheckSingleDetailRule(*screen, QString(), error));
    EXPECT_EQ(screen->dtsDetail->RecNo(), 2);
    EXPECT_EQ(scrolls.count, 0);
    // Controls must be enabled again once the check has walked the rows.
    EXPECT_FALSE(screen->dtsDetail->ControlsDisabled());
    screen->dtsDetail->Next();
    EXPECT_EQ(scrolls.count, 1);
}

TEST_F(OrderChecks, OneItemRuleCountsTheRowBeingEntered)
{
    module->OnlyOneRecordInDetail = true;
    Rows({1});
    TClientDataSet &detail = *screen->dtsDetail;
    // A second row is being appended and not yet posted; its item 2 must still count against item
    // 1.
    detail.Append();
    detail.FieldByName(QStringLiteral("SerialNo")).SetAsInteger(2);
    detail.FieldByName(QStringLiteral("GoodsNo")).SetAsInteger(2);
    QString error;
    EXPECT_FALSE(CheckSingleDetailRule(*screen, QString(), error));
    EXPECT_EQ(error, OneItemText);
    // After the check the appended row is posted (Browse, two records) and stays the current row.
    EXPECT_EQ(detail.State(), TDataSetState::Browse);
    EXPECT_EQ(detail.RecordCount(), 2);
    EXPECT_EQ(detail.FieldByName(QStringLiteral("GoodsNo")).AsInteger(), 2); // still on the new row
}

TEST_F(OrderChecks, OneItemHintShownOnlyWhenTheRuleFails)
{
    module->OnlyOneRecordInDetail = true;
    Rows({1});
    // Candidate 1 matches the existing row, so the rule passes and no message is shown; candidate
    // 2 fails and shows exactly one message titled with the rule text.
    EXPECT_TRUE(ShowSingleDetailRuleHint(*screen, QStringLiteral("1")));
    EXPECT_TRUE(driver.Messages.empty());
    EXPECT_FALSE(ShowSingleDetailRuleHint(*screen, QStringLiteral("2")));
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_EQ(driver.Messages[0].title, OneItemText);
}

TEST_F(OrderChecks, CalculatorOnlyOnTheQuantityColumn)
{
    Rows({1});
    SelectCell(QStringLiteral("GoodsNo"));
    AnswerCalculator(1, {QStringLiteral("2"), QStringLiteral("3")});
    TCurrency quantity = TCurrency::fromInt(5);
    // With GoodsNo current the calculator is not opened at all: false comes back, the quantity
    // keeps 5, no window appears and no option is noted.
    EXPECT_FALSE(CalculateQuantityWithAssistant(*screen, quantity));
    EXPECT_EQ(quantity, TCurrency::fromInt(5));
    EXPECT_TRUE(driver.Windows.isEmpty());
    EXPECT_EQ(shownOption, -1);
    // Passes whether the parameters file was never made or holds no entry.
    EXPECT_FALSE(QFile::exists(UserParametersIniFileName()) && !Stored().isEmpty());
}

TEST_F(OrderChecks, CalculatorResultAndTheOptionKeptPerModule)
{
    // Guards that the parameters file is the one under SoftwareData, which every case below
    // removes and rewrites.
    ASSERT_TRUE(UserParametersIniFileName().endsWith(QStringLiteral("SoftwareData/UserParameters.ini")));
    Rows({1});
    SelectCell(QStringLiteral("Quantity"));
    const struct {
        const char *name;
        const char *stored;   // nullptr: no entry
        int shown;            // the option the calculator starts on
        int chosen;
        QStringList values;
        bool confirm;
        const char *result;   // nullptr: the quantity stays
        const char *storedAfter;
    } cases[] = {
        {"nothing stored: option 1, then kept", nullptr, 1, 1, {"2.5", "4"}, true, "10", "1"},
        // Written again, the entry would read "2".
        {"the stored option confirmed: nothing written", "02", 2, 2, {"2", "3"}, true, "6", "02"},
        {"another option confirmed: written", "1", 1, 3, {"2", "3", "0.5"}, true, "3", "3"},
        {"cancelled: nothing written", "1", 1, 2, {"2", "3"}, false, nullptr, "1"},
        {"a stored text that is no number starts on option 1", "abc", 1, 1, {"1", "7"}, true, "7", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file gives each case a known start; a null stored value means no entry at
        // all.
        QFile::remove(UserParametersIniFileName());
        if (c.stored)
            Store(QString::fromLatin1(c.stored));
        AnswerCalculator(c.chosen, c.values, c.confirm);
        // Reset so a case in which the calculator did not come up would show -1.
        shownOption = -1;
        // Starting from -1 shows that a cancelled calculator leaves the quantity untouched.
        TCurrency quantity = TCurrency::fromInt(-1);
        EXPECT_EQ(CalculateQuantityWithAssistant(*screen, quantity), c.confirm);
        EXPECT_EQ(shownOption, c.shown);
        EXPECT_EQ(quantity, c.result ? TCurrency::fromString(QString::fromLatin1(c.result)).value()
                                     : TCurrency::fromInt(-1));
        EXPECT_EQ(Stored(), QString::fromLatin1(c.storedAfter));
        // Another module's section is left alone.
        EXPECT_TRUE(ReadIniString(UserParametersIniFileName(), QStringLiteral("frmPurchaseOrder"), OptionKey)
                        .isEmpty());
    }
}

} // namespace
