#pragma once
// What a test process needs before the web engine starts: the shared OpenGL contexts set
// before the application object, and, only when the tests run as root (a container), the
// Chromium sandbox off, which it refuses to start as root with. The program itself keeps
// the sandbox on.
#include <QCoreApplication>
#include <cstdlib>
#include <unistd.h>

namespace {
struct TWebEngineTestSetup {
    TWebEngineTestSetup()
    {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        if (geteuid() == 0)
            setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    }
};
const TWebEngineTestSetup webEngineTestSetup;
} // namespace
