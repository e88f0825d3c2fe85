/*
 * Checks how a form hands shared icon pictures to its buttons, menu items, pop-up menus and page
 * tabs. Image numbers can be set on these at any time, but pictures appear only after
 * AssignBaseImages runs on the form that owns them; after that, changes of number and items or
 * pages added later pick up their pictures. Shows compares an icon pixel by pixel with the shared
 * picture of the same number, and GetBaseImage keeps small pictures once made.
 */
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/controlfactory.h"
#include "platform/widgets/button.h"
#include "platform/widgets/icontable.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

QImage pixels(const QPixmap &p)
{
    // Both sides are converted to one pixel format so the comparison depends only on the pixels.
    return p.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// -1: no picture; else the icon number whose picture the icon shows.
::testing::AssertionResult Shows(const QIcon &icon, int n)
{
    if (n < 0)
        return icon.isNull() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "has a picture";
    if (icon.isNull())
        return ::testing::AssertionFailure() << "no picture, expected icon " << n;
    // The icon is rendered at the table's icon size before comparing it with the shared picture.
    if (pixels(icon.pixmap(TIconTable::IconSize)) != pixels(BaseIcons().pixmap(n)))
        return ::testing::AssertionFailure() << "not the picture of icon " << n;
    return ::testing::AssertionSuccess();
}

// A form as the screens build it: buttons, a main menu with a submenu, a pop-up menu it
// owns (made without a parent) and a page control.
struct TSampleForm {
    // Members are initialised in declaration order, so form must come first for the controls that
    // take it as parent. The two pages start without a parent and are given one by addTab.
    QWidget form;
    TButton *ok = new TButton(QStringLiteral("确定"), &form);
    TButton *plain = new TButton(QStringLiteral("关闭"), &form);
    QMenuBar *bar = new QMenuBar(&form);
    QMenu *file = bar->addMenu(QStringLiteral("文件"));
    QAction *refresh = file->addAction(QStringLiteral("刷新"));
    QAction *noImage = file->addAction(QStringLiteral("退出"));
    QMenu *sub = file->addMenu(QStringLiteral("日期"));
    QAction *calendar = sub->addAction(QStringLiteral("日历"));
    QMenu *popup = CreatePopupMenu(&form);
    QAction *edit = popup->addAction(QStringLiteral("修改"));
    QTabWidget *pages = new QTabWidget(&form);
    QWidget *hintPage = new QWidget;
    QWidget *plainPage = new QWidget;

    // Numbers go to a button, a top-level item, a submenu item, the pop-up item and the first tab;
    // plain, noImage and the second tab keep none.
    TSampleForm()
    {
        ok->setImageIndex(16);
        SetActionImageIndex(refresh, 28);
        SetActionImageIndex(calendar, 156);
        SetActionImageIndex(edit, 4);
        pages->addTab(hintPage, QStringLiteral("提示"));
        pages->addTab(plainPage, QStringLiteral("其他"));
        SetPageImageIndex(hintPage, 224);
    }
};

} // namespace

class BaseImageTest : public TWithApp, public ::testing::Test {};

TEST_F(BaseImageTest, FormsHandTheSharedImagesToButtonsMenusAndPageControls)
{
    TSampleForm f;
    // Image numbers alone show nothing until the form hands over the shared images.
    EXPECT_FALSE(f.ok->usesBaseImages());
    EXPECT_TRUE(Shows(f.refresh->icon(), -1));
    EXPECT_TRUE(Shows(f.pages->tabIcon(0), -1));
    EXPECT_EQ(ActionImageIndex(f.refresh), 28);
    EXPECT_EQ(ActionImageIndex(f.noImage), -1);
    EXPECT_EQ(PageImageIndex(f.hintPage), 224);

    // A second form exists before the hand-over to show that AssignBaseImages touches only the
    // form it is given.
    TSampleForm other;
    AssignBaseImages(&f.form);
    EXPECT_TRUE(f.ok->usesBaseImages());
    EXPECT_FALSE(f.plain->usesBaseImages()) << "a button without an image number keeps none";
    EXPECT_TRUE(Shows(f.refresh->icon(), 28));
    EXPECT_TRUE(Shows(f.noImage->icon(), -1));
    EXPECT_TRUE(Shows(f.calendar->icon(), 156)) << "submenus too";
    EXPECT_TRUE(Shows(f.edit->icon(), 4)) << "pop-up menus the form owns";
    EXPECT_TRUE(Shows(f.pages->tabIcon(0), 224));
    EXPECT_TRUE(Shows(f.pages->tabIcon(1), -1));
    EXPECT_TRUE(Shows(other.refresh->icon(), -1)) << "another form is left alone";
    EXPECT_FALSE(other.ok->usesBaseImages());
}

TEST_F(BaseImageTest, ItemsAndPagesFollowTheirNumbersAfterTheHandOver)
{
    TSampleForm f;
    AssignBaseImages(&f.form);

    SetActionImageIndex(f.refresh, 48);
    EXPECT_TRUE(Shows(f.refresh->icon(), 48));
    // Setting -1 removes the picture again.
    SetActionImageIndex(f.refresh, -1);
    EXPECT_TRUE(Shows(f.refresh->icon(), -1));

    // Items numbered before they join a menu, and a submenu added later.
    auto *later = new QAction(QStringLiteral("问"), f.popup);
    SetActionImageIndex(later, 152);
    f.popup->addAction(later);
    EXPECT_TRUE(Shows(later->icon(), 152));
    // A submenu built and numbered while detached gets its picture once it joins the pop-up.
    QMenu *more = new QMenu(QStringLiteral("更多"), f.popup);
    QAction *warn = more->addAction(QStringLiteral("警告"));
    SetActionImageIndex(warn, 1056);
    f.popup->addMenu(more);
    EXPECT_TRUE(Shows(warn->icon(), 1056));

    SetPageImageIndex(f.plainPage, 17);
    EXPECT_TRUE(Shows(f.pages->tabIcon(1), 17));
    // A page numbered before it is added shows its picture once the insertion is over.
    auto *third = new QWidget;
    SetPageImageIndex(third, 49);
    f.pages->insertTab(0, third, QStringLiteral("第三"));
    // Processing events lets the deferred update run; the older tabs keep their pictures while
    // shifting to indexes 1 and 2.
    QApplication::processEvents();
    EXPECT_TRUE(Shows(f.pages->tabIcon(0), 49));
    EXPECT_TRUE(Shows(f.pages->tabIcon(1), 224));
    EXPECT_TRUE(Shows(f.pages->tabIcon(2), 17));
}

TEST_F(BaseImageTest, SmallPicturesAreMadeOnce)
{
    const QPixmap first = GetBaseImage(156);
    EXPECT_EQ(first.size(), QSize(16, 16));
    // An equal cache key shows the second call returns the stored pixmap; the number
    // BaseImageCount is out of range and gives a null pixmap.
    EXPECT_EQ(GetBaseImage(156).cacheKey(), first.cacheKey());
    EXPECT_TRUE(GetBaseImage(BaseImageCount).isNull());
}
