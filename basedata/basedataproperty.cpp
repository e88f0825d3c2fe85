#include "basedata/basedataproperty.h"

#include "metadata/cache/basedatacache.h"
#include "metadata/core/moduleclass.h"
#include "metadata/moduledatasetroutines.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "server/interfacehints.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"

#include <QSet>

int64_t GetNewPrimaryKeyFloor(const QString &sqlTypeName)
{
    const QString type = sqlTypeName.trimmed();
    if (type.compare(u"tinyint", Qt::CaseInsensitive) == 0)
        return 100;
    if (type.compare(u"smallint", Qt::CaseInsensitive) == 0)
        return 1000;
    return 100000;
}

namespace {

// The integer in a field of the current row; null, empty or not a number read 0.
int64_t IntegerOf(const TClientDataSet &rows, const QString &fieldName)
{
    const TField *field = rows.FindField(fieldName);
    return field ? field->AsString().trimmed().toLongLong() : 0;
}

} // namespace

int CheckParentNotDescendant(TAppContext &context, TRecordSet &rows, const QString &keyField, int64_t ownKey,
                             int64_t parentNo)
{
    const auto refused = [&context] {
        return GetInterfaceHintNo(context.Call, QStringLiteral("SaveHint_ParentTypeCanNotBeSubTypeOfItself"));
    };
    // A record not saved yet has no descendants.
    if (parentNo == 0 || ownKey == 0 || !rows.Active() || !rows.FindField(keyField) ||
        !rows.FindField(QStringLiteral("ParentNo")))
        return 0;
    if (parentNo == ownKey) {
        rows.Locate(keyField, QVariant(qlonglong(ownKey)));
        return refused();
    }
    // The walk starts from the parent being saved, not the stored one: a new loop is caught
    // before it reaches the server. Stored data that already loops elsewhere ends the walk
    // at its first repeated key instead of running for ever.
    QSet<int64_t> visited;
    for (int64_t p = parentNo; p != 0;) {
        if (visited.contains(p))
            return 0;
        visited.insert(p);
        if (!rows.Locate(keyField, QVariant(qlonglong(p))))
            return 0;
        const int64_t next = IntegerOf(rows, QStringLiteral("ParentNo"));
        if (next == 0)
            return 0;
        // The rows stay on the row whose parent is the record (the descendant named).
        if (next == ownKey)
            return refused();
        p = next;
    }
    return 0;
}

bool CheckComponentNotSelfContained(TAppContext &, const TModuleClass &, TClientDataSet &, QString &errorText)
{
    errorText.clear();
    return true;
}

void ShowGoodsComponentTree(TAppContext &, int) {}

void ShowMaterialComponentTree(TAppContext &, int) {}

void InstallComponentTreeSeams() {}

void CopyManufactureProcessTime(TAppContext &context, const TModuleClass &module, int tableNo,
                                TClientDataSet &row, int processNo, int goodsNo)
{
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!cache || processNo == 0)
        return;
    TModuleMetadata &md = context.Metadata;
    // The goods' own time for the process wins over the process's general one.
    const TModuleClass *source = nullptr;
    TBaseDataRecordSet *cached = nullptr;
    if (goodsNo > 0) {
        const TModuleClass *goodsProcess =
            md.Modules.GetModuleByCode(QStringLiteral("frmGoodsManufactureProcess"));
        if (goodsProcess &&
            cache->LocateCachedRecord(goodsProcess->ModuleNo, cached,
                                      QString::number(goodsNo) + u',' + QString::number(processNo)))
            source = goodsProcess;
    }
    if (!source) {
        const TModuleClass *process = md.Modules.GetModuleByCode(QStringLiteral("frmManufactureProcess"));
        if (process && cache->LocateCachedRecord(process->ModuleNo, cached, QString::number(processNo)))
            source = process;
    }
    if (!source || !cached)
        return;
    for (const QString &useType : {QStringLiteral("TimeUnit"), QStringLiteral("TimeDuration")}) {
        TModuleFieldClass *target = nullptr;
        TModuleFieldClass *from = nullptr;
        if (!md.Fields.FindModuleFieldByUseTypeCode(module.ModuleNo, tableNo, useType, target) ||
            !md.Fields.FindModuleFieldByUseTypeCode(source->ModuleNo, 1, useType, from))
            continue;
        CopyMappedFieldValue(row, *target, *cached, *from, [cache](int32_t refModuleNo, const QString &key) {
            QString name;
            cache->GetCachedNameByKeyString(refModuleNo, key, name);
            return name;
        });
        // The cache keeps raw rows, whose reference columns are empty: the display text of a
        // reference is found through its key.
        TField *shown = row.FindField(target->FieldName);
        const TField *key = from->KeyFieldName.isEmpty() ? nullptr : cached->FindField(from->KeyFieldName);
        QString display;
        if (from->RefModuleNo > 0 && shown && shown->AsString().isEmpty() && key &&
            cache->GetReferenceDisplayValue(*from, key->AsString(), display)) {
            row.Edit();
            shown->SetAsString(display);
            row.Post();
        }
    }
}
