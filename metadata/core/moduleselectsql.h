#pragma once
// The select statements of every module table, composed from the registered fields:
//   SQLStatement             the table's own columns, no joins;
//   NullRefFieldSQLStatement every column, reference and temporary columns as typed NULLs
//                            or constants from the server's helper tables;
//   RefFieldSQLStatement     every column, reference columns read through left joins.
// The text is Transact-SQL broken into lines with CR LF; the server (and the stand-in,
// which links this code) runs it as it stands, so every blank and line break matters.
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulemetadata.h"

#include <QString>
#include <QStringList>
#include <vector>

class TMetaTable;

inline const QString &SqlLineBreak()
{
    static const QString nl = QStringLiteral("\r\n");
    return nl;
}

// Fills the SQL registry from the rows of "frmModuleSQL" and sets each registered module's
// TableName (table 1) and DetailTableName (table 2).
void LoadModuleSQL(TModuleMetadata &md, const TMetaTable &rows);

// One pass over the SQL registry; run without references first, then with them. An entry
// that already has its reference statement, has no table name or belongs to no registered
// module is left alone.
void BuildModuleSelectSQL(TModuleMetadata &md, bool withReferences);

// The parts of one table's select list.
struct TTableColumns {
    QString JoinText;            // the joins, each followed by " " + CR LF between them
    QString DirectColumns;       // stored columns, joined with ","
    QStringList ReferenceColumns; // one per reference and temporary field
    QStringList ExpressionColumns; // one per expression field
    // With a definition list requested: the columns a fetched dataset may lack.
    std::vector<TFieldDefSpec> FieldDefs;
};

// Collects the select parts of (module, table) under the table alias. dataSetColumns, when
// given, are the columns of a fetched dataset: reference definitions are added only when
// every key column is among them.
TTableColumns CollectTableColumns(TModuleMetadata &md, const TModuleClass &module, int32_t tableNo,
                                  const QString &alias, bool withReferences, bool wantFieldDefs = false,
                                  const QStringList *dataSetColumns = nullptr);

// The join and column of a typed NULL or constant of a data type, from the helper tables
// TempTable, TempTableInteger and TempTableCheckBox.
void BuildTempFieldColumn(const QString &dataType, const QString &defaultValue, QString &joinClause,
                          QString &column);
// False when (module, 1, field name) is not registered.
bool BuildNullReferenceColumn(const TModuleMetadata &md, int32_t moduleNo, const QString &fieldName,
                              QString &joinClause, QString &column);
// "left join <table> <alias> on <prev>.<key>=<alias>.<primary key> and ..."; false when the
// referenced module is not registered or has no such field in table 1.
bool BuildReferenceJoin(const TModuleMetadata &md, const QString &previousAlias, const QString &keyFieldNames,
                        int32_t refModuleNo, const QString &newAlias, const QString &refFieldName,
                        QString &joinClause);
// The helper-table column of a data type: "DatetimeField", "DateField", or the type text
// without parentheses and with "," as "_" ("numeric(18,2)" → "numeric18_2").
QString GetTempTableColumn(const QString &dataType);
void QualifyFieldName(QString &name, const QString &alias);
