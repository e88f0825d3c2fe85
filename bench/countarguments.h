#pragma once
// The count options of the benchmark programs ("--goods N", also "--goods=N") and their
// switches ("--verbose"), taken out of the arguments before the benchmark library reads the
// rest.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

// False, with a message naming the program, for a count that is no number or below 0.
inline bool TakeCountArguments(int &argc, char **argv,
                               std::initializer_list<std::pair<const char *, long long *>> options,
                               const char *program)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        long long *target = nullptr;
        std::string value;
        for (const auto &[name, count] : options) {
            if (arg == name && i + 1 < argc) {
                target = count;
                value = argv[++i];
            } else if (arg.rfind(std::string(name) + "=", 0) == 0) {
                target = count;
                value = arg.substr(std::strlen(name) + 1);
            }
        }
        if (!target) {
            argv[kept++] = argv[i];
            continue;
        }
        try {
            *target = std::stoll(value);
        } catch (...) {
            std::fprintf(stderr, "%s: bad count %s\n", program, value.c_str());
            return false;
        }
        if (*target < 0)
            return false;
    }
    argc = kept;
    return true;
}

// True when the switch was given; it is taken out of the arguments.
inline bool TakeSwitchArgument(int &argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) != 0)
            continue;
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        return true;
    }
    return false;
}
