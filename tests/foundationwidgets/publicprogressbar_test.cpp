#include "foundation/progresswindow.h"
#include "foundation/widgets/publicprogressbar.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QProgressBar>
#include <gtest/gtest.h>

TEST(PublicProgressBarTest, PoolMakesWindowsThatShowTheSteps)
{
    TestApp();
    InstallPublicProgressBar();
    TProgressWindow *w = GetPooledProgressBar(QStringLiteral("导入"), 10);
    auto *form = dynamic_cast<TfrmPublicProgressBar *>(w);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(634, 20));
    EXPECT_EQ(form->ProgressBar1->geometry(), QRect(0, 0, 634, 20));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("导入")); // the title from the start
    for (int i = 0; i < 3; ++i)
        StepPooledProgressBar(w, QStringLiteral("商品"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("导入 3 / 10 商品"));
    EXPECT_EQ(form->ProgressBar1->value(), 3);
    EXPECT_EQ(form->ProgressBar1->maximum(), 10);
    ReleasePooledProgressBar(w);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ProgressBar1->value(), 10);
    // The same window comes back with the new title, never the last use's caption.
    TProgressWindow *again = GetPooledProgressBar(QStringLiteral("导出"), 4);
    EXPECT_EQ(again, w);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("导出"));
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    ReleasePooledProgressBar(again);

    // A step a row of a million rows moves the bar a thousand times, not a million, and the
    // bar still ends full.
    TProgressWindow *rows = GetPooledProgressBar(QStringLiteral("加载"), 1000000);
    int moves = 0;
    QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, [&moves] { ++moves; });
    for (int i = 0; i < 2500; ++i)
        StepPooledProgressBar(rows, QStringLiteral("商品"));
    EXPECT_GE(form->ProgressBar1->value(), 2000);
    EXPECT_LE(form->ProgressBar1->value(), 2500);
    for (int i = 2500; i < 1000000; ++i)
        StepPooledProgressBar(rows, QStringLiteral("商品"));
    EXPECT_EQ(form->ProgressBar1->value(), 1000000);
    EXPECT_LE(moves, 1001);
    EXPECT_GE(moves, 999);
    ReleasePooledProgressBar(rows);
    FreeProgressBarPool();
    SetProgressWindowFactory({});
}
