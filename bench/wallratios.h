#pragma once
// Timing helpers of the benchmark programs that time whole paths by the wall clock (a
// stand-in reply, a report's display) rather than through the benchmark library: seconds of
// a call, minimum and median, figures at three significant digits, the "RATIO" line, and a
// typed read of every row of a SQLite statement as the common baseline.
#include <QByteArray>
#include <QtGlobal>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// "--verbose": every repeat is printed beside the ratios.
inline bool &BenchVerbose()
{
    static bool verbose = false;
    return verbose;
}

template <class F>
double SecondsOf(F &&body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double Min(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

// Three significant digits at any size: a ratio far below one never prints as 0.00.
inline std::string Figure(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, v >= 100 ? "%.0f" : v >= 0.1 ? "%.2f" : "%.3g", v);
    return text;
}

// "RATIO <name> <size> min <x> median <y> goal <g> (median <a> ms / <b> ms)", the ratio of
// each repeat taken between the two figures timed in that repeat.
inline void PrintRatio(const char *name, const std::string &size, const std::vector<double> &what,
                       const std::vector<double> &base, const char *goal)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < what.size() && i < base.size(); ++i) {
        ratios.push_back(what[i] / base[i]);
        if (BenchVerbose())
            std::printf("  %s repeat %zu: %s ms / %s ms\n", name, i + 1, Figure(what[i] * 1000).c_str(),
                        Figure(base[i] * 1000).c_str());
    }
    std::printf("RATIO %s %s min %s median %s goal %s (median %s ms / %s ms)\n", name, size.c_str(),
                Figure(Min(ratios)).c_str(), Figure(Median(ratios)).c_str(), goal,
                Figure(Median(what) * 1000).c_str(), Figure(Median(base) * 1000).c_str());
    std::fflush(stdout);
}

// "INFO <name> <size> median <y> (median <a> ms / <b> ms)": a ratio printed for information,
// with no goal.
inline void PrintInformation(const char *name, const std::string &size, const std::vector<double> &what,
                             const std::vector<double> &base)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < what.size() && i < base.size(); ++i)
        ratios.push_back(what[i] / base[i]);
    std::printf("INFO %s %s median %s (median %s ms / %s ms)\n", name, size.c_str(), Figure(Median(ratios)).c_str(),
                Figure(Median(what) * 1000).c_str(), Figure(Median(base) * 1000).c_str());
    std::fflush(stdout);
}

// Every row of the statement, each cell read by its SQLite type; returns a sum of what was
// read, so nothing is left out.
inline qint64 TypedRead(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
    const int columns = sqlite3_column_count(st);
    qint64 sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                sum += qint64(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                sum += qint64(reinterpret_cast<quintptr>(sqlite3_column_text(st, c)) & 1) + sqlite3_column_bytes(st, c);
                break;
            case SQLITE_BLOB:
                sum += qint64(reinterpret_cast<quintptr>(sqlite3_column_blob(st, c)) & 1) + sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    return sum;
}
