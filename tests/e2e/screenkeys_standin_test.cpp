// One key, one command: every kind of screen of the demo account set, opened on the real
// stand-in as the shell opens it, is walked for the keys its controls name in parentheses
// ("保存 (F2)", a grid title "数量 (F8)", a field caption "(Ctrl+3)"). A key that two shown
// controls name, or that a grid title shares with any other control, reaches only the first
// of them in the shared handler's walk: the other one would say a key that does nothing.
#include "foundation/widgets/formhotkeys.h"
#include "orders/mrp/mrpoperation.h"
#include "platform/widgets/dbgrideh.h"
#include "reports/basereportform.h"
#include "reports/ocrscreens.h"
#include "reports/reportservices.h"
#include "tests/orders/ordertesting.h"

#include <QRegularExpression>

namespace {

class ScreenKeysE2E : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        InstallReportServices(env->context);
        RegisterReportScreens(*env->context.FormFactory);
        RegisterMrpScreens(*env->context.FormFactory);
        RegisterOcrScreens(*env->context.FormFactory);
    }
    void TearDown() override
    {
        for (QPointer<TModuleForm> &form : opened)
            delete form.data();
        opened.clear();
        TOrderScreenFixture::TearDown();
    }

    // The module's screen as the shell opens it, after its first show has settled.
    TModuleForm *open(const QString &code)
    {
        const TModuleClass *m = ctx().Metadata.Modules.GetModuleByCode(code);
        EXPECT_NE(m, nullptr) << code.toStdString();
        if (!m)
            return nullptr;
        TModuleForm *form = nullptr;
        EXPECT_TRUE(ctx().Forms->OpenModule(*m, QString(), &form)) << code.toStdString();
        if (!form)
            return nullptr;
        opened << QPointer<TModuleForm>(form);
        ShowAndSettle(form);
        return form;
    }

    // What is wrong with the keys of the screen as it stands: "key: control, control".
    static QStringList clashes(QWidget *screen)
    {
        static const QRegularExpression keyName(
            QStringLiteral("^(((Ctrl|Shift|Alt)\\+)*(F([1-9]|1[0-2])|Enter|Space|End|Del)|((Ctrl|Shift|Alt)\\+)+[A-Z0-9])$"));
        const auto describe = [](const TFormShortcut &claim) {
            QString name = claim.control->objectName();
            if (auto *grid = qobject_cast<TDBGridEh *>(claim.control))
                name += u'[' + grid->columnTitle(claim.column) + u']';
            else if (auto *button = qobject_cast<QAbstractButton *>(claim.control))
                name += u'[' + button->text() + u']';
            else if (auto *label = qobject_cast<QLabel *>(claim.control))
                name += u'[' + label->text() + u']';
            return name;
        };
        QMap<QString, QList<TFormShortcut>> shown, anyGrid, all;
        for (const TFormShortcut &claim : FormShortcuts(screen)) {
            if (!keyName.match(claim.key).hasMatch())
                continue;
            auto *widget = qobject_cast<QWidget *>(claim.control);
            const bool grid = qobject_cast<TDBGridEh *>(claim.control) != nullptr;
            all[claim.key] << claim;
            if (grid)
                anyGrid[claim.key] << claim;
            if (widget && widget->isVisibleTo(screen))
                shown[claim.key] << claim;
        }
        QStringList out;
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            if (it.value().size() < 2)
                continue;
            QStringList names;
            for (const TFormShortcut &claim : it.value())
                names << describe(claim);
            out << it.key() + QStringLiteral(" twice: ") + names.join(QStringLiteral(", "));
        }
        // A grid title's key is its own on the whole screen: a button hidden now may show
        // later (in editing), and the grid, earlier in the walk, would take its key.
        for (auto it = anyGrid.cbegin(); it != anyGrid.cend(); ++it) {
            if (all[it.key()].size() < 2 || shown.value(it.key()).size() >= 2)
                continue;
            QStringList names;
            for (const TFormShortcut &claim : all[it.key()])
                names << describe(claim);
            out << it.key() + QStringLiteral(" shadowed by a grid title: ") + names.join(QStringLiteral(", "));
        }
        return out;
    }

    QList<QPointer<TModuleForm>> opened;
};

} // namespace

TEST_F(ScreenKeysE2E, EveryScreenKindNamesEachKeyForOneControl)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QStringList codes;
    // The list and edit screens of base data, maps, reports, the MRP screen and the OCR
    // screens, one or a few of each kind.
    codes << QStringLiteral("frmGoods") << QStringLiteral("frmCustomer") << QStringLiteral("frmEmployee")
          << QStringLiteral("frmMapSale") << QStringLiteral("frmReportSaleOrder") << QStringLiteral("frmMrpOperation")
          << QStringLiteral("frmOcrInvoice") << QStringLiteral("frmOcrBusinessCard")
          << QStringLiteral("frmOcrImageText");
    for (const QString &code : codes) {
        SCOPED_TRACE(code.toStdString());
        if (!ctx().Metadata.Modules.GetModuleByCode(code))
            continue;
        TModuleForm *form = open(code);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(clashes(form), QStringList());
    }

    // Every order module, on its list page and on its one-order page; the detail grids
    // all draw in one font size.
    int orderScreens = 0;
    int detailFontPoints = -1;
    for (const std::unique_ptr<TModuleClass> &m : ctx().Metadata.Modules.Items()) {
        if (!m || m->ModuleTypeCode != u"Order")
            continue;
        SCOPED_TRACE(m->ModuleCode.toStdString());
        auto *order = qobject_cast<TfrmBaseOrder *>(open(m->ModuleCode));
        ASSERT_NE(order, nullptr);
        ++orderScreens;
        EXPECT_EQ(clashes(order), QStringList()) << "list page";
        if (order->IsShowingOrderList)
            order->SwitchContainer_OneOrderBetweenOrderList();
        EXPECT_EQ(clashes(order), QStringList()) << "one-order page";
        if (order->dbgOrderDetail && !order->pnlOrderDetail->isHidden()) {
            if (detailFontPoints < 0)
                detailFontPoints = order->dbgOrderDetail->font().pointSize();
            EXPECT_EQ(order->dbgOrderDetail->font().pointSize(), detailFontPoints);
        }
        order->close();
    }
    EXPECT_EQ(orderScreens, 51);
}

// The save key of the order screen saves while the detail grid holds the focus: the grid's
// quantity column takes a key of its own.
TEST_F(ScreenKeysE2E, F2SavesTheOrderWhileTheDetailGridHasTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    auto *order = qobject_cast<TfrmBaseOrder *>(open(QStringLiteral("frmSaleOrder")));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->btnSave->text(), QStringLiteral("保存 (F2)"));
    const int quantity = order->dbgOrderDetail->findColumn(order->MP->QuantityField);
    ASSERT_GE(quantity, 0);
    EXPECT_FALSE(order->dbgOrderDetail->columnTitle(quantity).remove(u' ').endsWith(QStringLiteral("(F2)")))
        << order->dbgOrderDetail->columnTitle(quantity).toStdString();
    int saves = 0;
    QObject::connect(order->btnSave, &QAbstractButton::clicked, order, [&saves] { ++saves; });
    if (order->IsShowingOrderList)
        order->SwitchContainer_OneOrderBetweenOrderList();
    QApplication::setActiveWindow(order->window());
    // A new order, the focus in the detail grid, then F2.
    ASSERT_NE(order->btnAdd, nullptr);
    order->btnAdd->click();
    ASSERT_TRUE(order->btnSave->isVisible() && order->btnSave->isEnabled());
    order->dbgOrderDetail->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), order->dbgOrderDetail);
    PressKey(order->dbgOrderDetail, Qt::Key_F2);
    EXPECT_EQ(saves, 1);
}
