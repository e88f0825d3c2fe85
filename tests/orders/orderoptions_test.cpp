// The order options: the option bar of each kind of order module (which boxes, their order,
// captions and first states), where they are kept, when a key is written (only by a click,
// the forced payment box excepted), stored texts other than "1", the query other commands
// use, and the fixed flags of the two retail modules.
#include "orders/screen/orderoptions.h"

#include "foundation/inifunctions.h"
#include "metadata/datafolders.h"
#include "orders/screen/baseorderform.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/panel.h"
#include "tests/orders/ordertesting.h"
#include "tests/shell/mainwindowfixture.h"

#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>

namespace {

const QString AutoAudit = QStringLiteral("AutoAuditAfterSaved");
const QString AutoNew = QStringLiteral("AutoCreateNewAfterAudited");
const QString AutoSelectLast = QStringLiteral("AutoSelectLastDataAfterCreatedNew");
const QString AutoPrint = QStringLiteral("AutoPrintAfterAudited");
const QString AutoPayment = QStringLiteral("AutoGotoPaymentOrderAfterAudited");
const QStringList AllKeys{AutoAudit, AutoNew, AutoSelectLast, AutoPrint, AutoPayment};

class OrderOptionsTest : public TMainWindowFixture {
protected:
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        TModuleMetadata &md = ctx().Metadata;
        AddModule(md, 20010, QStringLiteral("frmRetailOrder"), QStringLiteral("Order"), QStringLiteral("零售单"))
            .CanAdd = true;
        AddModule(md, 20011, QStringLiteral("frmRetailOrderPayment"), QStringLiteral("Order"),
                  QStringLiteral("零售收款单"))
            .CanAdd = true;
        md.Modules.GetModuleByCode(QStringLiteral("frmPurchaseOrder"))->CanAdd = true;
    }
    void TearDown() override
    {
        screens.clear();
        TMainWindowFixture::TearDown();
    }

    // A screen of the module with its option bar built on a page of it.
    TfrmBaseOrder &screenWithBar(const QString &code, bool *made = nullptr)
    {
        auto screen = std::make_unique<TfrmBaseOrder>(ctx(), code);
        screen->MP = ctx().Metadata.Modules.GetModuleByCode(code);
        auto *page = new QWidget(screen.get());
        page->resize(1200, 600);
        const bool result = CreateOrderOptionPanel(*screen, page);
        if (made)
            *made = result;
        screens.push_back(std::move(screen));
        return *screens.back();
    }
    static QCheckBox *box(TfrmBaseOrder &screen, const QString &key)
    {
        return FindOwnedComponentAs<QCheckBox>(&screen, QStringLiteral("ckbOrderOption") + key);
    }
    static QString stored(const QString &code, const QString &key)
    {
        return ReadIniString(UserParametersIniFileName(), code, key);
    }
    static void store(const QString &code, const QString &key, const QString &value)
    {
        WriteIniString(UserParametersIniFileName(), code, key, value);
    }

    std::vector<std::unique_ptr<TfrmBaseOrder>> screens;
};

TEST_F(OrderOptionsTest, TheFileLivesInTheSoftwareDataFolder)
{
    EXPECT_TRUE(DataFolders().SoftwareDataFolder.endsWith(QStringLiteral("SoftwareData/")));
    EXPECT_EQ(UserParametersIniFileName(), DataFolders().SoftwareDataFolder + QStringLiteral("UserParameters.ini"));
}

// A fresh installation: which boxes each module gets, in bar order, all checked; the
// payment box forced on and disabled; only the payment key written.
TEST_F(OrderOptionsTest, EachModuleGetsItsBoxesAndAFreshInstallWritesOnlyThePaymentKey)
{
    struct Case {
        const char *code;
        bool canAdd;
        QStringList keys; // in bar order
        QStringList captions;
    } cases[] = {
        {"frmRetailOrder", true, {AutoAudit, AutoNew, AutoSelectLast, AutoPrint, AutoPayment},
         {QStringLiteral("保存后自动审核"), QStringLiteral("审核后自动新增"), QStringLiteral("新增后自动选择上次的数据"),
          QStringLiteral("审核后自动打印"), QStringLiteral("审核后自动弹出支付单据")}},
        {"frmRetailOrder", false, {AutoAudit, AutoPrint, AutoPayment},
         {QStringLiteral("保存后自动审核"), QStringLiteral("审核后自动打印"), QStringLiteral("审核后自动弹出支付单据")}},
        {"frmRetailOrderPayment", true, {AutoAudit}, {QStringLiteral("保存后自动审核")}},
        {"frmPurchaseOrder", true, {}, {}},
        {"frmSaleOrder", true, {}, {}},
    };
    for (const Case &c : cases) {
        const QString code = QLatin1String(c.code);
        SCOPED_TRACE(c.code + std::string(c.canAdd ? " can add" : " cannot add"));
        QFile::remove(UserParametersIniFileName());
        ctx().Metadata.Modules.GetModuleByCode(code)->CanAdd = c.canAdd;
        bool made = false;
        TfrmBaseOrder &screen = screenWithBar(code, &made);
        ASSERT_NE(screen.pnlOptions, nullptr);
        EXPECT_EQ(made, !c.keys.isEmpty());
        EXPECT_EQ(!screen.pnlOptions->isHidden(), !c.keys.isEmpty()) << "visible exactly when it holds a box";
        EXPECT_EQ(screen.pnlOptions->height(), 16);

        // Icon and 4 pixels, the label 64 wide and 8 pixels, then the boxes one after another.
        int left = 16 + 4 + 64 + 8;
        for (int i = 0; i < c.keys.size(); ++i) {
            const QString &key = c.keys[i];
            SCOPED_TRACE(key.toStdString());
            QCheckBox *b = box(screen, key);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->parentWidget(), screen.pnlOptions);
            EXPECT_EQ(b->text(), c.captions[i]);
            EXPECT_EQ(b->toolTip(), c.captions[i]);
            EXPECT_EQ(HelpKeyword(b), key);
            EXPECT_EQ(b->pos(), QPoint(left, -2));
            left += QFontMetrics(b->font()).horizontalAdvance(c.captions[i]) + 21 + 8;
            EXPECT_TRUE(b->isChecked());
            EXPECT_TRUE(GetOrderOptionChecked(screen, key));
            const bool payment = key == AutoPayment;
            EXPECT_EQ(b->isEnabled(), !payment);
            // Only the forced box was written.
            EXPECT_EQ(stored(code, key), payment ? QStringLiteral("1") : QString());
        }
        for (const QString &key : AllKeys) {
            if (c.keys.contains(key))
                continue;
            SCOPED_TRACE(key.toStdString());
            EXPECT_EQ(box(screen, key), nullptr);
            // Without a box the answer is false, whatever the default or the file says.
            store(code, key, QStringLiteral("1"));
            EXPECT_FALSE(GetOrderOptionChecked(screen, key)) << "saving never audits automatically there";
        }
    }
}

// What the file holds decides the first state: "1" checks, a missing key takes the default,
// any other text unchecks; the payment box ends checked and stored "1" whatever was stored.
TEST_F(OrderOptionsTest, StoredTextsGiveTheFirstStates)
{
    const QString code = QStringLiteral("frmRetailOrder");
    struct Case {
        QString key;
        const char *storedText; // nullptr: missing
        bool checked;
        QString storedAfter;
    } cases[] = {
        {AutoAudit, "0", false, QStringLiteral("0")},
        {AutoAudit, "x", false, QStringLiteral("x")},
        {AutoAudit, "true", false, QStringLiteral("true")},
        {AutoAudit, "1", true, QStringLiteral("1")},
        {AutoAudit, nullptr, true, QString()},
        {AutoPrint, "0", false, QStringLiteral("0")},
        {AutoSelectLast, "2", false, QStringLiteral("2")},
        {AutoPayment, "0", true, QStringLiteral("1")},
        {AutoPayment, "x", true, QStringLiteral("1")},
        {AutoPayment, nullptr, true, QStringLiteral("1")},
        {AutoPayment, "1", true, QStringLiteral("1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " stored " + (c.storedText ? c.storedText : "(missing)"));
        QFile::remove(UserParametersIniFileName());
        if (c.storedText)
            store(code, c.key, QLatin1String(c.storedText));
        TfrmBaseOrder &screen = screenWithBar(code);
        ASSERT_NE(box(screen, c.key), nullptr);
        EXPECT_EQ(box(screen, c.key)->isChecked(), c.checked);
        EXPECT_EQ(GetOrderOptionChecked(screen, c.key), c.checked);
        EXPECT_EQ(stored(code, c.key), c.storedAfter);
    }
}

// A click writes "1" or "0" under the box's key and sets the caption bold while checked; a
// state set again to what it is runs nothing and writes nothing.
TEST_F(OrderOptionsTest, AClickWritesItsStateAndAnUnchangedStateWritesNothing)
{
    const QString code = QStringLiteral("frmRetailOrder");
    TfrmBaseOrder &screen = screenWithBar(code);
    QCheckBox *print = box(screen, AutoPrint);
    ASSERT_NE(print, nullptr);
    EXPECT_FALSE(print->font().bold()) << "setting the first state runs no handler";

    const struct {
        bool checkedAfter;
        const char *storedAfter;
    } clicks[] = {{false, "0"}, {true, "1"}, {false, "0"}};
    for (const auto &c : clicks) {
        print->click();
        EXPECT_EQ(print->isChecked(), c.checkedAfter);
        EXPECT_EQ(print->font().bold(), c.checkedAfter);
        EXPECT_EQ(stored(code, AutoPrint), QLatin1String(c.storedAfter));
        EXPECT_EQ(GetOrderOptionChecked(screen, AutoPrint), c.checkedAfter);
    }
    // Other keys and other modules' sections are untouched.
    EXPECT_EQ(stored(code, AutoAudit), QString());
    EXPECT_EQ(stored(QStringLiteral("frmRetailOrderPayment"), AutoPrint), QString());

    // The file changed behind the screen: setting the box to the state it already has
    // writes nothing.
    store(code, AutoPrint, QStringLiteral("x"));
    print->setChecked(false);
    EXPECT_EQ(stored(code, AutoPrint), QStringLiteral("x"));
    print->click();
    EXPECT_EQ(stored(code, AutoPrint), QStringLiteral("1"));
}

TEST_F(OrderOptionsTest, NoBarAnswersFalse)
{
    TfrmBaseOrder screen(ctx(), QStringLiteral("frmRetailOrder"));
    screen.MP = ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmRetailOrder"));
    for (const QString &key : AllKeys)
        EXPECT_FALSE(GetOrderOptionChecked(screen, key)) << key.toStdString();
}

TEST_F(OrderOptionsTest, RetailModulesSetTheirFixedFlags)
{
    struct Case {
        const char *code;
        bool printSmallPaper, mustPayFull, autoEditAfterShow, autoCloseAfterAudited;
    } cases[] = {
        {"frmRetailOrder", true, false, false, false},
        {"frmRetailOrderPayment", true, true, true, true},
        {"frmPurchaseOrder", false, false, false, false},
        {"frmSaleOrder", false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        TfrmBaseOrder screen(ctx(), QLatin1String(c.code));
        screen.MP = ctx().Metadata.Modules.GetModuleByCode(QLatin1String(c.code));
        SetRetailOrderFlags(screen);
        EXPECT_EQ(screen.IsPrintSmallPaper, c.printSmallPaper);
        EXPECT_EQ(screen.MustPayFull, c.mustPayFull);
        EXPECT_EQ(screen.AutoEditAfterShow, c.autoEditAfterShow);
        EXPECT_EQ(screen.AutoCloseAfterAudited, c.autoCloseAfterAudited);
    }
}

// The real screens over the demo account set: the bar is built while the screen sets itself
// up. Runs once the screen's construction is in the program.
class OrderOptionsOnTheScreen : public TOrderScreenFixture {
protected:
    // Shown, or null (and the test skipped) while the screen does not build its bar yet.
    TfrmBaseOrder *showBuilt(const QString &code)
    {
        TModuleForm *form = nullptr;
        if (!ctx().Forms->CreateModuleForm(form, code))
            return nullptr;
        auto *screen = qobject_cast<TfrmBaseOrder *>(form);
        if (!screen) {
            delete form;
            return nullptr;
        }
        screen->resize(1366, 700);
        screens << QPointer<TfrmBaseOrder>(screen);
        ShowAndSettle(screen);
        return screen->pnlOptions ? screen : nullptr;
    }
};

TEST_F(OrderOptionsOnTheScreen, ARetailOrderShowsItsBoxesAndAPurchaseOrderNone)
{
    Start();
    QFile::remove(UserParametersIniFileName());
    TfrmBaseOrder *retail = showBuilt(QStringLiteral("frmRetailOrder"));
    if (!retail)
        GTEST_SKIP() << "the order screen does not build its option bar yet";
    EXPECT_FALSE(retail->pnlOptions->isHidden());
    for (const QString &key : {AutoAudit, AutoPrint, AutoPayment}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(GetOrderOptionChecked(*retail, key));
    }
    for (const QString &key : AllKeys)
        EXPECT_EQ(ReadIniString(UserParametersIniFileName(), QStringLiteral("frmRetailOrder"), key),
                  key == AutoPayment ? QStringLiteral("1") : QString())
            << key.toStdString();
    EXPECT_TRUE(retail->IsPrintSmallPaper);

    TfrmBaseOrder *purchase = showBuilt(QStringLiteral("frmPurchaseOrder"));
    ASSERT_NE(purchase, nullptr);
    EXPECT_TRUE(purchase->pnlOptions->isHidden());
    for (const QString &key : AllKeys)
        EXPECT_FALSE(GetOrderOptionChecked(*purchase, key)) << key.toStdString();
}

} // namespace
