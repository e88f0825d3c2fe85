// Speed and memory of the dataset engine, each against a baseline measured in the same
// run, at 10,000, 100,000 and 1,000,000 rows and repeated (see bench/repeatedratios.h):
// unpacking (libdeflate) and decoding a packed list packet against zlib inflating the same
// stream alone, the engine's filter against SQLite scanning the same rows, a sort by two
// fields against std::sort of the same values extracted as tuples, and the loaded
// dataset's memory against the packet's own size. Prints "RATIO" lines after the
// benchmarks; nothing here asserts on time.
#include "bench/repeatedratios.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/packet/packetreader.h"
#include "platform/packet/packetwriter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <tuple>

namespace {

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
    QByteArray packed;     // the packed form the stand-in sends: length word, zlib stream at its fast level
    QByteArray zlibStream; // the same stream without the length word
    std::vector<int> c;
    std::vector<std::string> b;
};

std::string randomText(std::mt19937 &rng, int minLen, int maxLen, const char *alphabet)
{
    std::uniform_int_distribution<int> len(minLen, maxLen);
    const int n = len(rng);
    const size_t k = strlen(alphabet);
    std::string s;
    for (int i = 0; i < n; ++i)
        s += alphabet[rng() % k];
    return s;
}

// The rows are written into the columns directly: a million rows through the cursor would
// take longer than everything measured here.
TDataSetStorage makeStorage(int rows)
{
    TClientDataSet shape;
    for (const TFieldSpec &f : Fields)
        shape.FieldDefs().Add(f.name, f.type, f.size).Precision = f.type == TFieldType::FMTBcd ? 18 : 0;
    shape.CreateDataSet();
    TDataSetStorage s;
    s.defs = shape.Storage().defs;
    s.createColumns();
    const uint32_t n = uint32_t(rows);
    for (TColumn &col : s.columns)
        col.resize(n);
    std::mt19937 rng(42);
    for (uint32_t r = 0; r < n; ++r) {
        for (size_t f = 0; f < std::size(Fields); ++f) {
            if (rng() % 10 == 0)
                continue; // null
            TColumn &col = s.columns[f];
            switch (Fields[f].type) {
            case TFieldType::Integer:
                col.setInt32(r, f == 0 ? int(rng() % 10) : int(rng() % 1000));
                break;
            case TFieldType::Smallint:
            case TFieldType::Byte:
                col.setInt32(r, int(rng() % 200));
                break;
            case TFieldType::Largeint:
                col.setInt64(r, int64_t(r) * 1000003);
                break;
            case TFieldType::Boolean:
                col.setBool(r, rng() % 2 != 0);
                break;
            case TFieldType::Float:
            case TFieldType::Single:
                col.setDouble(r, double(rng() % 100000) / 8);
                break;
            case TFieldType::Currency:
                col.setInt64(r, int64_t(rng() % 10000000) * 100); // two decimals, raw ×10^4
                break;
            case TFieldType::FMTBcd:
                col.setDecimal(r, __int128(rng() % 10000000) * 100); // two decimals at scale 4
                break;
            case TFieldType::Date:
                col.setDouble(r, double(40000 + rng() % 5000));
                break;
            case TFieldType::DateTime:
                col.setDouble(r, 40000 + double(rng() % 500000) / 100);
                break;
            default:
                col.setText(r, randomText(rng, 2, std::max(4, Fields[f].size ? Fields[f].size / 2 : 12), "xyzabc0123"));
                break;
            }
        }
    }
    s.status.assign(n, uint8_t(TRowStatus::Unmodified));
    s.natural.resize(n);
    std::iota(s.natural.begin(), s.natural.end(), 0u);
    return s;
}

const TData &data(int rows)
{
    static std::map<int, std::unique_ptr<TData>> cache;
    auto &slot = cache[rows];
    if (!slot) {
        slot = std::make_unique<TData>();
        const TDataSetStorage s = makeStorage(rows);
        slot->packet = EncodePacket(s);
        slot->packed = PackBytes(slot->packet, PackLevelFast);
        slot->zlibStream = slot->packed.mid(4);
        for (uint32_t r = 0; r < uint32_t(rows); ++r) {
            slot->c.push_back(s.columns[2].isNull(r) ? 0 : s.columns[2].int32At(r));
            slot->b.emplace_back(s.columns[1].isNull(r) ? std::string_view() : s.columns[1].textAt(r));
        }
    }
    return *slot;
}

QByteArray inflateAll(const TData &d)
{
    QByteArray out(d.packet.size(), Qt::Uninitialized);
    uLongf len = uLongf(out.size());
    uncompress(reinterpret_cast<Bytef *>(out.data()), &len, reinterpret_cast<const Bytef *>(d.zlibStream.constData()),
               uLong(d.zlibStream.size()));
    return out;
}

// ---- 1. unpack + decode vs inflate alone --------------------------------------

void BM_Inflate(benchmark::State &state, int rows)
{
    const TData &d = data(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(inflateAll(d));
    state.SetBytesProcessed(state.iterations() * d.packet.size());
}

void BM_UnpackAndDecode(benchmark::State &state, int rows)
{
    const TData &d = data(rows);
    TClientDataSet ds;
    for (auto _ : state) {
        ds.SetData(UnpackBytes(d.packed));
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.SetBytesProcessed(state.iterations() * d.packet.size());
}

// ---- 2. filter vs SQLite ----------------------------------------------------------

const char *FilterText = "a=1 and b like 'x%'";

void BM_Filter(benchmark::State &state, int rows)
{
    TClientDataSet ds;
    ds.SetData(data(rows).packet);
    ds.SetFilter(FilterText);
    int count = 0;
    for (auto _ : state) {
        ds.SetFiltered(true);
        count = ds.RecordCount();
        ds.SetFiltered(false);
    }
    state.counters["rows"] = count;
}

sqlite3 *sqliteTable(int rows)
{
    static std::map<int, sqlite3 *> tables;
    sqlite3 *&h = tables[rows];
    if (h)
        return h;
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
    const TDataSetStorage s = DecodePacketStorage(data(rows).packet);
    for (uint32_t r = 0; r < uint32_t(rows); ++r) {
        for (size_t f = 0; f < s.columns.size(); ++f) {
            const TColumn &col = s.columns[f];
            const int i = int(f) + 1;
            if (col.isNull(r)) {
                sqlite3_bind_null(st, i);
                continue;
            }
            switch (col.storage()) {
            case TStorageClass::Int32:
                sqlite3_bind_int64(st, i, col.int32At(r));
                break;
            case TStorageClass::Int64:
            case TStorageClass::Currency:
                sqlite3_bind_int64(st, i, col.int64At(r));
                break;
            case TStorageClass::Bool:
                sqlite3_bind_int64(st, i, col.boolAt(r));
                break;
            case TStorageClass::Double:
                sqlite3_bind_double(st, i, col.doubleAt(r));
                break;
            case TStorageClass::Decimal:
                sqlite3_bind_double(st, i, double(col.decimalAt(r)) / 10000);
                break;
            case TStorageClass::Text:
            case TStorageClass::Bytes: {
                const std::string_view t = col.textAt(r);
                sqlite3_bind_text(st, i, t.data(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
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
}

void BM_SqliteScan(benchmark::State &state, int rows)
{
    sqlite3 *db = sqliteTable(rows);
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

void BM_SortTwoFields(benchmark::State &state, int rows)
{
    TClientDataSet ds;
    ds.SetData(data(rows).packet);
    for (auto _ : state) {
        ds.SetIndexFieldNames("c;b");
        state.PauseTiming();
        ds.SetIndexFieldNames(QString());
        state.ResumeTiming();
    }
}

void BM_StdSortTuples(benchmark::State &state, int rows)
{
    const TData &d = data(rows);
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
// each post also checks the row's place. range(2) says which edits are timed:
// 0 the first edit of every row after a load, which also keeps the row's values
// as loaded in the change log (every timed pass starts from the data as loaded:
// the log is merged, untimed, before it); 1 edits of rows edited before (one
// untimed pass first). Each timed pass is then the same work, however many
// passes the library runs at a size. The per-row cost should not grow with the
// row count.
void BM_EditPostEveryRow(benchmark::State &state)
{
    const int n = int(state.range(0));
    const bool editedBefore = state.range(2) != 0;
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
    const auto editEveryRow = [&] {
        ds.First();
        while (!ds.Eof()) {
            ds.Edit();
            ref.SetAsInteger(++value);
            ds.Post();
            ds.Next();
        }
    };
    if (editedBefore)
        editEveryRow();
    for (auto _ : state) {
        if (!editedBefore) {
            state.PauseTiming();
            ds.MergeChangeLog();
            state.ResumeTiming();
        }
        editEveryRow();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}

} // namespace

int main(int argc, char **argv)
{
    const TBenchPlan plan = BenchPlanFromArgs(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    using Fn = void (*)(benchmark::State &, int);
    const struct {
        const char *measure, *baseline;
        Fn measureFn, baselineFn;
    } pairs[] = {
        {"BM_UnpackAndDecode", "BM_Inflate", BM_UnpackAndDecode, BM_Inflate},
        {"BM_Filter", "BM_SqliteScan", BM_Filter, BM_SqliteScan},
        {"BM_SortTwoFields", "BM_StdSortTuples", BM_SortTwoFields, BM_StdSortTuples},
    };
    // Each repeat runs every measure next to its baseline, size by size, after one warm-up
    // round (not counted) that builds the data and lets the allocator reach its size.
    for (int rep = -1; rep < plan.repeats; ++rep)
        for (int rows : plan.sizes)
            for (const auto &p : pairs) {
                for (auto [name, fn] : {std::pair{p.baseline, p.baselineFn}, std::pair{p.measure, p.measureFn}}) {
                    const std::string label = (rep < 0 ? "warm-up " : "") + SizedName(name, rows);
                    auto *b = benchmark::RegisterBenchmark(label.c_str(), fn, rows);
                    b->Unit(benchmark::kMillisecond);
                    if (plan.quick || rep < 0)
                        b->Iterations(plan.quick ? 2 : 1);
                }
            }
    // Per-move and per-row costs at each size against the smallest.
    for (int rep = 0; rep < plan.repeats; ++rep)
        for (int rows : plan.sizes) {
            auto *moves = benchmark::RegisterBenchmark("BM_RecNoMoves", BM_RecNoMoves)->Arg(rows);
            moves->Unit(benchmark::kMillisecond);
            for (int sorted : {0, 1})
                for (int editedBefore : {0, 1}) {
                    auto *posts = benchmark::RegisterBenchmark("BM_EditPostEveryRow", BM_EditPostEveryRow)
                                      ->Args({rows, sorted, editedBefore});
                    posts->Unit(benchmark::kMillisecond);
                    if (plan.quick)
                        posts->Iterations(1);
                }
            if (plan.quick)
                moves->Iterations(1);
        }

    TRepeatReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (int rows : plan.sizes) {
        const std::string at = " at " + std::to_string(rows) + " rows";
        reporter.PrintRatio("unpack+decode vs zlib inflate" + at, SizedName("BM_UnpackAndDecode", rows),
                            SizedName("BM_Inflate", rows), "<= 0.8");
        reporter.PrintRatio("filter vs sqlite scan" + at, SizedName("BM_Filter", rows),
                            SizedName("BM_SqliteScan", rows), "<= 1");
        reporter.PrintRatio("sort by two fields vs std::sort of tuples" + at, SizedName("BM_SortTwoFields", rows),
                            SizedName("BM_StdSortTuples", rows), "<= 1.5");
        std::printf("MS   unpack+decode %.1f, inflate %.1f, sort %.1f, std::sort %.1f%s\n",
                    reporter.MedianMs(SizedName("BM_UnpackAndDecode", rows)),
                    reporter.MedianMs(SizedName("BM_Inflate", rows)),
                    reporter.MedianMs(SizedName("BM_SortTwoFields", rows)),
                    reporter.MedianMs(SizedName("BM_StdSortTuples", rows)), at.c_str());
    }
    for (int rows : plan.sizes) {
        TClientDataSet ds;
        ds.SetData(data(rows).packet);
        std::printf("RATIO memory vs packet at %d rows %.2f (dataset %zu bytes, packet %lld bytes, packed %lld bytes)"
                    "  goal <= 2\n",
                    rows, double(ds.MemoryBytes()) / double(data(rows).packet.size()), ds.MemoryBytes(),
                    qlonglong(data(rows).packet.size()), qlonglong(data(rows).packed.size()));
    }
    const int smallest = plan.sizes.front();
    for (int rows : plan.sizes) {
        if (rows == smallest)
            continue;
        const std::string vs = std::to_string(rows) + " vs " + std::to_string(smallest) + " rows";
        // Moves are 100,000 per run at every size; posts one per row.
        reporter.PrintRatio("record-number move, " + vs, "BM_RecNoMoves/" + std::to_string(rows),
                            "BM_RecNoMoves/" + std::to_string(smallest), "constant (about 1)");
        for (int sorted : {0, 1})
            for (int editedBefore : {0, 1}) {
                const std::string args = "/" + std::to_string(sorted) + "/" + std::to_string(editedBefore);
                const std::string big = "BM_EditPostEveryRow/" + std::to_string(rows) + args;
                const std::string small = "BM_EditPostEveryRow/" + std::to_string(smallest) + args;
                auto &sec = reporter.seconds;
                if (sec.count(big) && sec.count(small)) {
                    // Per row: scale the smaller run up to the same row count.
                    std::vector<double> scaled = sec[small];
                    for (double &v : scaled)
                        v *= double(rows) / smallest;
                    sec[small + "/scaled"] = scaled;
                    const char *which = editedBefore ? ", rows edited before, " : ", first edits, ";
                    const std::string label =
                        std::string("edit+post per row") + (sorted ? " (sorted view)" : "") + which + vs;
                    reporter.PrintRatio(label, big, small + "/scaled", "constant (about 1)");
                }
            }
    }
    benchmark::Shutdown();
    return 0;
}
