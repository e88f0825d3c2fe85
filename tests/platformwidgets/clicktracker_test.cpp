/*
 * Checks that TImage, TLabel and TPanel emit clicked only for a left press followed by a left
 * release inside the widget, driving each with synthetic mouse events. Each case builds a fresh
 * control so that no press state leaks between cases. A second release after each case shows that
 * a completed or abandoned press is used up.
 */
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <functional>
#include <gtest/gtest.h>

namespace {

void SendMouse(QWidget &w, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    // The held-buttons state carries the button only on a press; on a release it is NoButton, as
    // after the button has gone up.
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

struct TClickCase {
    const char *name;
    Qt::MouseButton button;
    bool press;
    QPoint releaseAt;
    int clicks;
};

// The picture, the label and the panel share one rule: a left press and a release inside.
template <class TControl>
void CheckClicks(const char *control)
{
    const TClickCase cases[] = {
        {"press and release inside", Qt::LeftButton, true, {5, 5}, 1},
        {"release outside", Qt::LeftButton, true, {500, 5}, 0},
        {"right button", Qt::RightButton, true, {5, 5}, 0},
        {"release without press", Qt::LeftButton, false, {5, 5}, 0},
    };
    for (const TClickCase &c : cases) {
        SCOPED_TRACE(std::string(control) + ": " + c.name);
        TControl w;
        // At 40 by 20 pixels, the point (5, 5) lies inside the control and (500, 5) lies outside
        // it.
        w.resize(40, 20);
        int clicks = 0;
        // The counter is captured by reference; this holds because w is destroyed at the end of
        // the same iteration.
        QObject::connect(&w, &TControl::clicked, [&clicks] { ++clicks; });
        if (c.press)
            SendMouse(w, QEvent::MouseButtonPress, c.button, {5, 5});
        SendMouse(w, QEvent::MouseButtonRelease, c.button, c.releaseAt);
        EXPECT_EQ(clicks, c.clicks);
        // A second release after a completed or abandoned click is no click.
        SendMouse(w, QEvent::MouseButtonRelease, c.button, {5, 5});
        EXPECT_EQ(clicks, c.clicks);
    }
}

} // namespace

TEST(ClickTrackerTest, PictureLabelAndPanelClickAlike)
{
    TestApp();
    CheckClicks<TImage>("TImage");
    CheckClicks<TLabel>("TLabel");
    CheckClicks<TPanel>("TPanel");
}
