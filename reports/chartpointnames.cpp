#include "reports/chartpointnames.h"

#include <QCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Before the chart is laid out: up to this many labels every point is named, beyond that
// about this many evenly spaced ones.
constexpr qsizetype MaxNamedPoints = 100;
constexpr qsizetype SpacedNames = 40;
// New names may change the axis's height and with it the plot area, which asks for names
// again; at one chart size a few rounds settle any such swing, and no more are made.
constexpr int MaxRenamingsPerSize = 3;

const QString NamerName = QStringLiteral("ChartPointNames");

QString axisText(const QString &label)
{
    // The axis refuses a null text; an empty label still takes its place.
    return label.isEmpty() ? QStringLiteral(" ") : label;
}

// Every step-th point is named from the first (none when step is 0); the axis runs margin
// points beyond the first and the last point.
struct TNaming {
    qsizetype step = 1;
    double margin = 0.5;
    bool operator==(const TNaming &) const = default;
};

TNaming unmeasuredNaming(qsizetype count)
{
    if (count <= MaxNamedPoints)
        return {1, 0.5};
    return {(count + SpacedNames - 1) / SpacedNames, 0.5};
}

double widestText(const QStringList &labels, const QFontMetricsF &metrics)
{
    double widest = 0;
    for (const QString &label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(axisText(label)));
    return widest;
}

// As many evenly spaced names as fit a plot this wide: names as far apart as the widest
// name and a gap of two digits, and the end names inside the plot. The points spread over
// the plot less half the widest name at each end, but never wider than a point each (the
// axis runs at least half a point beyond the end points).
TNaming fittedNaming(qsizetype labels, double widest, const QFontMetricsF &metrics, double width)
{
    // Not even one name fits whole: none is shown rather than a cut one.
    if (width <= widest)
        return {0, 0.5};
    const double count = double(labels);
    const double pointWidth = count > 1 ? std::min(width / count, (width - widest) / (count - 1)) : width;
    const double margin = (width / pointWidth - (count - 1)) / 2;
    const double gap = metrics.horizontalAdvance(QStringLiteral("00"));
    // The small tolerance keeps a spacing that fits exactly from rounding up a step.
    const double step = std::ceil((widest + gap) / pointWidth - 1e-9);
    return {std::max<qsizetype>(1, qsizetype(step)), margin};
}

// Rides on the chart as a child object, so it lives and dies with it.
class TPointNamer final : public QObject {
public:
    explicit TPointNamer(QChart *chart) : QObject(chart), m_chart(chart)
    {
        setObjectName(NamerName);
        QObject::connect(chart, &QChart::plotAreaChanged, this, [this] { queueRenaming(); });
    }

    static TPointNamer &of(QChart *chart)
    {
        auto *namer =
            dynamic_cast<TPointNamer *>(chart->findChild<QObject *>(NamerName, Qt::FindDirectChildrenOnly));
        return namer ? *namer : *new TPointNamer(chart);
    }

    void name(QCategoryAxis *axis, const QStringList &labels)
    {
        m_axis = axis;
        m_labels = labels;
        m_size = m_chart->size();
        m_renamings = 0;
        m_applied.reset();
        m_widest.reset();
        apply();
    }

private:
    void queueRenaming()
    {
        if (m_queued)
            return;
        m_queued = true;
        // Later, not inside the layout pass that reported the change: new names lay the
        // chart out again.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_queued = false;
                rename();
            },
            Qt::QueuedConnection);
    }

    void rename()
    {
        if (!m_axis)
            return;
        const QSizeF size = m_chart->size();
        if (size != m_size) {
            m_size = size;
            m_renamings = 0;
        }
        if (m_renamings >= MaxRenamingsPerSize)
            return;
        ++m_renamings;
        apply();
    }

    void apply()
    {
        if (m_labels.isEmpty()) {
            m_axis->setRange(0, 1);
            clearNames();
            m_applied.reset();
            return;
        }
        const TNaming naming = measuredNaming();
        // The same names of the same labels again would only lay the chart out once more.
        if (m_applied == naming)
            return;
        m_applied = naming;
        const qsizetype count = m_labels.size();
        m_axis->setRange(-naming.margin, double(count - 1) + naming.margin);
        clearNames();
        m_axis->setStartValue(-naming.margin);
        if (naming.step > 0)
            for (qsizetype i = 0; i < count; i += naming.step)
                m_axis->append(axisText(m_labels[i]), double(i));
    }

    TNaming measuredNaming()
    {
        const double width = m_chart->plotArea().width();
        if (width <= 0)
            return unmeasuredNaming(m_labels.size());
        const QFont font = m_axis->labelsFont();
        const QFontMetricsF metrics(font);
        // Measured once per labels and font, not on every step of a resize.
        if (!m_widest || font != m_widestFont) {
            m_widest = widestText(m_labels, metrics);
            m_widestFont = font;
        }
        return fittedNaming(m_labels.size(), *m_widest, metrics, width);
    }

    void clearNames()
    {
        for (const QString &old : m_axis->categoriesLabels())
            m_axis->remove(old);
    }

    QChart *m_chart;
    QPointer<QCategoryAxis> m_axis;
    QStringList m_labels;
    std::optional<TNaming> m_applied;
    std::optional<double> m_widest; // of the labels, in m_widestFont
    QFont m_widestFont;
    QSizeF m_size; // the chart's size the renamings are counted for
    int m_renamings = 0;
    bool m_queued = false;
};

} // namespace

void NameChartPoints(QChart *chart, QCategoryAxis *axis, const QStringList &labels)
{
    if (!chart || !axis)
        return;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The names are chosen to fit whole; the axis's own shortening would cut them to "…".
    axis->setTruncateLabels(false);
    TPointNamer::of(chart).name(axis, labels);
}
