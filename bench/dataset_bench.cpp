// Speed and memory of the dataset engine, each against a baseline measured in
// the same run: zlib inflate alone, SQLite scanning the same rows, std::sort of
// the same values, the packet's own size. Prints one "RATIO name value" line
// per figure after the benchmarks; nothing here asserts on time.
#include "bench/ratioreporter.h"
#include "platform/dataset/clientdataset.h"
#include "platform/packet/packetreader.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <tuple>

namespace {

constexpr int Rows = 100000;

// 20 fields of mixed types, about one value in ten null. "a" and "b" carry the
// filter, "c" and "b" the sort.
struct TFieldSpec {
    const char *name;
    TFieldType type;
    int size;
};
const TFieldSpec Fields[] = {
    {"a", TFieldType::Integer, 0},       {"b", TFieldType::WideString, 20},   {"c", TFieldType::Integer, 0},
    {"Id", TFieldType::Largeint, 0},     {"Flag", TFieldType::Boolean, 0},    {"Qty", TFieldType::Float, 0},
    {"Price", TFieldType::Currency, 0},  {"Amount", TFieldType::FMTBcd, 4},   {"Made", TFieldType::Date, 0},
    {"EditDate", TFieldType::DateTime, 0}, {"Code", TFieldType::String, 12},  {"Note", TFieldType::WideMemo, 0},
    {"Small", TFieldType::Smallint, 0},  {"Tiny", TFieldType::Byte, 0},       {"Rate", TFieldType::Single, 0},
    {"Cost", TFieldType::Currency, 0},   {"Unit", TFieldType::WideString, 4}, {"Serial", TFieldType::Integer, 0},
    {"Stop", TFieldType::Boolean, 0},    {"Remark", TFieldType::WideString, 40},
};

struct TData {
    QByteArray packet;
    QByteArray packed; // zlib stream of the packet
    std::vector<int> a, c;
    std::vector<std::string> b;
    std::vector<std::vector<QVariant>> rows; // for SQLite
};

QString randomText(std::mt19937 &rng, int minLen, int maxLen, const char *alphabet)
{
    std::uniform_int_distribution<int> len(minLen, maxLen);
    const int n = len(rng);
    const int k = int(strlen(alphabet));
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(alphabet[rng() % unsigned(k)]);
    return s;
}

const TData &data()
{
    static const TData d = [] {
        TData out;
        std::mt19937 rng(42);
        TClientDataSet ds;
        for (const TFieldSpec &f : Fields)
            ds.FieldDefs().Add(f.name, f.type, f.size).Precision = f.type == TFieldType::FMTBcd ? 18 : 0;
        ds.CreateDataSet();
        ds.SetLogChanges(false);
        for (int r = 0; r < Rows; ++r) {
            ds.Append();
            std::vector<QVariant> row;
            for (int f = 0; f < ds.FieldCount(); ++f) {
                TField &field = ds.Fields(f);
                QVariant v;
                if (rng() % 10 != 0) {
                    switch (Fields[f].type) {
                    case TFieldType::Integer:
                        v = f == 0 ? int(rng() % 10) : int(rng() % 1000);
                        break;
                    case TFieldType::Smallint:
                    case TFieldType::Byte:
                        v = int(rng() % 200);
                        break;
                    case TFieldType::Largeint:
                        v = qlonglong(r) * 1000003;
                        break;
                    case TFieldType::Boolean:
                        v = bool(rng() % 2);
                        break;
                    case TFieldType::Float:
                    case TFieldType::Single:
                        v = double(rng() % 100000) / 8;
                        break;
                    case TFieldType::Currency:
                    case TFieldType::FMTBcd:
                        v = QString::number(double(rng() % 10000000) / 100, 'f', 2);
                        break;
                    case TFieldType::Date:
                        v = QString::number(40000 + rng() % 5000);
                        break;
                    case TFieldType::DateTime:
                        v = 40000 + double(rng() % 500000) / 100;
                        break;
                    default:
                        v = randomText(rng, 2, std::max(4, Fields[f].size ? Fields[f].size / 2 : 12), "xyzabc0123");
                        break;
                    }
                }
                if (Fields[f].type == TFieldType::Date && v.isValid())
                    field.SetAsDateTime(v.toDouble());
                else
                    field.SetAsVariant(v);
                row.push_back(field.AsVariant());
            }
            ds.Post();
            out.a.push_back(row[0].isValid() ? row[0].toInt() : 0);
            out.b.push_back(row[1].toString().toStdString());
            out.c.push_back(row[2].isValid() ? row[2].toInt() : 0);
            out.rows.push_back(std::move(row));
        }
        out.packet = ds.Data();
        uLongf bound = compressBound(uLong(out.packet.size()));
        out.packed.resize(qsizetype(bound));
        compress2(reinterpret_cast<Bytef *>(out.packed.data()), &bound,
                  reinterpret_cast<const Bytef *>(out.packet.constData()), uLong(out.packet.size()), 3);
        out.packed.resize(qsizetype(bound));
        return out;
    }();
    return d;
}

QByteArray inflateAll(const TData &d)
{
    QByteArray out(d.packet.size(), Qt::Uninitialized);
    uLongf len = uLongf(out.size());
    uncompress(reinterpret_cast<Bytef *>(out.data()), &len, reinterpret_cast<const Bytef *>(d.packed.constData()),
               uLong(d.packed.size()));
    return out;
}

// ---- 1. unpack + decode vs inflate alone --------------------------------------

void BM_Inflate(benchmark::State &state)
{
    const TData &d = data();
    for (auto _ : state)
        benchmark::DoNotOptimize(inflateAll(d));
    state.SetBytesProcessed(state.iterations() * d.packet.size());
}

void BM_InflateAndDecode(benchmark::State &state)
{
    const TData &d = data();
    TClientDataSet ds;
    for (auto _ : state) {
        ds.SetData(inflateAll(d));
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.SetBytesProcessed(state.iterations() * d.packet.size());
}

// ---- 2. filter vs SQLite ----------------------------------------------------------

const char *FilterText = "a=1 and b like 'x%'";

void BM_Filter(benchmark::State &state)
{
    TClientDataSet ds;
    ds.SetData(data().packet);
    ds.SetFilter(FilterText);
    int count = 0;
    for (auto _ : state) {
        ds.SetFiltered(true);
        count = ds.RecordCount();
        ds.SetFiltered(false);
    }
    state.counters["rows"] = count;
}

sqlite3 *sqliteTable()
{
    static sqlite3 *db = [] {
        sqlite3 *h = nullptr;
        sqlite3_open(":memory:", &h);
        std::string create = "create table t(";
        std::string insert = "insert into t values(";
        for (size_t f = 0; f < std::size(Fields); ++f) {
            create += std::string(f ? "," : "") + Fields[f].name;
            insert += f ? ",?" : "?";
        }
        sqlite3_exec(h, (create + ")").c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(h, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, (insert + ")").c_str(), -1, &st, nullptr);
        for (const auto &row : data().rows) {
            for (size_t f = 0; f < row.size(); ++f) {
                const QVariant &v = row[f];
                const int i = int(f) + 1;
                if (!v.isValid())
                    sqlite3_bind_null(st, i);
                else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool)
                    sqlite3_bind_int64(st, i, v.toLongLong());
                else if (v.typeId() == QMetaType::Double)
                    sqlite3_bind_double(st, i, v.toDouble());
                else {
                    const QByteArray t = v.toString().toUtf8();
                    sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                }
            }
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "commit", nullptr, nullptr, nullptr);
        // Case-sensitive LIKE, as the dataset's filter is by default.
        sqlite3_exec(h, "pragma case_sensitive_like = on", nullptr, nullptr, nullptr);
        return h;
    }();
    return db;
}

void BM_SqliteScan(benchmark::State &state)
{
    sqlite3 *db = sqliteTable();
    sqlite3_stmt *st = nullptr;
    // Row ids of the matches, as the filter yields row numbers.
    sqlite3_prepare_v2(db, "select rowid from t where a=1 and b like 'x%'", -1, &st, nullptr);
    int count = 0;
    for (auto _ : state) {
        count = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0)), ++count;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["rows"] = count;
}

// ---- 3. sort by two fields vs std::sort of tuples -------------------------------

void BM_SortTwoFields(benchmark::State &state)
{
    TClientDataSet ds;
    ds.SetData(data().packet);
    for (auto _ : state) {
        ds.SetIndexFieldNames("c;b");
        state.PauseTiming();
        ds.SetIndexFieldNames(QString());
        state.ResumeTiming();
    }
}

void BM_StdSortTuples(benchmark::State &state)
{
    const TData &d = data();
    std::vector<std::tuple<int, std::string>> base;
    base.reserve(d.c.size());
    for (size_t i = 0; i < d.c.size(); ++i)
        base.emplace_back(d.c[i], d.b[i]);
    for (auto _ : state) {
        state.PauseTiming();
        auto v = base;
        state.ResumeTiming();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}

// ---- 5. record-number moves in a sorted, filtered view ----------------------------

void BM_RecNoMoves(benchmark::State &state)
{
    const int n = int(state.range(0));
    TClientDataSet ds;
    ds.FieldDefs().Add("K", TFieldType::Integer);
    ds.FieldDefs().Add("T", TFieldType::WideString, 10);
    ds.CreateDataSet();
    ds.SetLogChanges(false);
    std::mt19937 rng(7);
    for (int i = 0; i < n; ++i) {
        ds.Append();
        ds.Fields(0).SetAsInteger(int(rng() % 100000));
        ds.Fields(1).SetAsString(QString::number(rng() % 1000));
        ds.Post();
    }
    ds.SetIndexFieldNames("T;K");
    ds.SetFilter("K >= 10000");
    ds.SetFiltered(true);
    const int count = ds.RecordCount();
    std::vector<int> targets(100000);
    for (int &t : targets)
        t = 1 + int(rng() % unsigned(count));
    for (auto _ : state) {
        for (int t : targets)
            ds.SetRecNo(t);
        benchmark::DoNotOptimize(ds.RecNo());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(targets.size()));
}

// ---- 6. editing and posting every row ---------------------------------------------

// Fills a reference column row by row (Edit, one field, Post, Next), as a
// client filling a list does; range(1) = 1 sorts the view on "T;K" first, so
// each post also checks the row's place. The per-row cost should not grow
// with the row count.
void BM_EditPostEveryRow(benchmark::State &state)
{
    const int n = int(state.range(0));
    TClientDataSet ds;
    ds.FieldDefs().Add("K", TFieldType::Integer);
    ds.FieldDefs().Add("T", TFieldType::WideString, 10);
    ds.FieldDefs().Add("Ref", TFieldType::Integer);
    ds.CreateDataSet();
    ds.SetLogChanges(false);
    std::mt19937 rng(11);
    for (int i = 0; i < n; ++i) {
        ds.Append();
        ds.Fields(0).SetAsInteger(int(rng() % 100000));
        ds.Fields(1).SetAsString(QString::number(rng() % 1000));
        ds.Post();
    }
    ds.SetLogChanges(true);
    if (state.range(1) != 0)
        ds.SetIndexFieldNames("T;K");
    TField &ref = ds.Fields(2);
    int value = 0;
    for (auto _ : state) {
        ds.First();
        while (!ds.Eof()) {
            ds.Edit();
            ref.SetAsInteger(++value);
            ds.Post();
            ds.Next();
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}

BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateAndDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortTwoFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortTuples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecNoMoves)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditPostEveryRow)->Args({10000, 0})->Args({40000, 0})->Args({10000, 1})->Args({40000, 1})
    ->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto &s = reporter.seconds;
    auto ratio = [&](const char *name, const char *num, const char *den) {
        if (s.count(num) && s.count(den) && s[den] > 0)
            std::printf("RATIO %s %.2f\n", name, s[num] / s[den]);
    };
    ratio("decode_vs_inflate", "BM_InflateAndDecode", "BM_Inflate");
    ratio("filter_vs_sqlite", "BM_Filter", "BM_SqliteScan");
    ratio("sort_vs_stdsort", "BM_SortTwoFields", "BM_StdSortTuples");
    {
        TClientDataSet ds;
        ds.SetData(data().packet);
        std::printf("RATIO memory_vs_packet %.2f (dataset %zu bytes, packet %lld bytes, packed %lld bytes)\n",
                    double(ds.MemoryBytes()) / double(data().packet.size()), ds.MemoryBytes(),
                    qlonglong(data().packet.size()), qlonglong(data().packed.size()));
    }
    const char *m10 = "BM_RecNoMoves/10000", *m100 = "BM_RecNoMoves/100000";
    if (s.count(m10) && s.count(m100)) {
        std::printf("NS recno_move_10k %.1f\n", s[m10] * 1e9 / 100000);
        std::printf("NS recno_move_100k %.1f\n", s[m100] * 1e9 / 100000);
        ratio("recno_100k_vs_10k", m100, m10);
    }
    // Per-row cost of edit + post at 40,000 rows against 10,000 (four times the rows per run).
    auto perRow = [&](const char *name, const char *small, const char *large) {
        if (s.count(small) && s.count(large) && s[small] > 0) {
            std::printf("NS %s_10k %.1f\n", name, s[small] * 1e9 / 10000);
            std::printf("NS %s_40k %.1f\n", name, s[large] * 1e9 / 40000);
            std::printf("RATIO %s_40k_vs_10k %.2f\n", name, (s[large] / 40000) / (s[small] / 10000));
        }
    };
    perRow("post_per_row", "BM_EditPostEveryRow/10000/0", "BM_EditPostEveryRow/40000/0");
    perRow("post_per_row_sorted", "BM_EditPostEveryRow/10000/1", "BM_EditPostEveryRow/40000/1");
    benchmark::Shutdown();
    return 0;
}
