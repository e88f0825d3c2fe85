#pragma once
// Looking at the names on a report chart's x axis: which points are named, and whether a
// laid-out chart names them as its width allows, each whole where it is drawn.
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

inline QCategoryAxis *ChartXAxisOf(const QChart *chart)
{
    for (QAbstractAxis *axis : chart->axes(Qt::Horizontal))
        if (auto *x = qobject_cast<QCategoryAxis *>(axis))
            return x;
    return nullptr;
}

// The names the x axis shows.
inline QStringList ChartPointNamesOf(const QChart *chart)
{
    QCategoryAxis *x = ChartXAxisOf(chart);
    return x ? x->categoriesLabels() : QStringList();
}

// A shown chart lays itself out, and names its points again a turn of the event loop later.
inline void SettleChart()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The names a laid-out chart shows, held against the rule: every step-th point named from the
// first, each by its whole label; names as far apart as the widest label and a gap of two
// digits, and no shorter step would keep them so; the points spread over the plot less half
// the widest label at each end, but at most a point's width each (half a point to spare at
// either end); so the end names stay inside the plot. Where the names are drawn, each shows
// whole and none overlaps the next. `shown` is how many names there are.
inline void ExpectNamesFitThePlot(QChartView *view, const QStringList &labels, qsizetype &shown)
{
    QChart *chart = view->chart();
    QCategoryAxis *x = ChartXAxisOf(chart);
    ASSERT_NE(x, nullptr);
    ASSERT_FALSE(chart->series().isEmpty());
    const QRectF plot = chart->plotArea();
    ASSERT_GT(plot.width(), 0);
    SCOPED_TRACE(QStringLiteral("plot %1 wide").arg(plot.width()).toStdString());
    const QFontMetricsF metrics(x->labelsFont());
    double widest = 0;
    for (const QString &label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    const double gap = metrics.horizontalAdvance(QStringLiteral("00"));
    const double n = double(labels.size());
    const double pointWidth = std::min(plot.width() / n, (plot.width() - widest) / (n - 1));
    const auto step = qsizetype(std::ceil((widest + gap) / pointWidth - 1e-9));
    const qsizetype expected = (labels.size() - 1) / step + 1;

    const QStringList names = x->categoriesLabels();
    shown = names.size();
    ASSERT_EQ(shown, expected) << "step " << step;
    for (qsizetype k = 0; k < shown; ++k) {
        const double at = x->endValue(names[k]);
        EXPECT_EQ(at, double(k * step)) << k;
        EXPECT_EQ(names[k], labels.value(qsizetype(at))) << k;
    }

    // Where the names sit, measured with the axis's font.
    QAbstractSeries *series = chart->series().first();
    double lastRight = -1e9;
    for (const QString &name : names) {
        const double centre = chart->mapToPosition(QPointF(x->endValue(name), 0), series).x();
        const double half = metrics.horizontalAdvance(name) / 2;
        EXPECT_GE(centre - half, plot.left() - 1) << name.toStdString();
        EXPECT_LE(centre + half, plot.right() + 1) << name.toStdString();
        EXPECT_GE(centre - half - lastRight, gap - 1) << name.toStdString();
        lastRight = centre + half;
    }

    // What is drawn under the plot: every name whole and visible, none over the next, nothing
    // shortened.
    const double plotBottom = chart->mapToScene(plot.bottomLeft()).y();
    QList<QRectF> drawn;
    for (QGraphicsItem *item : view->scene()->items()) {
        auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        if (!text || !text->isVisible() || text->sceneBoundingRect().center().y() <= plotBottom)
            continue;
        EXPECT_FALSE(text->toPlainText().contains(QStringLiteral("...")) ||
                     text->toPlainText().contains(QStringLiteral("…")))
            << text->toPlainText().toStdString();
        if (names.contains(text->toPlainText()))
            drawn << text->sceneBoundingRect();
    }
    ASSERT_EQ(drawn.size(), shown);
    std::sort(drawn.begin(), drawn.end(),
              [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
    for (qsizetype k = 1; k < drawn.size(); ++k)
        EXPECT_LE(drawn[k - 1].right(), drawn[k].left()) << k;
}
