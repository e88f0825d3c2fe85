#pragma once
// The counts of the object pools as the diagnostic window shows them: one row per pool, a
// caption and a value label holding how many objects that pool has created. Each pool
// writes its own row when it grows; the window (built by the window layer) reads the rows
// when it is set up and follows later changes through the listener.
#include <QString>

#include <functional>
#include <vector>

enum class TPoolKind {
    ClientDataSet,
    ADODataSet,
    StringList,
    Timer,
    MemoryStream,
    DataSetNotifyEventStash, // the AfterScroll stash (counts slots)
    ProgressBar,
    FloatMessageForm, // kept by the floating-message pool of the window layer
};

struct TPoolDiagnosticRow {
    TPoolKind Kind;
    QString Caption;        // "Client数据集:", ...
    QString ValueLabelName; // "lblClientDataSetPool", ...
    QString ValueText;      // the created count in decimal
};

// The window's heading.
QString PoolDiagnosticHeading();
// Every row, in the window's order.
std::vector<TPoolDiagnosticRow> PoolDiagnosticRows();
TPoolDiagnosticRow PoolDiagnosticRow(TPoolKind kind);
// How many objects (stash: slots) the pool has created; 0 before its first growth.
int PoolCreatedCount(TPoolKind kind);

// Called by a pool when it has grown to count objects (or emptied by FreeObjectPools).
void SetPoolCreatedCount(TPoolKind kind, int count);

// The window follows the rows through this; a new listener replaces the previous one.
using TPoolCountListener = std::function<void(const TPoolDiagnosticRow &row)>;
void SetPoolCountListener(TPoolCountListener listener);
