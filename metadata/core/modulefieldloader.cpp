/*
 * Builds the module field registry from the server's field rows, module by module in registry
 * order. LoadModuleFields picks how each module's main-table rows (table 1) are added. The plain
 * path goes through AddServerFieldRows and AddServerFieldRow, which append one entry per row and
 * copy the row onto it. The serial counter belongs to the caller and is passed by reference, so it
 * keeps running across every row of one module.
 */
#include "metadata/core/modulefieldloader.h"

#include "metadata/core/basedatastandardfields.h"
#include "metadata/core/fieldtemplates.h"
#include "metadata/core/moduletypes.h"
#include "metadata/core/orderheaderstandardfields.h"
#include "metadata/core/rolefields.h"

TModuleFieldClass *AddServerFieldRow(TModuleMetadata &md, int &serialNo, const TRecordView &row)
{
    auto column = [&row](QStringView name) {
        const int c = row.indexOf(name);
        return c;
    };
    // A column the row lacks gives index -1, and its value then falls back to 0 or an empty name,
    // so a row without ModuleNo lands under module 0.
    const int m = column(u"ModuleNo"), t = column(u"TableNo"), n = column(u"FieldName");
    const int32_t moduleNo = m < 0 ? 0 : RecordValue::toInt32(row.columnType(m), row.value(m));
    const int32_t tableNo = t < 0 ? 0 : RecordValue::toInt32(row.columnType(t), row.value(t));
    const QString name = n < 0 ? QString() : RecordValue::text(row.columnType(n), row.value(n));
    TModuleFieldClass *f = md.Fields.AppendModuleField(moduleNo, tableNo, name, serialNo);
    CopyFieldRowToField(md, *f, row);
    // Set again after the copy so that the running number AppendModuleField just produced stays
    // the SerialNo, whatever the row's own values held.
    f->SerialNo = serialNo;
    return f;
}

bool AddServerFieldRows(TModuleMetadata &md, int &serialNo, const TFieldRowSet &rows, const std::vector<int> &which)
{
    for (int r : which)
        AddServerFieldRow(md, serialNo, rows.Table().record(r));
    return !which.empty();
}

bool RowsHaveUseType(const TModuleMetadata &md, const TFieldRowSet &rows, const std::vector<int> &which,
                     const QString &useTypeCode)
{
    const int32_t no = md.CodeLists.GetFieldUseTypeNo(useTypeCode);
    for (int r : which) {
        if (rows.Table().record(r).intValue(u"FieldUseTypeNo") == no)
            return true;
    }
    return false;
}

void LoadModuleFields(TModuleMetadata &md, const TMetaTable &fieldRows)
{
    // Turned on before any field is added, so the standard-field builders can find fields that
    // this loop has already registered.
    md.Fields.CreateHash();
    const TFieldRowSet rows(fieldRows);
    for (int i = 0; i < md.Modules.Count(); ++i) {
        TModuleClass &m = *md.Modules.At(i);
        const std::vector<int> &main = rows.Rows(m.ModuleNo, 1);
        if (IsBaseDataModule(m)) {
            AddBaseDataStandardFields(md, m, rows, main);
        } else if (!md.SQLs.GetModuleSQL(m.ModuleNo, 1)) {
            continue;
        } else if (IsOrderModule(m)) {
            AddOrderStandardFields(md, m, rows);
        } else {
            // A fresh counter for each module, so the module's first row gets SerialNo 1.
            int serial = 0;
            AddServerFieldRows(md, serial, rows, main);
        }
        SetModuleRoleFields(md, m);
    }
}
