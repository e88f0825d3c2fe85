#include "reports/reportcharts.h"

#include "foundation/recorditeration.h"
#include "foundation/widgets/chartseries.h"
#include "foundation/widgets/controlfactory.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "platform/dataset/cellvalue.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/longwork.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/button.h"
#include "platform/widgets/panel.h"
#include "reports/chartpointnames.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QValueAxis>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

const QString ChartModelName = QStringLiteral("ChartModel");
const QString DoubleClickFilterName = QStringLiteral("ChartDoubleClick");
const char *const TitleTextProperty = "ChartTitleText";
const char *const TitleVisibleProperty = "ChartTitleVisible";

// The model rides on the view as a child object, so it lives and dies with it.
class TChartModelHolder : public QObject {
public:
    explicit TChartModelHolder(QObject *parent) : QObject(parent) { setObjectName(ChartModelName); }
    TChartModel Model;
};

TChartModelHolder *findHolder(const QChartView *chart)
{
    if (!chart)
        return nullptr;
    for (QObject *child : chart->children())
        if (child->objectName() == ChartModelName)
            if (auto *holder = dynamic_cast<TChartModelHolder *>(child))
                return holder;
    return nullptr;
}

// A double-click anywhere on the chart (the view's viewport receives the mouse).
class TChartDoubleClickFilter : public QObject {
public:
    explicit TChartDoubleClickFilter(QChartView *view) : QObject(view), m_view(view)
    {
        setObjectName(DoubleClickFilterName);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        TGeneralChartObject::ShowChartInForm(m_view);
        return true;
    }

private:
    QChartView *m_view;
};

QChartView *chartOfSender(QObject *sender)
{
    for (QObject *o = sender; o; o = o->parent())
        if (auto *view = qobject_cast<QChartView *>(o))
            return view;
    return nullptr;
}

// "FieldName=caption" items.
QString itemName(const QString &item)
{
    const qsizetype eq = item.indexOf(u'=');
    return eq < 0 ? item : item.left(eq);
}
QString itemCaption(const QString &item)
{
    const qsizetype eq = item.indexOf(u'=');
    return eq < 0 ? QString() : item.mid(eq + 1);
}

QAbstractSeries *newSeriesOfKind(TChartKind kind)
{
    switch (kind) {
    case TChartKind::Bar:
        return new QBarSeries();
    case TChartKind::Pie:
        return new QPieSeries();
    case TChartKind::Line:
        break;
    }
    auto *line = new QLineSeries();
    line->setPointsVisible(true);
    return line;
}

QAbstractSeries *newSeriesLike(const QAbstractSeries *series)
{
    switch (series->type()) {
    case QAbstractSeries::SeriesTypeBar:
        return new QBarSeries();
    case QAbstractSeries::SeriesTypePie:
        return new QPieSeries();
    default:
        break;
    }
    return newSeriesOfKind(TChartKind::Line);
}

QAbstractSeries::SeriesType seriesTypeOf(TChartKind kind)
{
    switch (kind) {
    case TChartKind::Bar:
        return QAbstractSeries::SeriesTypeBar;
    case TChartKind::Pie:
        return QAbstractSeries::SeriesTypePie;
    case TChartKind::Line:
        break;
    }
    return QAbstractSeries::SeriesTypeLine;
}

bool hasAxes(const QAbstractSeries *series)
{
    return series->type() != QAbstractSeries::SeriesTypePie;
}

// The most slices a drawn pie has: beyond about a hundred no slice can be told apart in
// the chart strip, and every slice costs its layout and paint (a year of days took longer
// than reading the year's rows).
constexpr qsizetype MaxPieSlices = 100;

void fillSeries(QAbstractSeries *target, const TChartSeries &series)
{
    target->setName(series.Title);
    if (auto *line = qobject_cast<QLineSeries *>(target)) {
        QList<QPointF> points;
        points.reserve(qsizetype(series.Points.size()));
        for (size_t i = 0; i < series.Points.size(); ++i)
            points.append(QPointF(double(i), series.Points[i].Value));
        line->setColor(ToQColor(series.Colour));
        line->replace(points);
    } else if (auto *bar = qobject_cast<QBarSeries *>(target)) {
        bar->clear();
        auto *set = new QBarSet(series.Title);
        set->setColor(ToQColor(series.Colour));
        for (const TChartPoint &p : series.Points)
            set->append(p.Value);
        bar->append(set);
    } else if (auto *pie = qobject_cast<QPieSeries *>(target)) {
        pie->clear();
        // Handed over at once: slice by slice, every slice would lay out all the others.
        // Past the last slice that can be told apart the rest share one slice, so a pie of
        // thousands of labels neither freezes the screen nor loses its total.
        const size_t shownPoints = std::min(series.Points.size(), size_t(MaxPieSlices - 1));
        QList<QPieSlice *> slices;
        slices.reserve(qsizetype(shownPoints) + 1);
        for (size_t i = 0; i < shownPoints; ++i)
            slices.append(new QPieSlice(series.Points[i].Label, series.Points[i].Value));
        if (series.Points.size() > shownPoints) {
            double rest = 0;
            for (size_t i = shownPoints; i < series.Points.size(); ++i)
                rest += series.Points[i].Value;
            slices.append(new QPieSlice(QStringLiteral("…"), rest));
        }
        pie->append(slices);
    }
    target->setVisible(series.Active);
}

// The x axis shows the labels in order (naming those that fit), the y axis spans the values
// of the shown series and zero. Charts without line or bar series have no axes.
void setAxes(QChart *chart, const QStringList *categories, double low, double high)
{
    QCategoryAxis *x = nullptr;
    QValueAxis *y = nullptr;
    // One axis of each sort is kept; any other goes.
    for (QAbstractAxis *axis : chart->axes()) {
        if (categories) {
            if (!x && axis->orientation() == Qt::Horizontal &&
                axis->type() == QAbstractAxis::AxisTypeCategory) {
                x = static_cast<QCategoryAxis *>(axis);
                continue;
            }
            if (!y && axis->orientation() == Qt::Vertical && axis->type() == QAbstractAxis::AxisTypeValue) {
                y = static_cast<QValueAxis *>(axis);
                continue;
            }
        }
        chart->removeAxis(axis);
        delete axis;
    }
    if (!categories)
        return;
    if (!x) {
        x = new QCategoryAxis();
        chart->addAxis(x, Qt::AlignBottom);
    }
    if (!y) {
        y = new QValueAxis();
        chart->addAxis(y, Qt::AlignLeft);
    }
    NameChartPoints(chart, x, *categories);
    y->setRange(low, high);
    y->applyNiceNumbers();
    for (QAbstractSeries *series : chart->series()) {
        if (!hasAxes(series))
            continue;
        if (!series->attachedAxes().contains(x))
            series->attachAxis(x);
        if (!series->attachedAxes().contains(y))
            series->attachAxis(y);
    }
}

void widenRange(double &low, double &high)
{
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
    if (high <= low)
        high = low + 1;
}

// The labels of the first shown line or bar series and the span of the shown values; false
// when the model has no line or bar series (no axes then).
bool axisSpan(const TChartModel &model, QStringList &labels, double &low, double &high)
{
    bool any = false;
    low = std::numeric_limits<double>::max();
    high = std::numeric_limits<double>::lowest();
    labels.clear();
    for (const TChartSeries &series : model.Series) {
        if (series.Kind == TChartKind::Pie)
            continue;
        any = true;
        if (!series.Active)
            continue;
        if (labels.isEmpty())
            for (const TChartPoint &p : series.Points)
                labels << p.Label;
        for (const TChartPoint &p : series.Points) {
            low = std::min(low, p.Value);
            high = std::max(high, p.Value);
        }
    }
    widenRange(low, high);
    return any;
}

// Hidden series leave the legend too.
void syncLegend(QChart *chart)
{
    for (QAbstractSeries *series : chart->series())
        if (series->type() != QAbstractSeries::SeriesTypePie)
            for (QLegendMarker *marker : chart->legend()->markers(series))
                marker->setVisible(series->isVisible());
}

bool isFinanceField(const TModuleClass *module, const TModuleFieldClass &field, int tableNo)
{
    if (field.FinanceFieldFlag)
        return true;
    if (!module || tableNo != 1)
        return false;
    return module->MasterFinanceFieldList.split(u',', Qt::SkipEmptyParts)
        .contains(field.FieldName, Qt::CaseInsensitive);
}

template <class TForm> QPointer<TForm> &sharedForm()
{
    static QPointer<TForm> form;
    return form;
}

template <class TForm> TForm *makeSharedForm()
{
    QPointer<TForm> &form = sharedForm<TForm>();
    if (!form) {
        // A window of the application, freed when the application quits.
        form = new TForm(nullptr);
        if (qApp)
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, form, &QObject::deleteLater);
    }
    return form;
}

QChartView *makePopupChart(QDialog *form)
{
    auto *chart = new QChartView(form);
    chart->setObjectName(QStringLiteral("Chart1"));
    chart->setRenderHint(QPainter::Antialiasing);
    ApplyCommonChartLook(chart->chart());
    SetChartTitle(chart, QString(), false);
    SetControlAlign(chart, TAlign::Client);
    return chart;
}

// As wide as the screen less 32 pixels, from 8 pixels below its top down the work area.
void placePopup(QDialog *form)
{
    QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    const QRect whole = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect work = screen ? screen->availableGeometry() : whole;
    // The whole window, its frame and title bar too, stays inside the work area (a panel
    // at the bottom would hide the chart's axis otherwise). The frame is known once the
    // window manager framed the window; before that the style's title-bar height stands in.
    const QRect frame = form->frameGeometry();
    const QRect client = form->geometry();
    int top = client.top() - frame.top();
    const int left = client.left() - frame.left();
    const int right = frame.right() - client.right();
    const int bottom = frame.bottom() - client.bottom();
    if (top <= 0 && form->style())
        top = form->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, form);
    const int x = work.left() + 16;
    const int y = work.top() + std::max(top, 8);
    form->setGeometry(x + left, y, std::max(work.width() - 32 - left - right, 0),
                      std::max(work.bottom() + 1 - y - bottom, 0));
}

} // namespace

// ---- model -------------------------------------------------------------------------------

TColor ChartSeriesColor(int index)
{
    static constexpr TColor table[8] = {TColors::Red,    TColors::Green,  TColors::Blue, TColors::Purple,
                                        TColors::Maroon, TColors::Yellow, TColors::Teal, TColors::Black};
    return table[((index % 8) + 8) % 8];
}

TChartModel &ChartModelOf(QChartView *chart)
{
    TChartModelHolder *holder = findHolder(chart);
    if (!holder)
        holder = new TChartModelHolder(chart);
    return holder->Model;
}

const TChartModel *FindChartModel(const QChartView *chart)
{
    const TChartModelHolder *holder = findHolder(chart);
    return holder ? &holder->Model : nullptr;
}

void PrepareChartSeries(TChartModel &model, TChartKind kind, const QStringList &fieldList)
{
    const size_t n = size_t(fieldList.size());
    if (kind == TChartKind::Pie) {
        if (model.Series.empty()) {
            TChartSeries pie;
            pie.Kind = TChartKind::Pie;
            pie.Colour = ChartSeriesColor(0);
            model.Series.push_back(pie);
        }
    } else {
        while (model.Series.size() < n) {
            TChartSeries series;
            series.Kind = kind;
            series.Colour = ChartSeriesColor(int(model.Series.size()));
            model.Series.push_back(series);
        }
        for (size_t i = 0; i < model.Series.size(); ++i)
            model.Series[i].Active = i < n;
    }
    for (size_t i = 0; i < n && i < model.Series.size(); ++i) {
        model.Series[i].Title = itemCaption(fieldList[qsizetype(i)]);
        model.Series[i].Points.clear();
    }
}

namespace {

// The label cells of the rows as stored: rows whose label cells are stored alike share one
// label text, made once. (Unlike stored cells may still read alike, as -0 and 0 do; the
// text decides then.)
class TStoredLabels {
public:
    TStoredLabels(const TDataSetStorage &storage, const std::vector<const TField *> &fields)
    {
        for (const TField *field : fields)
            m_columns.push_back(&storage.columns[size_t(field->Index())]);
    }

    uint64_t Hash(uint32_t row) const
    {
        uint64_t h = 0x9e3779b97f4a7c15ULL;
        for (const TColumn *c : m_columns) {
            h = (h ^ cellHash(*c, row)) * 0xff51afd7ed558ccdULL;
            h ^= h >> 32;
        }
        return h;
    }

    bool Same(uint32_t a, uint32_t b) const
    {
        for (const TColumn *c : m_columns)
            if (!sameStored(*c, a, b))
                return false;
        return true;
    }

private:
    static uint64_t cellHash(const TColumn &c, uint32_t row)
    {
        if (c.isNull(row))
            return 0x5bd1e995u;
        switch (c.storage()) {
        case TStorageClass::Int32:
            return uint64_t(uint32_t(c.int32At(row)));
        case TStorageClass::Int64:
        case TStorageClass::Currency:
            return uint64_t(c.int64At(row));
        case TStorageClass::Bool:
            return c.boolAt(row) ? 3 : 2;
        case TStorageClass::Double: {
            const double v = c.doubleAt(row);
            uint64_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            return bits;
        }
        case TStorageClass::Decimal: {
            const unsigned __int128 v = static_cast<unsigned __int128>(c.decimalAt(row));
            return uint64_t(v) ^ uint64_t(v >> 64) * 0x9e3779b97f4a7c15ULL;
        }
        case TStorageClass::Text:
        case TStorageClass::Bytes:
            return std::hash<std::string_view>()(c.textAt(row));
        }
        return 0;
    }

    // Equal stored forms: equal values, a floating value by its bits.
    static bool sameStored(const TColumn &c, uint32_t a, uint32_t b)
    {
        const bool nullA = c.isNull(a), nullB = c.isNull(b);
        if (nullA || nullB)
            return nullA == nullB;
        switch (c.storage()) {
        case TStorageClass::Int32:
            return c.int32At(a) == c.int32At(b);
        case TStorageClass::Int64:
        case TStorageClass::Currency:
            return c.int64At(a) == c.int64At(b);
        case TStorageClass::Bool:
            return c.boolAt(a) == c.boolAt(b);
        case TStorageClass::Double: {
            const double x = c.doubleAt(a), y = c.doubleAt(b);
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        case TStorageClass::Decimal:
            return c.decimalAt(a) == c.decimalAt(b);
        case TStorageClass::Text:
        case TStorageClass::Bytes:
            return c.textAt(a) == c.textAt(b);
        }
        return false;
    }

    std::vector<const TColumn *> m_columns;
};

// The point of each stored label met: open addressing over the label's hash, each slot
// naming a row that holds the label.
class TLabelPoints {
public:
    static constexpr int32_t None = -1;
    explicit TLabelPoints(const TStoredLabels &labels) : m_labels(labels), m_slots(64) {}

    // The point of the row's label; None when the label is new (then Add it).
    int32_t Find(uint32_t row, uint64_t hash) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
            const TSlot &slot = m_slots[i];
            if (slot.point == None)
                return None;
            if (slot.hash == hash && m_labels.Same(row, slot.row))
                return slot.point;
        }
    }
    void Add(uint32_t row, uint64_t hash, int32_t point)
    {
        if ((m_used + 1) * 2 > m_slots.size()) {
            std::vector<TSlot> old(m_slots.size() * 2);
            old.swap(m_slots);
            m_used = 0;
            for (const TSlot &slot : old)
                if (slot.point != None)
                    place(slot);
        }
        place({hash, row, point});
    }

private:
    struct TSlot {
        uint64_t hash = 0;
        uint32_t row = 0;
        int32_t point = None;
    };
    void place(const TSlot &entry)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = size_t(entry.hash) & mask;
        while (m_slots[i].point != None)
            i = (i + 1) & mask;
        m_slots[i] = entry;
        ++m_used;
    }
    const TStoredLabels &m_labels;
    std::vector<TSlot> m_slots; // a power of two long
    size_t m_used = 0;
};

} // namespace

void AccumulateChartPoints(TChartModel &model, TClientDataSet &dataSet, const QStringList &labelFields,
                           const QStringList &fieldList)
{
    std::vector<const TField *> labels;
    for (const QString &name : labelFields) {
        const TField *field = dataSet.FindField(name);
        if (!field)
            break;
        labels.push_back(field);
    }
    const size_t n = std::min(size_t(fieldList.size()), model.Series.size());
    std::vector<const TField *> values;
    for (size_t i = 0; i < n; ++i)
        values.push_back(&dataSet.FieldByName(itemName(fieldList[qsizetype(i)])));

    // Every record of the view read where its cells are stored, without moving the cursor
    // through a million rows; a label's text is made once for each different stored label,
    // and a row whose label is stored as the row before's is not looked up at all.
    dataSet.CheckBrowseMode();
    const TDataSetStorage &st = dataSet.Storage();
    const TStoredLabels stored(st, labels);
    TLabelPoints known(stored);
    QHash<QString, int> positions;
    std::vector<const TColumn *> valueColumns;
    std::vector<const TFieldDef *> valueDefs;
    for (const TField *field : values) {
        valueColumns.push_back(&st.columns[size_t(field->Index())]);
        valueDefs.push_back(&st.defs[field->Index()]);
    }
    QString label;
    uint32_t lastRow = 0;
    int32_t lastAt = TLabelPoints::None;
    for (int pos = 0, count = dataSet.ViewCount(); pos < count; ++pos) {
        const uint32_t row = dataSet.PhysicalRowAt(pos);
        int32_t at = lastAt != TLabelPoints::None && stored.Same(row, lastRow) ? lastAt : TLabelPoints::None;
        if (at == TLabelPoints::None) {
            const uint64_t hash = stored.Hash(row);
            at = known.Find(row, hash);
            if (at == TLabelPoints::None) {
                label.clear();
                for (const TField *field : labels) {
                    if (!label.isEmpty())
                        label += u',';
                    label += TCellValue::text(st.columns[size_t(field->Index())], row, field->DataType());
                }
                auto found = positions.constFind(label);
                if (found == positions.cend()) {
                    at = int32_t(positions.size());
                    positions.insert(label, at);
                    for (size_t i = 0; i < n; ++i)
                        model.Series[i].Points.push_back({label, 0});
                } else {
                    at = found.value();
                }
                known.Add(row, hash, at);
            }
        }
        lastRow = row;
        lastAt = at;
        // A long action's window shows in time through a million rows too.
        if ((pos & 0xFFFF) == 0xFFFF)
            LongWorkCheckpoint();
        for (size_t i = 0; i < n; ++i)
            model.Series[i].Points[size_t(at)].Value += TCellValue::toDouble(*valueColumns[i], row, *valueDefs[i]);
    }
}

namespace {

// One part of a point's label as the time axis orders it: a number by its value, before
// any text (a date written out, "2024-06-15 08:30:00", orders as text), an empty part last.
struct TTimePart {
    enum Kind { Number, Text, Empty } kind = Empty;
    qint64 number = 0;
    QString text;
};

std::vector<TTimePart> timeKey(const QString &label)
{
    std::vector<TTimePart> key;
    for (const QString &part : label.split(u',')) {
        TTimePart p;
        const QString trimmed = part.trimmed();
        bool ok = false;
        p.number = trimmed.toLongLong(&ok);
        p.kind = trimmed.isEmpty() ? TTimePart::Empty : ok ? TTimePart::Number : TTimePart::Text;
        if (p.kind == TTimePart::Text)
            p.text = trimmed;
        key.push_back(std::move(p));
    }
    return key;
}

bool timeKeyLess(const std::vector<TTimePart> &a, const std::vector<TTimePart> &b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const TTimePart &x = a[i];
        const TTimePart &y = b[i];
        if (x.kind != y.kind)
            return x.kind < y.kind;
        if (x.kind == TTimePart::Number && x.number != y.number)
            return x.number < y.number;
        if (x.kind == TTimePart::Text && x.text != y.text)
            return x.text < y.text;
    }
    return a.size() < b.size();
}

} // namespace

QString ChartDateLabel(const QString &parts)
{
    QStringList out = parts.split(u',');
    for (qsizetype i = 1; i < out.size(); ++i) {
        bool number = false;
        const int n = out[i].trimmed().toInt(&number);
        if (number && n >= 0 && n < 100)
            out[i] = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    }
    return out.join(u'-');
}

bool IsChartTimeAxis(const TClientDataSet &dataSet, const QStringList &labelFields)
{
    if (labelFields.isEmpty())
        return false;
    const auto datePart = [](const QString &name) {
        return name == u"OrderYear" || name == u"OrderMonth" || name == u"OrderDay";
    };
    if (std::all_of(labelFields.cbegin(), labelFields.cend(), datePart))
        return true;
    if (labelFields.size() != 1)
        return false;
    const TField *field = dataSet.FindField(labelFields.first());
    if (!field)
        return false;
    const TFieldType type = field->DataType();
    return type == TFieldType::Date || type == TFieldType::DateTime || type == TFieldType::Time;
}

void SortChartPointsInTime(TChartModel &model, size_t seriesCount)
{
    const size_t n = std::min(seriesCount, model.Series.size());
    if (n == 0)
        return;
    const std::vector<TChartPoint> &points = model.Series[0].Points;
    std::vector<std::vector<TTimePart>> keys;
    keys.reserve(points.size());
    for (const TChartPoint &p : points)
        keys.push_back(timeKey(p.Label));
    std::vector<size_t> order(points.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return timeKeyLess(keys[a], keys[b]); });
    // Every filled series has its points under the same labels in the same order.
    for (size_t s = 0; s < n; ++s) {
        std::vector<TChartPoint> &series = model.Series[s].Points;
        if (series.size() != order.size())
            continue;
        std::vector<TChartPoint> sorted;
        sorted.reserve(series.size());
        for (size_t i : order)
            sorted.push_back(std::move(series[i]));
        series = std::move(sorted);
    }
}

QStringList GetChartLabelFields(TAppContext &context, int moduleNo, int tableNo,
                                const TClientDataSet &dataSet)
{
    QStringList labels;
    for (const char16_t *name : {u"OrderYear", u"OrderMonth", u"OrderDay"})
        if (dataSet.FindField(QString::fromUtf16(name)))
            labels << QString::fromUtf16(name);
    if (!labels.isEmpty())
        return labels;
    for (const TModuleFieldClass *field : context.Metadata.Fields.TableFields(moduleNo, tableNo))
        if (field->GroupByFlag && dataSet.FindField(field->FieldName))
            return {field->FieldName};
    return {};
}

bool GetStatisticsFields(TAppContext &context, int moduleNo, int tableNo, QStringList &list)
{
    TModuleClass *module = nullptr;
    context.Metadata.Modules.FindModuleByNo(moduleNo, module);
    const bool mayViewFinance = context.State.CanViewFinanceFields;
    for (const TModuleFieldClass *field : context.Metadata.Fields.TableFields(moduleNo, tableNo)) {
        if (!field->SumFlag)
            continue;
        if (field->FieldName == u"StatisticsQuantity" || field->FieldName == u"StatisticsAmount")
            continue;
        // The grid hides these amounts from such an employee; so do the charts.
        if (!mayViewFinance && isFinanceField(module, *field, tableNo))
            continue;
        list << field->FieldName + u'=' +
                    GetModuleFieldCaption(context.Metadata, moduleNo, tableNo, field->FieldName);
    }
    return !list.isEmpty();
}

bool FillChartFromDataSet(TAppContext &context, QChartView *chart, TChartKind kind, int moduleNo,
                          const QString &onlyField, TClientDataSet &dataSet, int tableNo)
{
    if (!chart || !dataSet.Active() || dataSet.IsEmpty())
        return false;
    QStringList fields;
    if (!GetStatisticsFields(context, moduleNo, tableNo, fields))
        return false;
    if (!onlyField.isEmpty())
        fields.removeIf(
            [&](const QString &item) { return itemName(item).compare(onlyField, Qt::CaseInsensitive) != 0; });
    // A field the rows lack has nothing to draw; the others still do.
    fields.removeIf([&](const QString &item) { return !dataSet.FindField(itemName(item)); });
    if (fields.isEmpty())
        return false;
    TChartModel &model = ChartModelOf(chart);
    PrepareChartSeries(model, kind, fields);
    const QStringList labels = GetChartLabelFields(context, moduleNo, tableNo, dataSet);
    if (labels.isEmpty()) {
        DrawChart(chart);
        return false;
    }
    AccumulateChartPoints(model, dataSet, labels, fields);
    // The rows come in the grid's order (by amount, by customer...): over dates the line
    // and the bars still run forward in time. Other labels keep their first appearance; a
    // pie has no axis.
    if (kind != TChartKind::Pie && IsChartTimeAxis(dataSet, labels))
        SortChartPointsInTime(model, size_t(fields.size()));
    // Days and months read as the grid writes dates ("2024-06-05"), not as the parts the
    // points were added up under ("2024,6,5").
    if (std::all_of(labels.cbegin(), labels.cend(),
                    [](const QString &name) { return name == u"OrderYear" || name == u"OrderMonth" || name == u"OrderDay"; }))
        for (TChartSeries &series : model.Series)
            for (TChartPoint &point : series.Points)
                point.Label = ChartDateLabel(point.Label);
    DrawChart(chart);
    return true;
}

bool FillLineChart(TAppContext &context, QChartView *chart, int moduleNo, int tableNo,
                   TClientDataSet &dataSet)
{
    return FillChartFromDataSet(context, chart, TChartKind::Line, moduleNo, QString(), dataSet, tableNo);
}

bool FillPieChart(TAppContext &context, QChartView *chart, int moduleNo, int tableNo,
                  const QString &fieldName, TClientDataSet &dataSet)
{
    // Only the named field; a name that is no statistics field draws nothing.
    if (fieldName.isEmpty())
        return false;
    return FillChartFromDataSet(context, chart, TChartKind::Pie, moduleNo, fieldName, dataSet, tableNo);
}

// ---- drawing -----------------------------------------------------------------------------

void DrawChart(QChartView *view)
{
    if (!view)
        return;
    QChart *chart = view->chart();
    const TChartModel &model = ChartModelOf(view);
    QList<QAbstractSeries *> shown = chart->series();
    // Qt series that still match the model's kinds are kept (and refilled); from the first
    // that does not, they are made again.
    qsizetype keep = 0;
    while (keep < shown.size() && size_t(keep) < model.Series.size() &&
           shown[keep]->type() == seriesTypeOf(model.Series[size_t(keep)].Kind))
        ++keep;
    for (qsizetype i = keep; i < shown.size(); ++i) {
        chart->removeSeries(shown[i]);
        delete shown[i];
    }
    for (size_t i = size_t(keep); i < model.Series.size(); ++i)
        chart->addSeries(newSeriesOfKind(model.Series[i].Kind));
    shown = chart->series();

    for (size_t i = 0; i < model.Series.size(); ++i)
        fillSeries(shown[qsizetype(i)], model.Series[i]);
    QStringList labels;
    double low = 0, high = 1;
    const bool axes = axisSpan(model, labels, low, high);
    setAxes(chart, axes ? &labels : nullptr, low, high);
    syncLegend(chart);
}

void SetChartTitle(QChartView *chart, const QString &text, bool visible)
{
    if (!chart)
        return;
    chart->setProperty(TitleTextProperty, text);
    chart->setProperty(TitleVisibleProperty, visible);
    chart->chart()->setTitle(visible ? text : QString());
}

QString ChartTitleText(const QChartView *chart)
{
    return chart ? chart->property(TitleTextProperty).toString() : QString();
}

bool ChartTitleVisible(const QChartView *chart)
{
    return chart && chart->property(TitleVisibleProperty).toBool();
}

void ApplyCommonChartLook(QChart *chart)
{
    if (!chart)
        return;
    QLinearGradient back(0, 1, 0, 0);
    back.setCoordinateMode(QGradient::ObjectBoundingMode);
    back.setColorAt(0, QColor(234, 234, 234));
    back.setColorAt(1, Qt::white);
    chart->setBackgroundBrush(back);
    chart->setBackgroundRoundness(0);
    QFont title = chart->titleFont();
    title.setFamily(QStringLiteral("Verdana"));
    chart->setTitleFont(title);
    QFont legend = chart->legend()->font();
    legend.setFamily(QStringLiteral("Verdana"));
    chart->legend()->setFont(legend);
}

void InitChart(QChartView *chart, const QString &hint)
{
    if (!chart)
        return;
    SetChartTitle(chart, ChartTitleText(chart), false);
    chart->setToolTip(hint);
    chart->setRenderHint(QPainter::Antialiasing);
    // Made once, however often the chart is prepared.
    if (!chart->findChild<QObject *>(DoubleClickFilterName, Qt::FindDirectChildrenOnly))
        chart->viewport()->installEventFilter(new TChartDoubleClickFilter(chart));
}

// ---- the pop-ups -------------------------------------------------------------------------

void TGeneralChartObject::ShowChartInForm(QObject *sender)
{
    QChartView *source = chartOfSender(sender);
    if (!source)
        return;
    const QList<QAbstractSeries *> from = source->chart()->series();
    if (from.isEmpty())
        return;
    QDialog *form = nullptr;
    QChartView *target = nullptr;
    bool titleShown = false;
    switch (from.first()->type()) {
    case QAbstractSeries::SeriesTypeLine: {
        TfrmLineChartForm *line = makeSharedForm<TfrmLineChartForm>();
        form = line;
        target = line->Chart1;
        break;
    }
    case QAbstractSeries::SeriesTypePie: {
        TfrmPieChartForm *pie = makeSharedForm<TfrmPieChartForm>();
        form = pie;
        target = pie->Chart1;
        titleShown = true;
        break;
    }
    default:
        return;
    }
    // The enlarged chart itself is no source.
    if (target == source)
        return;
    QChart *chart = target->chart();
    SetChartTitle(target, ChartTitleText(source), titleShown);
    // A series of another class in the pop-up (from an earlier, different chart) and those
    // after it are made again, as the source's.
    QList<QAbstractSeries *> to = chart->series();
    qsizetype keep = 0;
    while (keep < to.size() && keep < from.size() && to[keep]->type() == from[keep]->type())
        ++keep;
    if (keep < from.size())
        for (qsizetype i = keep; i < to.size(); ++i) {
            chart->removeSeries(to[i]);
            delete to[i];
        }
    to = chart->series();
    for (qsizetype i = to.size(); i < from.size(); ++i)
        chart->addSeries(newSeriesLike(from[i]));
    to = chart->series();
    for (qsizetype i = 0; i < from.size(); ++i)
        CopyChartSeries(from[i], to[i]);
    // Series left from a larger chart shown earlier are not this chart's.
    for (qsizetype i = from.size(); i < to.size(); ++i)
        to[i]->setVisible(false);

    // The axes as the source's: from its model, or as its own axes stand for a chart
    // filled another way.
    const QStringList *categories = nullptr;
    QStringList labels;
    double low = 0, high = 1;
    if (const TChartModel *model = FindChartModel(source)) {
        if (axisSpan(*model, labels, low, high))
            categories = &labels;
    } else {
        for (QAbstractAxis *axis : source->chart()->axes()) {
            if (auto *x = qobject_cast<QBarCategoryAxis *>(axis)) {
                labels = x->categories();
                categories = &labels;
            } else if (axis->orientation() == Qt::Vertical && axis->type() == QAbstractAxis::AxisTypeValue) {
                low = static_cast<QValueAxis *>(axis)->min();
                high = static_cast<QValueAxis *>(axis)->max();
            }
        }
    }
    setAxes(chart, categories, low, high);
    syncLegend(chart);
    form->exec();
}

TfrmLineChartForm::TfrmLineChartForm(QWidget *parent) : QDialog(parent)
{
    FormCreate();
}

void TfrmLineChartForm::FormCreate()
{
    setObjectName(QStringLiteral("frmLineChartForm"));
    setWindowTitle(Tx(u"折线图"));
    resize(1008, 682);
    pnlTitle = CreatePanel(this, this, 0, 0, 1008, 41, TAlign::Top);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    btnExit = CreateButton(
        this, pnlTitle, 600, 1, 128, 39, Tx(u"退出") + QStringLiteral(" (Esc)"), QString(),
        [this](QObject *) { btnExitClick(); }, 48, false);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    Chart1 = makePopupChart(this);
    InitGeneralForm(this);
}

void TfrmLineChartForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmLineChartForm::FormShow()
{
    placePopup(this);
}

void TfrmLineChartForm::btnExitClick()
{
    close();
}

TfrmPieChartForm::TfrmPieChartForm(QWidget *parent) : QDialog(parent)
{
    FormCreate();
}

void TfrmPieChartForm::FormCreate()
{
    setObjectName(QStringLiteral("frmPieChartForm"));
    setWindowTitle(Tx(u"饼状图"));
    resize(1008, 682);
    Chart1 = makePopupChart(this);
    InitGeneralForm(this);
}

void TfrmPieChartForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmPieChartForm::FormShow()
{
    placePopup(this);
}

void TfrmPieChartForm::btnExitClick()
{
    close();
}

TfrmLineChartForm *frmLineChartForm()
{
    return sharedForm<TfrmLineChartForm>().data();
}

TfrmPieChartForm *frmPieChartForm()
{
    return sharedForm<TfrmPieChartForm>().data();
}

void FreeChartForms()
{
    delete sharedForm<TfrmLineChartForm>().data();
    delete sharedForm<TfrmPieChartForm>().data();
}
