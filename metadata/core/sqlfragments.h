#pragma once
// Text fragments of the built-in report statements over the order modules' tables: the
// join of an order's header and detail, the join of a referenced module's table, the chain
// of parent orders, sub-selects of finished quantities, and the union of every
// stock-changing order as stock movements. The server runs them as they stand, so every
// blank, TAB and CR LF is part of the format.
#include "metadata/core/modulemetadata.h"

#include <QString>

namespace CoreSql {
// "a.f1,a.f2" (the names alone with an empty alias).
QString BuildSelectList(const QString &alias, const QString &fieldList);
// "a.f1=b.f1 and a.f2=b.f2".
QString BuildJoinCondition(const QString &aliasA, const QString &aliasB, const QString &fieldList);
QString SignText(int sign);         // "+" for 1, "-" otherwise
QString NegativeSignText(int sign); // "-" for -1, nothing otherwise
} // namespace CoreSql

// A sub-select to join: the module it reads, its text and its alias.
struct TRModuleJoinSubSql {
    const TModuleClass *SubModule = nullptr;
    QString SubSql;
    QString SubSqlAlias;
};

QString OrderLeftJoinText(const TModuleClass &module, const QString &headerAlias, const QString &detailAlias);
QString OrderInnerJoinText(const TModuleClass &module, const QString &headerAlias, const QString &detailAlias);
// Empty when the module is not registered; with an empty join alias the key is qualified
// with the table name.
QString RefModuleLeftJoinText(const TModuleMetadata &md, int32_t refModuleNo, const QString &fromAlias,
                              const QString &joinAlias);
QString ParentOrderLeftJoinText(const TModuleMetadata &md, const TModuleClass &module, const QString &alias,
                                const QString &parentAlias);

struct TParentOrderChain {
    QString fromText;
    const TModuleClass *top = nullptr;
    QString lastAlias;
    QString firstAlias;
};
// S's table joined upward to its parent orders ("p0", "p1", ...). Without follow the walk
// stops below a parent that has no parent of its own and at the report module.
TParentOrderChain BuildParentOrderChain(const TModuleMetadata &md, const TModuleClass *report,
                                        const TModuleClass &subModule, bool followToTop);
// " join ( <finished quantities of S per parent order and detail key> ) J on ..."; empty
// when S's detail has no quantity field.
QString BuildSubModuleQuantityJoin(const TModuleMetadata &md, const TModuleClass *report, const TModuleClass &subModule,
                                   const QString &headerAlias, const QString &detailAlias, const QString &joinAlias,
                                   const QString &auditValue);
QString BuildSubQueryJoin(const TModuleMetadata &md, const TModuleClass &module, const QString &headerAlias,
                          const QString &detailAlias, const TModuleClass &subModule, const QString &subSql,
                          const QString &alias);
QString BuildSubQueryJoinOfRecord(const TModuleMetadata &md, const TModuleClass &module, const QString &headerAlias,
                                  const QString &detailAlias, const TRModuleJoinSubSql &subSql);

// The stock movements of one order module ("a" header, "b" detail).
QString BuildInventoryMovementSelect(const TModuleMetadata &md, const TModuleClass &module, bool auditedOnly,
                                     const QString &rightFields, const QString &extraCondition,
                                     bool includeScrapWarehouses);
// The movements of every order module of a product type in one direction (1 in, -1 out,
// 0 both), returns of included orders with them; empty when no module takes part. With
// returnsOnlyWithTheirOrders a return module takes part only as the return of an
// included order, never as a movement of the direction itself (a purchase return is not
// a sale), which the profit figures need.
QString BuildInventoryMovementUnion(const TModuleMetadata &md, const QString &productType, int direction,
                                    const QString &extraCondition, bool includeScrapWarehouses,
                                    bool returnsOnlyWithTheirOrders = false);
QString BuildGoodsMovementUnion(const TModuleMetadata &md, int direction);
