#include "platform/widgets/alignlayout.h"
#include "tests/platformwidgets/widgettesting.h"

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
