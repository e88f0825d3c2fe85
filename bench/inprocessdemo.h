#pragma once
// The stand-in's methods run in the benchmark's own process, on a temporary data folder in
// which they make the demo account set, as a started stand-in would.
#include "appserver/appservermethods.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

class TInProcessDemo {
public:
    explicit TInProcessDemo(const char *program) : methods(Config(folder))
    {
        const auto demo = methods.Registry().FindByName(methods.DemoAccountSetName());
        if (!demo) {
            std::fprintf(stderr, "%s: the demo account set is missing\n", program);
            std::exit(1);
        }
        code = demo->code;
    }

    QTemporaryDir folder;
    TAppServerMethods methods;
    qint64 code = 0; // the demo account set's

private:
    static TAppServerConfig Config(const QTemporaryDir &folder)
    {
        TAppServerConfig config;
        config.dataFolder = folder.path();
        return config;
    }
};
