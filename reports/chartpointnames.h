#pragma once
// Which points a report chart's x axis names, so that every name it shows is whole and
// readable. Before the chart is laid out nothing tells how wide the axis will be: every
// point is named up to 100 labels, beyond that 40 evenly spaced ones (a text for each of a
// year of days took longer to lay out than the rows took to read). Once the chart has a plot
// area, only as many evenly spaced points as fit its width are named, from the first, and
// they are named again whenever the plot area changes (the window or the strip resized).
//
// The axis is a category axis whose categories end on the named points, so each name sits
// exactly under its point; it runs half a point beyond the first and the last point, or
// more where half the widest name needs it, so the end names stay inside the plot.
#include <QStringList>

class QCategoryAxis;
class QChart;

// The axis (on the chart, its series attached) names these labels of the points 0, 1, 2...
// as the chart's width allows, now and after every change of its plot area.
void NameChartPoints(QChart *chart, QCategoryAxis *axis, const QStringList &labels);
