/*
 * Refuses pair-set rows whose two keys name the same record, comparing the keys as numbers where
 * both are numeric.
 */
#include "appserver/basedatapairsave.h"

#include "metadata/core/moduleclass.h"

namespace {

const QVariant *ValueOf(const TColumnValues &values, const QString &column)
{
    for (const auto &[name, value] : values)
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return &value;
    return nullptr;
}

// Key numbers compare as numbers (a key sent as text "7" equals 7); other keys as text.
bool SameKey(const QVariant &a, const QVariant &b)
{
    // A Null on either side never matches, so a row missing a key value is not refused here.
    if (a.isNull() || b.isNull())
        return false;
    bool aNumber = false;
    bool bNumber = false;
    // When both keys are numeric they compare as numbers, so "7", " 7 " and 7 are equal. Otherwise
    // the untrimmed texts must match exactly, so "A" and "a" differ.
    const qlonglong x = a.toString().trimmed().toLongLong(&aNumber);
    const qlonglong y = b.toString().trimmed().toLongLong(&bNumber);
    if (aNumber && bNumber)
        return x == y;
    return a.toString() == b.toString();
}

} // namespace

bool IsPairSetModule(const TModuleClass &module)
{
    // PrimaryKeyField must split on commas into exactly two names.
    return module.PrimaryKeyFieldIsMulti && module.PrimaryKeyField.split(u',').size() == 2 &&
           module.SecondPrimaryKeyField.compare(QLatin1String("SerialNo"), Qt::CaseInsensitive) != 0;
}

const char *PairSetRefusal(const TModuleClass &module, const std::vector<TColumnValues> &editedRows)
{
    if (!IsPairSetModule(module))
        return nullptr;
    for (const TColumnValues &row : editedRows) {
        const QVariant *first = ValueOf(row, module.FirstPrimaryKeyField);
        const QVariant *second = ValueOf(row, module.SecondPrimaryKeyField);
        // The first such row decides; a row with either key column absent passes.
        if (first && second && SameKey(*first, *second))
            return "SaveHint_InOwnComponent";
    }
    return nullptr;
}
