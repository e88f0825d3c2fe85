#pragma once
// The rig of the benchmarks that drive the real screens: the demo company on the stand-in
// grown by --scale, the program's services installed and the main window started by the
// automatic log-in, as the program runs it.
#include "bench/countarguments.h"
#include "tests/e2e/demomainwindow.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

// The start of every screen benchmark: its count options, then the benchmark library's own,
// then the offscreen application in development mode. 0 to go on, else the exit code.
inline int StartScreenBench(int &argc, char **argv,
                            std::initializer_list<std::pair<const char *, long long *>> counts, const char *program)
{
    if (!TakeCountArguments(argc, argv, counts, program))
        return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApp();
    SetInDevelopmentMode(true);
    return 0;
}

// Takes "--scale TEXT" (or "--scale=TEXT") out of the arguments into `scale`.
inline void TakeScaleArgument(int &argc, char **argv, QString &scale)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            scale = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strncmp(argv[i], "--scale=", 8) == 0) {
            scale = QString::fromLocal8Bit(argv[i] + 8);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
}

class TDemoRig {
public:
    explicit TDemoRig(const char *program) : m_program(program) {}
    virtual ~TDemoRig()
    {
        main.reset();
        env.reset();
        server.reset();
    }
    TDemoRig(const TDemoRig &) = delete;
    TDemoRig &operator=(const TDemoRig &) = delete;

    // scale: the stand-in's --scale text ("goods=N,skus=N,customers=N"); empty: the demo
    // company as it is.
    bool StartDemo(const QString &scale)
    {
        return StartDemoWith(scale.isEmpty() ? QStringList() : QStringList{QStringLiteral("--scale"), scale});
    }

    // The same with the stand-in's own arguments.
    bool StartDemoWith(const QStringList &serverArguments)
    {
        server = std::make_unique<TAppServerProcess>(serverArguments);
        if (server->Port() <= 0)
            return fail("the stand-in did not start");
        env = std::make_unique<TShellTestContext>();
        env->UseCacheDataServices();
        InstallProgramServices(env->context);
        WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"));
        main = std::make_unique<TfrmMain>(env->context);
        if (!main->Created())
            return fail("the main window was not made");
        main->resize(1366, 768);
        main->show();
        if (!RunUntil([&] { return main->Started() || env->terminations > 0; }) || !main->Started())
            return fail("the start-up did not finish");
        return true;
    }

    TAppContext &Context() { return env->context; }
    TAppServerProcess &Server() { return *server; }
    // Frees the base-data cache and makes it anew, empty.
    void EmptyCache()
    {
        env->context.DataServices->FreeBaseDataCache();
        env->context.DataServices->InitBaseDataCache();
    }

protected:
    bool fail(const char *what) const
    {
        std::fprintf(stderr, "%s: %s\n", m_program, what);
        return false;
    }

    std::unique_ptr<TAppServerProcess> server;
    std::unique_ptr<TShellTestContext> env;
    std::unique_ptr<TfrmMain> main;

private:
    const char *m_program;
};
