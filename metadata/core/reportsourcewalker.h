#pragma once
// The source fields of a report built from an order module table, in order: from the
// report's field list when it has one, else every registered field of the table; after
// "GoodsName" the goods type code and name of the "Report" templates follow, with the joins
// that bring in the goods type table.
#include "metadata/core/modulemetadata.h"
#include "metadata/core/reportmodules.h"

#include <QStringList>

struct TReportSourceItem {
    const TModuleFieldClass *field = nullptr;
    QString alias;
    bool isTemplate = false;
};

class TReportSourceWalker {
public:
    // Joins the walk needs are added to `joins` once each.
    TReportSourceWalker(const TModuleMetadata &md, const TModuleClass &module, int32_t tableNo,
                        const TReportFieldList *fieldList, const QString &tableAlias, QStringList &joins);
    bool Next(TReportSourceItem &item);

private:
    const TModuleFieldClass *nextFromList();
    void addJoin(const QString &join);

    const TModuleMetadata &m_md;
    const TModuleClass &m_module;
    int32_t m_table;
    const TReportFieldList *m_list;
    QString m_alias;
    QStringList &m_joins;
    QString m_previous;
    int m_cursor = 0;
    size_t m_listIndex = 0;
};
