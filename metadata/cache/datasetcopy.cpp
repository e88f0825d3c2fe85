#include "metadata/cache/datasetcopy.h"

#include "platform/dataset/datasetguard.h"
#include "platform/sidebyside.h"

#include <numeric>

namespace {

// From this many rows the columns are copied on several threads.
constexpr uint32_t ParallelCopyMinRows = 50000;

// `taken`: the source itself, when its columns may be taken instead of copied.
// `keepPlaces`: every row of the source may keep its physical place in the target, whose
// natural order then follows the source's view.
void copyPositions(const TClientDataSet &source, TClientDataSet &target, const std::vector<int> &positions,
                   const std::vector<TFieldDef> &extraDefs, const QStringList &excluded,
                   TClientDataSet *taken = nullptr, bool keepPlaces = false)
{
    TDataSetStorage storage;
    std::vector<int> sourceColumn; // per target column: the source column, or -1
    const TDataSetStorage &from = source.Storage();
    if (source.Active()) {
        for (int i = 0; i < from.defs.Count(); ++i) {
            const TFieldDef &d = from.defs[i];
            if (excluded.contains(d.Name, Qt::CaseInsensitive))
                continue;
            TFieldDef def;
            def.Name = d.Name;
            def.DataType = d.DataType;
            def.Size = d.Size;
            def.Precision = d.Precision;
            storage.defs.Add(def);
            sourceColumn.push_back(i);
        }
    }
    for (const TFieldDef &extra : extraDefs) {
        if (extra.DataType == TFieldType::Unknown || storage.defs.IndexOf(extra.Name) >= 0 ||
            excluded.contains(extra.Name, Qt::CaseInsensitive))
            continue;
        TFieldDef def;
        def.Name = extra.Name;
        def.DataType = extra.DataType;
        def.Size = extra.Size;
        def.Precision = extra.Precision;
        storage.defs.Add(def);
        sourceColumn.push_back(-1);
    }
    if (storage.defs.Count() == 0) {
        target.Close(); // nothing to give the target a structure from
        return;
    }
    storage.createColumns();
    const uint32_t n = uint32_t(positions.size());
    // Every physical row of the source in its own order (a table as loaded, the common case):
    // a column is copied whole, without first making it null row by row.
    std::vector<uint32_t> physical(n);
    for (uint32_t r = 0; r < n; ++r)
        physical[r] = source.PhysicalRowAt(positions[r]);
    // Every physical row once (the view holds distinct rows) when the counts agree.
    const bool everyRowOnce = source.Active() && n == from.rowCount();
    bool wholeRows = everyRowOnce;
    for (uint32_t r = 0; wholeRows && r < n; ++r)
        wholeRows = physical[r] == r;
    // Every row once in another order (a cached table keeps its natural order by key, not as
    // loaded): where the rows may keep their places, the columns are shared whole as well and
    // the view order goes into the target's natural order, instead of gathering a million
    // cells per column. A column with garbage bytes would keep them, so then all are gathered
    // as before (the columns must agree on where each row is).
    bool sharedInPlace = keepPlaces && everyRowOnce && !wholeRows;
    for (size_t c = 0; sharedInPlace && c < sourceColumn.size(); ++c)
        sharedInPlace = sourceColumn[c] < 0 || from.columns[size_t(sourceColumn[c])].garbageBytes() == 0;
    const bool whole = wholeRows || sharedInPlace;
    const auto copyColumn = [&](size_t c) {
        TColumn &to = storage.columns[c];
        const int s = sourceColumn[c];
        const TColumn *col = s < 0 ? nullptr : &from.columns[size_t(s)];
        // The definitions were copied, so the shapes agree; the test guards the raw copy.
        if (col && (col->storage() != to.storage() || col->scale() != to.scale()))
            col = nullptr;
        // A column with replaced texts is copied cell by cell, which leaves their old bytes behind.
        if (col && whole && col->garbageBytes() == 0 && taken)
            to = std::move(taken->ColumnForDirectWrite(s));
        else if (col && whole && col->garbageBytes() == 0)
            to = *col;
        else if (col)
            to.assignRows(*col, physical, everyRowOnce && col->garbageBytes() == 0);
        else
            to.resize(n);
    };
    // Each column is its own memory: a long table's columns are copied side by side.
    RunSideBySide(storage.columns.size(), n >= ParallelCopyMinRows ? SideBySideThreads() : 1, copyColumn);
    if (taken)
        taken->Close(); // what was not taken goes before the target is opened
    storage.status.assign(n, uint8_t(TRowStatus::Unmodified));
    if (sharedInPlace) {
        storage.natural = std::move(physical);
    } else {
        storage.natural.resize(n);
        std::iota(storage.natural.begin(), storage.natural.end(), 0u);
    }

    target.SetFiltered(false);
    {
        TEventDetachScope quietOpen(target.AfterOpen);
        target.LoadStorage(std::move(storage));
    }
    if (const TDataSetNotifyEvent handler = target.AfterOpen)
        handler(target);
}

// Every row of the source's view, in its order (none when it is closed); an edit under way
// is posted first.
std::vector<int> viewPositions(TClientDataSet &source)
{
    std::vector<int> positions;
    if (source.Active()) {
        source.CheckBrowseMode();
        positions.resize(size_t(source.ViewCount()));
        std::iota(positions.begin(), positions.end(), 0);
    }
    return positions;
}

} // namespace

void CopyRowsInto(TClientDataSet &source, TClientDataSet &target, const std::vector<TFieldDef> &extraDefs,
                  const QStringList &excludedColumns)
{
    const std::vector<int> positions = viewPositions(source);
    copyPositions(source, target, positions, extraDefs, excludedColumns);
}

void CopyRowsInto(const TClientDataSet &source, TClientDataSet &target, const std::vector<int> &positions,
                  const QStringList &excludedColumns)
{
    copyPositions(source, target, positions, {}, excludedColumns);
}

void ShareRowsInto(TClientDataSet &source, TClientDataSet &target, const std::vector<TFieldDef> &extraDefs,
                   const QStringList &excludedColumns)
{
    const std::vector<int> positions = viewPositions(source);
    copyPositions(source, target, positions, extraDefs, excludedColumns, nullptr, true);
}

void MoveRowsInto(TClientDataSet &source, TClientDataSet &target, const std::vector<TFieldDef> &extraDefs,
                  const QStringList &excludedColumns)
{
    const std::vector<int> positions = viewPositions(source);
    copyPositions(source, target, positions, extraDefs, excludedColumns, source.Active() ? &source : nullptr);
    source.Close();
}
