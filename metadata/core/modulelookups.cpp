/*
 * Answers questions about modules from the loaded metadata: names, table names, key-field roles,
 * search-condition counts and reference chains. Each function reads the module, SQL and field
 * registries and writes only to the outputs it is given. GetRefModuleChain follows references
 * through the main table (1) of each referenced module and records every module number it meets in
 * a caller-owned list.
 */
#include "metadata/core/modulelookups.h"

#include "metadata/core/commalist.h"
#include "metadata/core/moduletypes.h"

QString GetModuleName(const TModuleMetadata &md, int32_t moduleNo)
{
    const TModuleClass *m = md.Modules.GetModuleByNo(moduleNo);
    return m ? md.TranslateText(m->ModuleName) : QString();
}

QString GetModuleNameByCode(const TModuleMetadata &md, const QString &code)
{
    return GetModuleName(md, md.Modules.GetModuleNoByCode(code));
}

QString GetModuleTableName(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo)
{
    // The table's own SQL row takes precedence. Without one, the module's TableName is used, and
    // an unknown module gives an empty name.
    if (const TModuleSQLClass *sql = md.SQLs.GetModuleSQL(moduleNo, tableNo))
        return sql->TableName;
    if (const TModuleClass *m = md.Modules.GetModuleByNo(moduleNo))
        return m->TableName;
    return {};
}

void SetModuleKeyField(TModuleClass &module, const QString &fieldName, const QString &role)
{
    // For example, role "Customer" sets the text property "CustomerField" to fieldName. An empty
    // role or "PrimaryKey" sets nothing.
    if (role.isEmpty() || role == u"PrimaryKey")
        return;
    Descriptor::setText(module, QString(role + QStringLiteral("Field")), fieldName);
}

int CountSearchConditions(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo, bool edit)
{
    int count = 0;
    for (const TModuleFieldClass *f : md.Fields.TableFields(moduleNo, tableNo)) {
        // Only fields flagged for this mode (edit or search) count.
        if (!(edit ? f->EditFlag : f->SearchFlag))
            continue;
        // A field with a control counts once. A "Between" operator counts one more for its second
        // bound, whether or not a control is set, so a "Between" field with a control counts 2.
        if (!f->ControlTypeCode.isEmpty())
            ++count;
        if (f->OperatorTypeCode == u"Between")
            ++count;
    }
    return count;
}

QString GetRefModuleChain(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo, QStringList &list)
{
    // Adds the number unless listed; true when it was new.
    auto add = [&list](int32_t no) {
        const QString text = QString::number(no);
        if (list.contains(text))
            return false;
        list << text;
        return true;
    };
    for (const TModuleFieldClass *f : md.Fields.TableFields(moduleNo, tableNo)) {
        int32_t r = f->RefModuleNo;
        // Zero and system module numbers are neither listed nor followed, and a field that refers
        // to its own module is listed but not followed.
        if (r == 0 || IsSystemModuleNo(r))
            continue;
        add(r);
        if (r == moduleNo)
            continue;
        QString name = GetModuleFieldOriName(*f);
        // For example, a field that refers to module 7 with OriFieldName "Customer.No" leads to
        // the field (7, 1, "No"). If that field refers to module 9, the list gains 7 and then 9.
        while (r > 0) {
            const TModuleFieldClass *next = md.Fields.GetModuleField(r, 1, name);
            if (!next)
                break;
            const int32_t d = next->RefModuleNo;
            if (d == r || d == 0)
                break;
            // A number already in the list ends the walk, which stops reference loops and repeated
            // work across fields and calls.
            if (!add(d))
                break;
            name = GetModuleFieldOriName(*next);
            r = d;
        }
    }
    return list.join(u',');
}

bool GetDetailUseKeyModules(const TModuleMetadata &md, int32_t moduleNo,
                            std::vector<std::pair<QString, TModuleClass *>> &keys)
{
    const TModuleClass *m = md.Modules.GetModuleByNo(moduleNo);
    if (!m || m->DetailUseKeyField.isEmpty())
        return false;
    // Each comma part is matched against the detail table's (2) key names. A part with no matching
    // field, or one whose reference finds no module, is paired with null.
    for (const QString &key : CommaParts(m->DetailUseKeyField)) {
        const TModuleFieldClass *f = md.Fields.GetModuleFieldByKeyFieldName(moduleNo, 2, key);
        keys.emplace_back(key, f ? md.Modules.GetModuleByNo(f->RefModuleNo) : nullptr);
    }
    // True whenever the module has a nonempty DetailUseKeyField, even if every pair holds null.
    // Entries are added to keys without clearing what it already held.
    return true;
}

bool SharesParentDetailTable(const TModuleMetadata &md, const TModuleClass &module)
{
    if (module.DetailTableName.isEmpty())
        return false;
    const TModuleClass *parent = md.Modules.GetModuleByNo(module.ParentModuleNo);
    // A module with no parent, or with a parent whose detail table name differs, gives false.
    return parent && parent->DetailTableName == module.DetailTableName;
}
