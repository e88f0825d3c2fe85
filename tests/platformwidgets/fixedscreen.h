#pragma once
// The offscreen display with one screen of a fixed size and frames around windows, set
// before the application object is made (a run on a real display keeps its own). A test
// fixture derives from it before the base that makes the application; a test program whose
// tests all expect one screen makes one at its start (the first application made in the
// program decides the screen for every test that runs after it in the same process).
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

template <int Width, int Height> struct TFixedScreenOf {
    static constexpr int ScreenWidth = Width;
    static constexpr int ScreenHeight = Height;
    TFixedScreenOf()
    {
        // Unset counts as offscreen: the test environment sets it so when nothing did
        // before, and it may run after a fixed screen made at the program's start.
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (QCoreApplication::instance() || (!platform.isEmpty() && platform != "offscreen"))
            return;
        static QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("screens.json"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return;
        out.write(QStringLiteral(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": true,
            "screens": [{"name": "fixed", "x": 0, "y": 0, "width": %1, "height": %2,
                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                      .arg(Width)
                      .arg(Height)
                      .toUtf8());
        out.close();
        qputenv("QT_QPA_PLATFORM", (QStringLiteral("offscreen:configfile=") + file).toLocal8Bit());
    }
};
