#pragma once
// The SQL of one module table: its table name (or a whole FROM expression), the
// composed select statements and the fixed condition. Keyed by (ModuleNo, TableNo).
#include "metadata/core/descriptorfield.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <span>

struct TModuleSQLClass {
    int32_t ModuleNo = 0;
    int32_t TableNo = 0;
    QString TableName;
    QString SQLStatement;
    QString RefFieldSQLStatement;
    QString NullRefFieldSQLStatement;
    QString SQLCondition;
    QString Hint;

    // Every field above, once, in declaration order.
    static std::span<const TDescriptorField<TModuleSQLClass>> Fields();
};
