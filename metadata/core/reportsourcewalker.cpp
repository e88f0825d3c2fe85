/*
 * Hands out a report's source fields from one module table, one per Next call. They come from the
 * given field list when there is one, else from the metadata's own field order using m_cursor.
 * After GoodsName it yields the goods type code template, and after GoodsTypeCode it yields the
 * type name template, adding the joins each one needs to the caller's join list. The walker keeps
 * its position and the last name it returned, so it only moves forward.
 */
#include "metadata/core/reportsourcewalker.h"

#include "metadata/core/fieldtemplates.h"
#include "metadata/core/sqlfragments.h"

TReportSourceWalker::TReportSourceWalker(const TModuleMetadata &md, const TModuleClass &module, int32_t tableNo,
                                         const TReportFieldList *fieldList, const QString &tableAlias,
                                         QStringList &joins)
    : m_md(md), m_module(module), m_table(tableNo), m_list(fieldList), m_alias(tableAlias), m_joins(joins)
{
}

void TReportSourceWalker::addJoin(const QString &join)
{
    // Empty join text from an unknown module is dropped and repeats are ignored, so the goods join
    // offered for both templates is added once.
    if (!join.isEmpty() && !m_joins.contains(join))
        m_joins << join;
}

const TModuleFieldClass *TReportSourceWalker::nextFromList()
{
    while (m_listIndex < m_list->size()) {
        const auto &[name, key] = (*m_list)[m_listIndex++];
        bool numeric = false;
        const int useType = key.toInt(&numeric);
        // A numeric key is a use type number. When no field of the table has that use type, the
        // entry is skipped, with no fallback to the name.
        if (numeric) {
            TModuleFieldClass *f = nullptr;
            if (!m_md.Fields.FindModuleFieldByUseTypeNo(m_module.ModuleNo, m_table, useType, f))
                continue;
            if (TModuleFieldClass *keyed = m_md.Fields.GetModuleFieldByKeyFieldName(m_module.ModuleNo, m_table, f->FieldName))
                f = keyed;
            return f;
        }
        if (const TModuleFieldClass *f = m_md.Fields.GetModuleField(m_module.ModuleNo, m_table, name))
            return f;
    }
    return nullptr;
}

bool TReportSourceWalker::Next(TReportSourceItem &item)
{
    // The template comes out before the next real field and m_previous takes its name, so
    // GoodsName, GoodsTypeCode and GoodsTypeName follow one another in that order.
    if (m_previous == u"GoodsName" || m_previous == u"GoodsTypeCode") {
        const QString name = m_previous == u"GoodsName" ? QStringLiteral("GoodsTypeCode") : QStringLiteral("GoodsTypeName");
        if (const TModuleFieldClass *t = FindReportFieldTemplate(m_md, name)) {
            const QString &typeAlias = t->KeyFieldNameTableAlias;
            if (const TModuleFieldClass *goods = m_md.Fields.GetModuleField(m_module.ModuleNo, m_table, QStringLiteral("GoodsName")))
                addJoin(RefModuleLeftJoinText(m_md, goods->RefModuleNo, m_alias, typeAlias));
            addJoin(RefModuleLeftJoinText(m_md, t->RefModuleNo, typeAlias, QStringLiteral("gt")));
            m_previous = name;
            item = {t, typeAlias, true};
            return true;
        }
    }
    const TModuleFieldClass *f = nullptr;
    if (m_list) {
        f = nextFromList();
    } else {
        TModuleFieldClass *walked = nullptr;
        if (m_md.Fields.NextModuleField(m_module.ModuleNo, m_table, m_cursor, walked))
            f = walked;
    }
    if (!f)
        return false;
    m_previous = f->FieldName;
    item = {f, m_alias, false};
    return true;
}
