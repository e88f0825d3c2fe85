/*
 * Copies one Qt Charts series into another of the same type. Once the types match, the name and
 * visibility are set, and then the data is copied by family: pie slices as label and value, XY
 * points together with the line colour, or each bar set rebuilt with its label, colour and values.
 */
#include "foundation/widgets/chartseries.h"

#include <QAbstractSeries>
#include <QBarSet>
#include <QAbstractBarSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QXYSeries>

bool CopyChartSeries(const QAbstractSeries *source, QAbstractSeries *target)
{
    // Matching types are what let the static_casts below stand on the qobject_cast done on the
    // source alone.
    if (!source || !target || source->type() != target->type())
        return false;
    target->setName(source->name());
    target->setVisible(source->isVisible());
    if (auto *from = qobject_cast<const QPieSeries *>(source)) {
        auto *to = static_cast<QPieSeries *>(target);
        // The target is cleared first, so the copy replaces its slices instead of adding to them.
        to->clear();
        for (const QPieSlice *slice : from->slices())
            to->append(slice->label(), slice->value());
        return true;
    }
    if (auto *from = qobject_cast<const QXYSeries *>(source)) {
        auto *to = static_cast<QXYSeries *>(target);
        to->setColor(from->color());
        // replace swaps the whole point list in one step, so no clear is needed here.
        to->replace(from->points());
        return true;
    }
    if (auto *from = qobject_cast<const QAbstractBarSeries *>(source)) {
        auto *to = static_cast<QAbstractBarSeries *>(target);
        to->clear();
        for (QBarSet *set : from->barSets()) {
            // Each set is a new object that the target takes over through append, so the source's
            // sets are never shared.
            auto *copy = new QBarSet(set->label());
            copy->setColor(set->color());
            for (int i = 0; i < set->count(); ++i)
                copy->append(set->at(i));
            to->append(copy);
        }
        return true;
    }
    return false;
}
