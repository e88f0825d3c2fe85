// The module-path bar: its controls and figures, showing it for a module (visible buttons,
// captions, images, placement on the screen, the pointer), the path buttons of a screen bar,
// and pointing at a bar button, which keeps the bar up while the module opens; every path
// button opens its module through the shared floating opening.
#include "shell/modulepath/modulepathbar.h"
#include "shell/modulepath/modulepathevents.h"
#include "shell/modulepath/modulepathservices.h"
#include "foundation/widgets/controlhelpers.h"
#include "platform/errors.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/image.h"
#include "platform/widgets/ownerlist.h"
#include "shell/map/basemap.h"
#include "shell/search/moduleformcontrolclass.h"
#include "tests/shell/mainwindowfixture.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <functional>

namespace {

// A screen that notes whether the bar's hiding on deactivation was suspended while it was
// being opened, and can fail to open.
struct TProbeLog {
    // Number of times a probe screen's ShowForm ran since the log was last reset.
    int Shown = 0;
    // True when, during ShowForm, the bar existed and its deactivation handler was cleared,
    // meaning the bar would not hide itself while the screen opened.
    bool HidingSuspended = false;
    // When set, ShowForm records its figures and then throws. Recording first lets a test check
    // the suspension even on a failing open.
    bool Throw = false;
};

// A function-local static gives one log that probe screens and tests share. SetUp and each loop
// iteration reset it by assigning a fresh value.
TProbeLog &ProbeLog()
{
    static TProbeLog log;
    return log;
}

class TfrmProbe final : public TModuleForm {
public:
    using TModuleForm::TModuleForm;
    void ShowForm() override
    {
        TProbeLog &log = ProbeLog();
        ++log.Shown;
        // An empty deactivation handler counts as suspended hiding. Without the null check, a
        // missing bar would be passed to OnDeactivate.
        log.HidingSuspended = ModulePathForm() && !TModulePathEvents::OnDeactivate(ModulePathForm());
        if (log.Throw)
            throw EAppError(QStringLiteral("probe screen failed to open"));
        TModuleForm::ShowForm();
    }
};

class ModulePathBarTest : public TMainWindowFixture {
protected:
    // The paths must be set before the services are installed and the bar is created, because the
    // bar's button count comes from the longest path present at creation. With these paths it is
    // 3, from "5000,2000,3500".
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        ProbeLog() = TProbeLog();
        TModuleMetadata &md = ctx().Metadata;
        // Module 50001 (code frmProbe) is the second entry of frmSaleReport's path, so it lands on
        // button 1.
        AddModule(md, 50001, QStringLiteral("frmProbe"), QStringLiteral("Other"), QStringLiteral("探针"));
        // Opening frmProbe through the shell now builds a TfrmProbe, whose ShowForm writes to the
        // log.
        ctx().FormFactory->RegisterClass(QStringLiteral("TfrmProbe"), [](TAppContext &c, const QString &name) {
            return new TfrmProbe(c, name);
        });
        // Distinct image indices let the tests tell each entry's image apart and check that the
        // hot image is the next index.
        md.Modules.GetModuleByNo(5000)->ImageIndex = 40;
        md.Modules.GetModuleByNo(1000)->ImageIndex = 44;
        md.Modules.GetModuleByNo(2000)->ImageIndex = 48;
        md.Modules.GetModuleByNo(3500)->ImageIndex = 52;
        setPath("frmGoods", "5000");
        setPath("frmSaleOrder", "5000,1000");
        setPath("frmPurchaseOrder", "5000,2000,3500");
        setPath("frmCustomer", "5000,777,1000"); // 777 names no module
        setPath("frmSaleReport", "5000,50001");
        InstallModulePathServices(ctx());
        ctx().CreateModulePathForm(ctx());
        ASSERT_NE(ModulePathForm(), nullptr);
    }
    void TearDown() override
    {
        // The bar is freed before the fixture tears down the window and context it was built in.
        FreeModulePathForm();
        TMainWindowFixture::TearDown();
    }

    void setPath(const char *code, const char *path)
    {
        ctx().Metadata.Modules.GetModuleByCode(QLatin1String(code))->ModulePath = QLatin1String(path);
    }
    const TModuleClass &module(const char *code) { return *ctx().Metadata.Modules.GetModuleByCode(QLatin1String(code)); }
    // Looks the name up among the components owned by the bar and returns nullptr when there is
    // none.
    QWidget *control(const QString &name) { return FindOwnedComponentAs<QWidget>(ModulePathForm(), name); }
    TButton *button(int i) { return qobject_cast<TButton *>(control(QStringLiteral("Button_") + QString::number(i))); }
    // The pointer is placed first because showing centres the bar on the pointer's current
    // position.
    void showAt(const char *code, QPoint mouse)
    {
        QCursor::setPos(mouse);
        ShowModulePathBar(ctx(), module(code), nullptr);
    }
    static QRect screenRect() { return QGuiApplication::primaryScreen()->geometry(); }
};

// Layout before any path is shown: buttons are 120 wide and arrows 36, with a 4-pixel gap on each
// side of every arrow. That gives lefts 0, 124, 164, 288 and 328, and a total width of 328 + 120 =
// 448. The height is 38, the 36-pixel row plus 2.
TEST_F(ModulePathBarTest, TheBarCarriesOneButtonPerEntryOfTheLongestPath)
{
    QWidget *form = ModulePathForm();
    EXPECT_EQ(MaxModulePathLength(), 3);
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(form->isVisible());

    const struct {
        const char *name;
        bool isButton;
        QRect geometry;
    } cases[] = {
        {"Button_0", true, {0, 0, 120, 36}},  {"image_1", false, {124, 0, 36, 36}},
        {"Button_1", true, {164, 0, 120, 36}}, {"image_2", false, {288, 0, 36, 36}},
        {"Button_2", true, {328, 0, 120, 36}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *w = control(QLatin1String(c.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), c.geometry);
        if (c.isButton) {
            auto *b = qobject_cast<TButton *>(w);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->text().isEmpty());
            // Index 8 is the placeholder image the buttons carry until a path fills them in.
            EXPECT_EQ(b->imageIndex(), 8);
            EXPECT_TRUE(OnClick(b));
            EXPECT_TRUE(TModulePathEvents::OnMouseEnter(b));
        } else {
            auto *arrow = qobject_cast<TImage *>(w);
            ASSERT_NE(arrow, nullptr);
            EXPECT_FALSE(arrow->picture().isNull());
        }
    }
    EXPECT_EQ(control(QStringLiteral("image_0")), nullptr) << "no arrow before the first button";
    EXPECT_EQ(control(QStringLiteral("Button_3")), nullptr);
    EXPECT_EQ(form->size(), QSize(448, 38));

    // It hides itself when it loses activation.
    form->show();
    // A synthetic WindowDeactivate drives the bar's hide-on-deactivate handler without needing a
    // real focus change.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(form, &deactivate);
    EXPECT_TRUE(form->isHidden());
}

TEST_F(ModulePathBarTest, AnEmptyRegistryGivesABarWithoutButtons)
{
    // Clearing every path before recreating the bar makes the longest path length 0, so the bar is
    // built with no controls at all.
    for (const auto &m : ctx().Metadata.Modules.Items())
        m->ModulePath.clear();
    CreateModulePathForm(ctx());
    EXPECT_EQ(MaxModulePathLength(), 0);
    EXPECT_TRUE(OwnedComponents(ModulePathForm()).isEmpty());
    // With no controls, showing leaves the width at 0 instead of indexing a button that does not
    // exist.
    ShowModulePathBar(ctx(), module("frmGoods"), nullptr); // nothing to show, nothing breaks
    EXPECT_EQ(ModulePathForm()->width(), 0);
}

// Widths follow the layout above: one entry gives 120, two give 120 + 4 + 36 + 4 + 120 = 284, and
// three give 448. The bar is centred on the pointer, so 400 - 120/2 = 340 for one entry, and it is
// clamped to the screen edges.
TEST_F(ModulePathBarTest, ShowingFitsTheBarToThePathAndKeepsItOnTheScreen)
{
    const QRect screen = screenRect();
    const int y = screen.top() + 300;
    struct Expected {
        const char *code;
        QPoint mouse;
        QStringList captions; // of the visible buttons
        int width;
        int left;
    };
    const Expected cases[] = {
        // A path of one entry: one button, no arrow, centred on the pointer.
        {"frmGoods", {screen.left() + 400, y}, {QStringLiteral("系统导航")}, 120, screen.left() + 340},
        // Near the right edge the bar moves left until it fits.
        {"frmPurchaseOrder", {screen.right() - 10, y},
         {QStringLiteral("系统导航"), QStringLiteral("采购管理"), QStringLiteral("子地图")}, 448,
         screen.right() + 1 - 448},
        // Near the left edge it starts at the edge.
        {"frmSaleOrder", {screen.left() + 5, y}, {QStringLiteral("系统导航"), QStringLiteral("销售管理")}, 284,
         screen.left()},
        // A number that names no module keeps its place, blank and without a module.
        {"frmCustomer", {screen.left() + 400, y},
         {QStringLiteral("系统导航"), QString(), QStringLiteral("销售管理")}, 448, screen.left() + 400 - 224},
        // Shrinking again after a longer path hides what lies beyond.
        {"frmGoods", {screen.left() + 400, y}, {QStringLiteral("系统导航")}, 120, screen.left() + 340},
    };
    QWidget *form = ModulePathForm();
    for (const Expected &c : cases) {
        SCOPED_TRACE(c.code);
        showAt(c.code, c.mouse);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->width(), c.width);
        EXPECT_EQ(form->height(), 38);
        EXPECT_EQ(form->x(), c.left);
        // The bar's vertical centre sits 4 pixels above the pointer: y minus half of 38, minus 4.
        EXPECT_EQ(form->y(), y - 19 - 4);

        // Entry i of the path feeds button i. An unknown number such as 777 finds no module, so
        // its button expects image indices of -1.
        const QStringList path = module(c.code).ModulePath.split(u',');
        for (int i = 0; i < MaxModulePathLength(); ++i) {
            SCOPED_TRACE(i);
            const bool visible = i < c.captions.size();
            EXPECT_EQ(!button(i)->isHidden(), visible);
            if (i > 0) {
                // Arrow i precedes button i. Because no image_0 exists, arrows are checked only
                // from index 1.
                EXPECT_EQ(!control(QStringLiteral("image_") + QString::number(i))->isHidden(), visible);
            }
            if (!visible)
                continue;
            EXPECT_EQ(button(i)->text(), c.captions[i]);
            const TModuleClass *entry = ctx().Metadata.Modules.GetModuleByNo(path[i].toInt());
            EXPECT_EQ(HelpContextObject<TModuleClass>(button(i)), entry);
            EXPECT_EQ(button(i)->imageIndex(), entry ? entry->ImageIndex : -1);
            EXPECT_EQ(button(i)->hotImageIndex(), entry ? entry->ImageIndex + 1 : -1);
        }
        // Some platforms refuse to move the pointer. Where it can be moved, showing puts it on the
        // centre of the last visible button.
        if (CanMoveMousePointer()) {
            TButton *last = button(int(c.captions.size()) - 1);
            EXPECT_EQ(QCursor::pos(), last->mapToGlobal(QPoint(last->width() / 2, last->height() / 2)));
        }
    }
}

// Unlike the floating bar, a screen bar drops unknown numbers entirely, with no blank button and
// no arrow. It returns the number of buttons made, leaves top unchanged and advances left by the
// width it used.
TEST_F(ModulePathBarTest, AScreenBarSkipsNumbersThatNameNoModuleWithoutAnArrow)
{
    const struct {
        const char *path;
        QStringList captions;
    } cases[] = {
        {"5000", {QStringLiteral("系统导航")}},
        {"777,5000", {QStringLiteral("系统导航")}}, // the first known entry has no arrow
        {"5000,777,1000", {QStringLiteral("系统导航"), QStringLiteral("销售管理")}},
        {"5000,2000,3500", {QStringLiteral("系统导航"), QStringLiteral("采购管理"), QStringLiteral("子地图")}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        TModuleClass m;
        m.ModulePath = QLatin1String(c.path);
        QWidget screen;
        int top = 2, left = 10;
        // The 40 passed in becomes the button height, and buttons come out 112 wide.
        EXPECT_EQ(CreateModulePathButtons(ctx(), m, &screen, &screen, 40, top, left), c.captions.size());
        EXPECT_EQ(top, 2);

        const QList<QObject *> made = OwnedComponents(&screen);
        // n buttons need n - 1 arrows between them, so 3 entries give 5 components and an empty
        // path gives none.
        ASSERT_EQ(made.size(), c.captions.size() * 2 - (c.captions.isEmpty() ? 0 : 1));
        // Buttons and arrows are packed with no gaps, starting at the given left of 10. Arrows are
        // 32 square and sit 4 below the top.
        int x = 10, b = 0;
        for (QObject *o : made) {
            auto *w = qobject_cast<QWidget *>(o);
            if (auto *arrow = qobject_cast<TImage *>(w)) {
                EXPECT_EQ(arrow->geometry(), QRect(x, 2 + 4, 32, 32));
                x += 32;
            } else {
                auto *button = qobject_cast<TButton *>(w);
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->geometry(), QRect(x, 2, 112, 40));
                EXPECT_EQ(button->text(), c.captions[b++]);
                const TModuleClass *entry = HelpContextObject<TModuleClass>(button);
                ASSERT_NE(entry, nullptr);
                EXPECT_EQ(button->imageIndex(), entry->ImageIndex);
                EXPECT_TRUE(OnClick(button));
                x += 112;
            }
        }
        EXPECT_EQ(left, x);
    }
}

// Runs once with a succeeding open and once with a failing one. In both runs the bar's hiding must
// be suspended while the module opens and restored afterwards, so the exception path cannot leave
// the bar stuck on screen.
TEST_F(ModulePathBarTest, PointingAtAButtonKeepsTheBarUpWhileItsModuleOpens)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "opening fails" : "opening succeeds");
        ProbeLog() = TProbeLog();
        ProbeLog().Throw = fails;
        showAt("frmSaleReport", screenRect().center());
        QWidget *form = ModulePathForm();
        ASSERT_EQ(HelpContextObject<TModuleClass>(button(1)), &module("frmProbe"));

        // Called directly, the handler lets the probe's exception escape to the caller.
        if (fails)
            EXPECT_THROW(TModulePathClass::ModulePath_OnMouseEnter(ctx(), button(1)), EAppError);
        else
            TModulePathClass::ModulePath_OnMouseEnter(ctx(), button(1));
        EXPECT_EQ(ProbeLog().Shown, 1);
        EXPECT_TRUE(ProbeLog().HidingSuspended);
        // The hiding is back either way.
        ASSERT_TRUE(TModulePathEvents::OnDeactivate(form));
        form->show();
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(form, &deactivate);
        EXPECT_TRUE(form->isHidden());
    }
    // The non-map module opened in its tab.
    EXPECT_TRUE(tabNames().contains(QStringLiteral("frmProbe")));
}

TEST_F(ModulePathBarTest, ThePointerEnteringAButtonOpensItsModuleAndAFailureStaysInside)
{
    int reported = 0;
    // The default reporter is swapped for a counter so that an exception caught inside the Qt
    // event handler can be counted. The previous reporter is restored once the event has been
    // sent.
    const TErrorReporter previous = SetErrorReporter([&reported](const std::exception_ptr &) { ++reported; });
    ProbeLog().Throw = true;
    showAt("frmSaleReport", screenRect().center());
    QEvent enter(QEvent::Enter);
    // An Enter event delivered through Qt reaches the same handler. Here the exception must be
    // reported once and not propagate out of sendEvent.
    EXPECT_NO_THROW(QCoreApplication::sendEvent(button(1), &enter)); // reported, not passed into Qt
    SetErrorReporter(previous);
    EXPECT_EQ(ProbeLog().Shown, 1);
    EXPECT_EQ(reported, 1);
    // The failed open restores the deactivation handler here too.
    EXPECT_TRUE(TModulePathEvents::OnDeactivate(ModulePathForm()));

    // A blank button (a number naming no module) opens nothing, clicked or pointed at.
    showAt("frmCustomer", screenRect().center());
    const QStringList tabsBefore = tabNames();
    // The click handler exists and runs, but with no module attached it opens nothing, so the
    // Shown count and the tabs stay unchanged.
    EXPECT_TRUE(CallOnClick(button(1)));
    QCoreApplication::sendEvent(button(1), &enter);
    EXPECT_EQ(ProbeLog().Shown, 1);
    EXPECT_EQ(tabNames(), tabsBefore);
    EXPECT_EQ(forms().FindFormByName(QStringLiteral("frmMapSales")), nullptr);
}

// Module 1000 is the sales map. Opened from a path button, it becomes its own window placed just
// below that button.
TEST_F(ModulePathBarTest, AMapModuleOpensAsAWindowBelowTheButton)
{
    // Near the top, so that the map has room below the bar.
    showAt("frmSaleOrder", QPoint(screenRect().center().x(), screenRect().top() + 60));
    TButton *b = button(1);
    ASSERT_EQ(HelpContextObject<TModuleClass>(b), &module("frmMapSales"));
    ASSERT_TRUE(CallOnClick(b));
    TModuleForm *map = forms().FindFormByName(QStringLiteral("frmMapSales"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isWindow());
    const QPoint at = b->mapToGlobal(QPoint(0, 0));
    const QRect screen = screenRect();
    // The map is centred on the button's left edge and kept inside the screen. For example, with
    // the button at x=500 and a 300-wide map, left = 350, unless that would cross an edge.
    const int left = std::max(screen.left(), std::min(at.x() - map->width() / 2, screen.right() + 1 - map->width()));
    EXPECT_EQ(map->pos(), QPoint(left, at.y() + b->height()));
}

// A map floated from a menu button fades once left alone; opening the same map from a path
// button (a screen bar's or the floating bar's, clicked or pointed at) goes through the same
// opening as the menu buttons, which places it under the path button and stops the fading.
TEST_F(ModulePathBarTest, APathButtonStopsTheFadingOfAMapFloatedFromAMenuButton)
{
    auto *menuButton = new QWidget(main.get());
    RegisterOwnedComponent(main.get(), menuButton);
    menuButton->setGeometry(20, 40, 80, 24);
    SetHelpContextObject(menuButton, &module("frmMapSales"));
    auto *screenBar = new QWidget(main.get());
    screenBar->setGeometry(0, 0, 600, 40);
    int top = 2, left = 0;
    // The screen bar's buttons are owned by the main window but parented to screenBar.
    // frmSaleOrder's path gives 2 buttons.
    ASSERT_EQ(CreateModulePathButtons(ctx(), module("frmSaleOrder"), main.get(), screenBar, 36, top, left), 2);
    main->SkipStartUp(); // the logged-in state is the fixture's
    main->show();
    const QRect screen = screenRect();
    const QPoint nearTheTop(screen.left() + 400, screen.top() + 60);

    // The second path entry of "frmSaleOrder" is the sales map.
    const auto screenBarButton = [screenBar] {
        for (TButton *b : screenBar->findChildren<TButton *>())
            if (b->text() == QStringLiteral("销售管理"))
                return b;
        return static_cast<TButton *>(nullptr);
    };
    // Showing the floating bar again for each case keeps button 1 fresh and placed near the top,
    // which leaves room for the map below it.
    const auto floatingBarButton = [&] {
        showAt("frmSaleOrder", nearTheTop);
        return button(1);
    };
    const struct {
        const char *way;
        std::function<TButton *()> button;
        std::function<void(TButton *)> open;
    } cases[] = {
        {"a screen bar's button clicked", screenBarButton, [](TButton *b) { ASSERT_TRUE(CallOnClick(b)); }},
        {"a floating bar's button clicked", floatingBarButton, [](TButton *b) { ASSERT_TRUE(CallOnClick(b)); }},
        {"a floating bar's button pointed at", floatingBarButton,
         [this](TButton *b) { TModulePathClass::ModulePath_OnMouseEnter(ctx(), b); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.way);
        // Every case starts from a map floated from the menu button with fading switched on, so
        // its fade timer is running before the path button acts.
        ShowFloatModuleFormNear(menuButton, true);
        auto *map = qobject_cast<TfrmBaseMap *>(forms().FindFormByName(QStringLiteral("frmMapSales")));
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(map->TimerForAutoTransparent->isActive()) << "floated from the menu button: fading";

        TButton *b = c.button();
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(HelpContextObject<TModuleClass>(b), &module("frmMapSales"));
        c.open(b);
        // Opening again must reuse the existing map window and not create a second one.
        EXPECT_EQ(forms().FindFormByName(QStringLiteral("frmMapSales")), map) << "the same window, reused";
        EXPECT_FALSE(map->TimerForAutoTransparent->isActive());
        EXPECT_EQ(map->windowOpacity(), 1.0);
        EXPECT_TRUE(map->FadeOnMouseLeave) << "it fades again once the mouse has left it";
        const QPoint at = b->mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(map->y(), at.y() + b->height()) << "under the path button";
    }
    // The map persists across cases, so it is deleted once at the end of the test.
    delete forms().FindFormByName(QStringLiteral("frmMapSales"));
}

} // namespace
