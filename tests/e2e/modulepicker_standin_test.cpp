// The module picker over the modules of the demo account set, loaded from the real stand-in
// by the whole start-up, plus a few modules of our own where the demo has none of the kind:
// the business heads 10100 and 10200 start boxes of their own and 10150 joins 10100's; a
// system module numbered 9900 starts nothing; the navigation map of the whole system starts
// no box and is not listed (its code under a number that heads nothing is listed); a click
// on an item answers its number (read after the last ",", so a name holding ", " does no
// harm); a click beside the boxes answers 0, also after an earlier choice. Picture: the
// picker over the demo.
#include "devtools/modulepicker.h"
#include "metadata/core/moduleclass.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/platformwidgets/fixedscreen.h"
#include "tests/platformwidgets/screenshottesting.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>

namespace {

constexpr int ScreenWidth = 1366;

class ModulePickerE2E : public TFixedScreenOf<ScreenWidth, 768>, public TDemoMainWindowE2E {
protected:
    void SetUp() override
    {
        TDemoMainWindowE2E::SetUp();
        FreeModulePicker();
    }
    void TearDown() override
    {
        FreeModulePicker();
        TDemoMainWindowE2E::TearDown();
    }
    void AddModule(int number, const QString &code, const QString &name)
    {
        auto module = std::make_unique<TModuleClass>();
        module->ModuleNo = number;
        module->ModuleCode = code;
        module->ModuleName = name;
        module->ModuleTypeCode = QStringLiteral("BaseData");
        ctx().Metadata.Modules.Append(std::move(module));
    }
    // Shows the picker; `look` runs while it shows and must close it. Whatever `look` leaves
    // open is closed, so that a failed check never leaves the test waiting.
    int Pick(const std::function<void(TfrmSelectModule &)> &look)
    {
        WhenModalShown([look] {
            TfrmSelectModule *picker = ExistingModulePicker();
            if (!picker || !picker->isVisible()) {
                ADD_FAILURE() << "the picker did not show";
                return;
            }
            look(*picker);
            if (picker->isVisible()) {
                ADD_FAILURE() << "the picker stayed open";
                picker->reject();
            }
        });
        return ShowModulePicker(ctx());
    }

    static void Click(QWidget *target, const QPoint &at)
    {
        const QPointF global = target->mapToGlobal(QPointF(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
    static QListWidgetItem *FindItem(const TfrmSelectModule &picker, const QString &text, int *box = nullptr)
    {
        for (size_t b = 0; b < picker.ListBoxes.size(); ++b)
            for (QListWidgetItem *item : picker.ListBoxes[b]->findItems(text, Qt::MatchExactly)) {
                if (box)
                    *box = int(b);
                return item;
            }
        return nullptr;
    }
    static void ClickItem(const TfrmSelectModule &picker, const QString &text)
    {
        QListWidgetItem *item = FindItem(picker, text);
        ASSERT_NE(item, nullptr) << text.toStdString();
        QListWidget *box = item->listWidget();
        box->scrollToItem(item);
        Click(box->viewport(), box->visualItemRect(item).center());
    }
    // A click on the window's surface where no box lies.
    static void ClickBeside(TfrmSelectModule &picker)
    {
        QWidget *surface = picker.Surface;
        ASSERT_NE(surface, nullptr);
        const QPoint corner(surface->width() - 4, surface->height() - 4);
        ASSERT_EQ(surface->childAt(corner), nullptr);
        Click(surface, corner);
    }
    static QStringList Items(const QListWidget *box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->item(i)->text();
        return texts;
    }
};

} // namespace

TEST_F(ModulePickerE2E, ModulesAreGroupedUnderTheirHeadsAndAClickAnswersTheNumber)
{
    StartMainWindow(true);
    AddModule(10100, QStringLiteral("frmFixtureHeadA"), QStringLiteral("测试组甲"));
    AddModule(10150, QStringLiteral("frmFixtureMemberA"), QStringLiteral("测试组甲成员"));
    // The navigation map's code under a number that heads nothing is listed like any module.
    AddModule(10160, QStringLiteral("frmMapSystemNavigation"), QStringLiteral("测试导航"));
    AddModule(10200, QStringLiteral("frmFixtureHeadB"), QStringLiteral("测试组乙"));
    AddModule(9900, QStringLiteral("frmFixtureSystem"), QStringLiteral("测试系统模块"));

    const int chosen = Pick([this](TfrmSelectModule &picker) {
        EXPECT_EQ(picker.objectName(), QStringLiteral("frmSelectModule"));
        EXPECT_TRUE(picker.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(picker.windowState().testFlag(Qt::WindowMaximized));
        EXPECT_NEAR(picker.windowOpacity(), 200.0 / 255.0, 0.01);
        EXPECT_EQ(picker.palette().color(QPalette::Window), QColor(Qt::black));
        ASSERT_GT(picker.ListBoxes.size(), size_t(2));

        // The first box holds the system modules, in registry order.
        const QStringList first = Items(picker.ListBoxes[0]);
        ASSERT_FALSE(first.isEmpty());
        EXPECT_EQ(first.first(), QStringLiteral("模块, 1"));
        EXPECT_TRUE(first.contains(QStringLiteral("出入方向, 36")));

        // The navigation map of the system is no item and starts no box.
        for (const QListWidget *box : picker.ListBoxes)
            for (const QString &text : Items(box))
                EXPECT_FALSE(text.endsWith(QLatin1String(", 10000"))) << text.toStdString();

        // Every later box starts with a business module numbered a multiple of 100, and each
        // such module starts one.
        for (size_t b = 1; b < picker.ListBoxes.size(); ++b) {
            const QStringList texts = Items(picker.ListBoxes[b]);
            ASSERT_FALSE(texts.isEmpty());
            const int head = TfrmSelectModule::ModuleNoOfItemText(texts.first());
            EXPECT_TRUE(head > 9999 && head % 100 == 0) << texts.first().toStdString();
            for (int i = 1; i < texts.size(); ++i) {
                const int number = TfrmSelectModule::ModuleNoOfItemText(texts[i]);
                EXPECT_FALSE(number > 9999 && number % 100 == 0) << texts[i].toStdString();
            }
        }
        const struct {
            const char16_t *item;
            const char16_t *boxHead; // the first item of the box holding it
        } members[] = {
            {u"商品, 12008", u"商品资料, 12000"},
            {u"采购订单, 13001", u"采购管理, 13000"},
            {u"采购报表, 13100", u"采购报表, 13100"},
            {u"测试组甲, 10100", u"测试组甲, 10100"},
            {u"测试组甲成员, 10150", u"测试组甲, 10100"},
            {u"测试导航, 10160", u"测试组甲, 10100"},
            {u"测试组乙, 10200", u"测试组乙, 10200"},
            {u"测试系统模块, 9900", u"测试组乙, 10200"},
        };
        for (const auto &m : members) {
            SCOPED_TRACE(QString::fromUtf16(m.item).toStdString());
            int box = -1;
            ASSERT_NE(FindItem(picker, QString::fromUtf16(m.item), &box), nullptr);
            EXPECT_EQ(Items(picker.ListBoxes[size_t(box)]).first(), QString::fromUtf16(m.boxHead));
        }
        int boxA = -1, boxB = -1, boxPurchase = -1, boxPurchaseReport = -1;
        FindItem(picker, QStringLiteral("测试组甲, 10100"), &boxA);
        FindItem(picker, QStringLiteral("测试组乙, 10200"), &boxB);
        FindItem(picker, QStringLiteral("采购管理, 13000"), &boxPurchase);
        FindItem(picker, QStringLiteral("采购报表, 13100"), &boxPurchaseReport);
        EXPECT_NE(boxA, boxB);
        EXPECT_EQ(boxPurchaseReport, boxPurchase + 1);

        // 192 x 240 boxes, seven to a row of 1366 pixels, the eighth box opening a new row.
        for (size_t b = 0; b < picker.ListBoxes.size(); ++b) {
            SCOPED_TRACE(b);
            const QRect r = picker.ListBoxes[b]->geometry();
            EXPECT_EQ(r, QRect(int(b % 7) * 192, int(b / 7) * 240, 192, 240));
        }

        SaveScreenshot(&picker, QStringLiteral("devtools-picker"));
        ClickItem(picker, QStringLiteral("商品, 12008"));
    });
    EXPECT_EQ(chosen, 12008);
}

TEST_F(ModulePickerE2E, OneInstanceAnswersEachShowingAfresh)
{
    StartMainWindow(true);
    AddModule(10100, QStringLiteral("frmFixtureHeadA"), QStringLiteral("测试组甲"));
    AddModule(10199, QStringLiteral("frmFixtureComma"), QStringLiteral("甲, 乙"));

    EXPECT_EQ(Pick([](TfrmSelectModule &picker) { ClickItem(picker, QStringLiteral("甲, 乙, 10199")); }), 10199);
    TfrmSelectModule *made = ExistingModulePicker();
    ASSERT_NE(made, nullptr);
    // A click beside the boxes answers nothing, whatever was chosen before.
    EXPECT_EQ(Pick([](TfrmSelectModule &picker) { ClickBeside(picker); }), 0);
    EXPECT_EQ(ExistingModulePicker(), made);
    EXPECT_EQ(Pick([](TfrmSelectModule &picker) { ClickItem(picker, QStringLiteral("模块, 1")); }), 1);
    EXPECT_EQ(Pick([](TfrmSelectModule &picker) { picker.reject(); }), 0);
}
