#include "shell/mainwindow/generalformobject.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

// A form prepared for showing is centred on the main window, or on the screen before the
// main window shows, and always lies inside the screen's work area: a small main window
// at a screen corner (a desktop without a window manager leaves it there) must not push
// a dialog out of reach.
TEST(GeneralFormObjectTest, FormsAreCentredButNeverPlacedOffTheScreen)
{
    TestApp();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *name;
        QRect main; // empty: no main window shown
        QSize form;
        QPoint expected;
    } cases[] = {
        {"no main window: screen centre", {}, {400, 200},
         area.center() - QPoint(200, 100)},
        {"large main window: its centre", {area.left() + 100, area.top() + 100, 800, 600}, {400, 200},
         QRect(area.left() + 100, area.top() + 100, 800, 600).center() - QPoint(200, 100)},
        {"small main window at the top left corner", {area.left(), area.top(), 130, 50}, {400, 200},
         area.topLeft()},
        {"main window at the bottom right corner",
         {area.right() - 129, area.bottom() - 49, 130, 50}, {400, 200},
         QPoint(area.right() + 1 - 400, area.bottom() + 1 - 200)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget main;
        main.setObjectName(QStringLiteral("frmMain"));
        if (!c.main.isEmpty()) {
            main.setGeometry(c.main);
            main.show();
        }
        QWidget form;
        form.resize(c.form);
        InitGeneralForm(&form);
        EXPECT_EQ(form.pos(), c.expected);
        EXPECT_TRUE(area.contains(form.geometry()));
    }
}

// Without a window manager the main window asked to be maximised stays small at the top
// left corner; the dialogs of the start (the server dialog first) are centred on the screen
// as they are with a window manager, where the main window fills the work area.
TEST(GeneralFormObjectTest, AMainWindowLeftUnmaximisedCentresFormsOnTheScreen)
{
    TestApp();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    main.setObjectName(QStringLiteral("frmMain"));
    main.setGeometry(area.left(), area.top(), 130, 50);
    main.show();
    // Asked to be maximised; nothing has maximised it yet (as nothing ever does without a
    // window manager).
    main.setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(main.windowState() & Qt::WindowMaximized);
    ASSERT_EQ(main.width(), 130);
    QWidget form;
    form.resize(400, 200);
    InitGeneralForm(&form);
    EXPECT_EQ(form.pos(), area.center() - QPoint(200, 100));
}
