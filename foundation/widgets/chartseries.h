#pragma once
// Copying one chart series into another of the same kind (pie, line or bar): the title, the
// colour, whether it is shown, and every point with its value and label. The copied points
// take the target chart's own colours.
class QAbstractSeries;

// False (the target unchanged) when either is null or the kinds differ.
bool CopyChartSeries(const QAbstractSeries *source, QAbstractSeries *target);
