/*
 * Sorts a module table's columns that appear in a row set into lookup columns and computed
 * columns, and marks computed ones also registered as stored. The constructor first classifies
 * each registered field present in the row set, then adds the client-derived columns and the
 * screen-only columns, never moving a lookup into the computed lists.
 */
#include "metadata/cache/displaycolumns.h"

#include "foundation/stringfunctions.h"
#include "metadata/cache/derivedfields.h"
#include "metadata/core/commalist.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"

namespace {

// Empty names are skipped; the first spelling of a name is kept.
void addOnce(QStringList &list, const QString &name)
{
    if (!name.isEmpty() && !list.contains(name, Qt::CaseInsensitive))
        list << name;
}

// A field whose own name is one of its key columns is that key column, shown as it is.
bool namesItsOwnKey(const TModuleFieldClass &field, const QString &column)
{
    // KeyFieldName is a comma list whose parts are trimmed: "WarehouseNo, GoodsNo" makes the
    // column GoodsNo its own key.
    for (const QString &key : CommaParts(field.KeyFieldName))
        if (key.trimmed().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isLookup(const TModuleFieldClass &field, const QString &column)
{
    // A reference or origin field that is its own key column falls through to the later branches.
    return (field.RefModuleNo > 0 || !field.OriFieldName.isEmpty()) && !namesItsOwnKey(field, column);
}

bool isStoredColumn(const TModuleFieldClass &field)
{
    return field.RefModuleNo <= 0 && field.OriFieldName.isEmpty() && !field.IsTempField &&
           field.SumFromModuleNo <= 0;
}

} // namespace

const QStringList &TDisplayColumns::ScreenColumns()
{
    static const QStringList names{QStringLiteral("PrintingCount"), QStringLiteral("CheckedFlag"),
                                   QStringLiteral("SelectDatetime")};
    return names;
}

bool TDisplayColumns::contains(const QStringList &list, QStringView name)
{
    for (const QString &c : list)
        if (name.compare(c, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TDisplayColumns::TDisplayColumns(const TModuleMetadata &md, const TModuleClass &module, int tableNo,
                                 const QStringList &columns)
{
    const auto present = [&](const QString &name) { return columns.contains(name, Qt::CaseInsensitive); };
    QStringList stored;
    // The field's name after its dot is matched against the row set's columns.
    for (const TModuleFieldClass *field : md.Fields.TableFields(module.ModuleNo, tableNo)) {
        const QString column = TextAfterDot(field->FieldName);
        if (!present(column))
            continue;
        if (isLookup(*field, column))
            addOnce(m_lookups, column);
        else if (field->IsTempField || field->SumFromModuleNo > 0)
            addOnce(m_computed, column);
        else if (isStoredColumn(*field))
            addOnce(stored, column);
    }
    // A column already a lookup stays only a lookup; a stored one that is derived also goes into
    // m_storedComputed.
    const auto computed = [&](const QString &column) {
        if (contains(m_lookups, column))
            return;
        addOnce(m_computed, column);
        if (contains(stored, column))
            addOnce(m_storedComputed, column);
    };
    for (const QString &column : DerivedColumnsOf(module, columns))
        computed(column);
    // A screen column registered as a stored field is left out.
    for (const QString &column : ScreenColumns())
        if (present(column) && !contains(stored, column))
            computed(column);
}

TDisplayColumns TDisplayColumns::Of(const TModuleMetadata &md, const TModuleClass &module, int tableNo,
                                    const TClientDataSet &rows)
{
    return TDisplayColumns(md, module, tableNo, rows.FieldNames());
}
