#include "platform/widgets/alignlayout.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QResizeEvent>
#include <gtest/gtest.h>

class AlignTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
};

// The message dialog's arrangement: a top panel, two bottom panels and a client memo.
TEST_F(AlignTest, EdgesThenClient)
{
    QWidget form;
    form.resize(506, 300);
    auto *top = new QWidget(&form);
    top->setGeometry(0, 0, 10, 88);
    auto *bottom = new QWidget(&form);
    bottom->setGeometry(0, 240, 10, 60);
    auto *setting = new QWidget(&form);
    setting->setGeometry(0, 215, 10, 25);
    auto *client = new QWidget(&form);
    SetControlAlign(top, TAlign::Top);
    SetControlAlign(bottom, TAlign::Bottom);
    SetControlAlign(setting, TAlign::Bottom);
    SetControlAlign(client, TAlign::Client);
    EXPECT_EQ(top->geometry(), QRect(0, 0, 506, 88));
    EXPECT_EQ(bottom->geometry(), QRect(0, 240, 506, 60));
    EXPECT_EQ(setting->geometry(), QRect(0, 215, 506, 25));
    EXPECT_EQ(client->geometry(), QRect(0, 88, 506, 127));
    form.show(); // resizes reach the layout from here on

    setting->hide(); // a hidden control takes no room
    EXPECT_EQ(client->geometry(), QRect(0, 88, 506, 152));
    top->resize(top->width(), 120); // a panel that changes its height re-aligns the rest
    EXPECT_EQ(client->geometry(), QRect(0, 120, 506, 120));
    form.resize(600, 400); // so does the form
    EXPECT_EQ(bottom->geometry(), QRect(0, 340, 600, 60));
    EXPECT_EQ(client->geometry(), QRect(0, 120, 600, 220));
}

TEST_F(AlignTest, LeftAndRightShareTheHeightBetweenTopAndBottom)
{
    QWidget form;
    form.resize(300, 200);
    auto *top = new QWidget(&form);
    top->resize(10, 20);
    auto *left = new QWidget(&form);
    left->resize(50, 10);
    auto *right = new QWidget(&form);
    right->resize(40, 10);
    auto *client = new QWidget(&form);
    SetControlAlign(top, TAlign::Top);
    SetControlAlign(left, TAlign::Left);
    SetControlAlign(right, TAlign::Right);
    SetControlAlign(client, TAlign::Client);
    EXPECT_EQ(left->geometry(), QRect(0, 20, 50, 180));
    EXPECT_EQ(right->geometry(), QRect(260, 20, 40, 180));
    EXPECT_EQ(client->geometry(), QRect(50, 20, 210, 180));
}

namespace {

// A strip that places part of its content itself on every resize, the way a chart strip
// keeps its pie square at its right end: it learns its size only from the resize it is sent.
class TRightPinningStrip final : public QWidget {
public:
    explicit TRightPinningStrip(QWidget *parent) : QWidget(parent), pinned(new QWidget(this)) {}
    QWidget *const pinned;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        const int side = event->size().height();
        pinned->setGeometry(event->size().width() - side, 0, side, side);
    }
};

} // namespace

// A strip that stays hidden until it has something to show, while its form changes width
// (or it changes height itself): once shown it spans the form, and both its aligned
// children and the content it places itself follow its final size.
TEST_F(AlignTest, AStripShownAfterItsFormGrewLaysOutItsChildrenAtTheFullWidth)
{
    QWidget form;
    form.resize(400, 300);
    auto *strip = new TRightPinningStrip(&form);
    strip->setGeometry(0, 0, 400, 80);
    auto *left = new QWidget(strip);
    left->resize(100, 10);
    auto *client = new QWidget(strip);
    SetControlAlign(strip, TAlign::Top);
    SetControlAlign(left, TAlign::Left);
    SetControlAlign(client, TAlign::Client);
    strip->hide();
    form.show();

    form.resize(900, 300); // the form grows while the strip is hidden
    strip->show();
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 900, 80));
    EXPECT_EQ(left->geometry(), QRect(0, 0, 100, 80));
    EXPECT_EQ(client->geometry(), QRect(100, 0, 800, 80));
    EXPECT_EQ(strip->pinned->geometry(), QRect(820, 0, 80, 80));

    // Hidden again, the form narrows and the strip takes a new height before it shows.
    strip->hide();
    form.resize(600, 300);
    strip->resize(strip->width(), 100);
    strip->show();
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 600, 100));
    EXPECT_EQ(client->geometry(), QRect(100, 0, 500, 100));
    EXPECT_EQ(strip->pinned->geometry(), QRect(500, 0, 100, 100));
}
