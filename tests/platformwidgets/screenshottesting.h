#pragma once
// Pictures of windows for people to look at: saved as PNG files under "screenshots/" in
// the build folder. A picture of a single colour means nothing was drawn and fails.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

inline QString ScreenshotFolder()
{
    const QByteArray root = qgetenv("TESMORA_BINARY_DIR");
    const QString dir =
        (root.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(root)) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir;
}

inline void SaveScreenshot(QWidget *w, const QString &name)
{
    QCoreApplication::processEvents();
    const QImage img = w->grab().toImage();
    ASSERT_FALSE(img.isNull()) << name.toStdString();
    const QRgb first = img.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < img.height() && !varied; ++y)
        for (int x = 0; x < img.width() && !varied; ++x)
            varied = img.pixel(x, y) != first;
    EXPECT_TRUE(varied) << name.toStdString();
    EXPECT_TRUE(img.save(ScreenshotFolder() + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
}
