/*
 * Keeps one created-object count per pool kind in a single state object built on first use, beside
 * a fixed table that gives each kind its caption and value-label name in the window's order. A
 * pool reports a new count through SetPoolCreatedCount, which stores it and, when a listener is
 * installed, hands that listener the rebuilt row. The window reads every row once through
 * PoolDiagnosticRows and then follows the listener.
 */
#include "foundation/pooldiagnostics.h"

#include <array>

namespace {

struct TRowText {
    TPoolKind kind;
    const char *caption; // UTF-8
    const char *valueLabelName;
};

// The window's rows, top to bottom.
constexpr TRowText kRows[] = {
    {TPoolKind::ClientDataSet, "Client数据集:", "lblClientDataSetPool"},
    {TPoolKind::ADODataSet, "ADO数据集:", "lblADODataSetPool"},
    {TPoolKind::StringList, "字符串列表:", "lblStringListPool"},
    {TPoolKind::Timer, "定时器:", "lblTimerPool"},
    {TPoolKind::MemoryStream, "内存流:", "lblMemoryStreamPool"},
    {TPoolKind::DataSetNotifyEventStash, "数据集事件暂存:", "lblDataSetNotifyEvent_TemporaryStorage"},
    {TPoolKind::ProgressBar, "进度条:", "lblProgressBarPool"},
    {TPoolKind::FloatMessageForm, "浮动信息窗体:", "lblFloatMessageFormPool"},
};
constexpr size_t kKindCount = std::size(kRows);

struct TDiagnostics {
    // Indexed by the enum's integer value, so the enum's members must run from 0 in steps of one
    // and be as many as kRows has rows; every count starts at 0.
    std::array<int, kKindCount> counts{};
    TPoolCountListener listener;
};

TDiagnostics &diagnostics()
{
    static TDiagnostics state;
    return state;
}

const TRowText &rowText(TPoolKind kind)
{
    for (const TRowText &row : kRows)
        if (row.kind == kind)
            return row;
    return kRows[0]; // unreachable: every kind has a row
}

} // namespace

QString PoolDiagnosticHeading()
{
    return QStringLiteral("对象池");
}

int PoolCreatedCount(TPoolKind kind)
{
    return diagnostics().counts[size_t(kind)];
}

TPoolDiagnosticRow PoolDiagnosticRow(TPoolKind kind)
{
    const TRowText &text = rowText(kind);
    return {kind, QString::fromUtf8(text.caption), QString::fromUtf8(text.valueLabelName),
            QString::number(PoolCreatedCount(kind))};
}

std::vector<TPoolDiagnosticRow> PoolDiagnosticRows()
{
    std::vector<TPoolDiagnosticRow> rows;
    rows.reserve(kKindCount);
    // The rows come out in kRows order, which is the window's order, not the enum's.
    for (const TRowText &row : kRows)
        rows.push_back(PoolDiagnosticRow(row.kind));
    return rows;
}

void SetPoolCreatedCount(TPoolKind kind, int count)
{
    TDiagnostics &d = diagnostics();
    d.counts[size_t(kind)] = count;
    if (!d.listener)
        return;
    try {
        // The count is stored first, so the row built here already shows the new value.
        d.listener(PoolDiagnosticRow(kind));
    } catch (...) {
        // A count that does not reach the diagnostic window must not fail the pool
        // that is growing: the object is made and must reach its caller.
    }
}

void SetPoolCountListener(TPoolCountListener listener)
{
    diagnostics().listener = std::move(listener);
}
