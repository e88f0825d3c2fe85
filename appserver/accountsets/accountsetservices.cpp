/*
 * Answers the smaller requests on an open account set. Each request finds its module by code,
 * takes the module's main table from the schema, and builds SQL from the schema's quoted table and
 * column names, binding only the values. When the table or a needed column is missing, most
 * requests return an empty, false or zero result, and the rest throw EServerError. The rights rows
 * are written in one transaction through TTableWriter, which gets the stamp handed to the
 * constructor. InfoPacket needs no database: it builds a one-row client dataset from the
 * registry's record.
 */
#include "appserver/accountsets/accountsetservices.h"

#include "appserver/sql/sqlitepacket.h"
#include "appserver/accountsets/tablewriter.h"
#include "metadata/core/commalist.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/clientdataset.h"
#include "platform/rpc/rpcerrors.h"

#include <QHash>
#include <QSet>

namespace {

// Looks a module up by code and returns its table 1; null when the code is unknown or the module
// has no plain table. The module is handed out through `module` even when there is no table, so
// callers test the table before they use the module.
const TSchemaTable *TableOfCode(const TAccountSetModel &model, const QString &code, const TModuleClass **module = nullptr)
{
    const TModuleClass *m = model.Metadata().Modules.GetModuleByCode(code);
    if (module)
        *module = m;
    return m ? model.Schema().TableOf(model.Metadata(), m->ModuleNo, 1) : nullptr;
}

// The operations each kind of module offers, by operation code.
QStringList OperationsOf(const TModuleClass &module)
{
    // These codes must match the code field of the operation table: InsertEmployeeOperationRights
    // skips any code it cannot find there. A module of any other type offers no operations.
    if (module.ModuleTypeCode == ModuleTypeCodes::BaseData)
        return {QStringLiteral("add"), QStringLiteral("edit"), QStringLiteral("delete"), QStringLiteral("import"),
                QStringLiteral("export"), QStringLiteral("print")};
    if (module.ModuleTypeCode == ModuleTypeCodes::Order)
        return {QStringLiteral("add"), QStringLiteral("edit"), QStringLiteral("delete"), QStringLiteral("audit"),
                QStringLiteral("unaudit"), QStringLiteral("export"), QStringLiteral("print")};
    if (module.ModuleTypeCode == ModuleTypeCodes::Report)
        return {QStringLiteral("export"), QStringLiteral("print")};
    return {};
}

bool IsRightControlledBusinessModule(const TModuleClass &m)
{
    // A system module never gets rights rows, whatever its right-control flag says.
    return !IsSystemModuleNo(m.ModuleNo) && m.RightControlEnabled;
}

} // namespace

QString TAccountSetServices::SystemParameter(const QString &code) const
{
    const TModuleClass *module = nullptr;
    const TSchemaTable *table = TableOfCode(m_model, QStringLiteral("frmSystemParameter"), &module);
    // The parameter row is found by the module's primary code field, and its value is read from
    // SystemParameterValue. If either column is missing, the result is empty, just as for a code
    // that no row holds.
    const TSchemaColumn *codeColumn = table ? table->Column(module->PrimaryCodeField) : nullptr;
    const TSchemaColumn *valueColumn = table ? table->Column(u"SystemParameterValue") : nullptr;
    if (!codeColumn || !valueColumn)
        return {};
    TSqliteStatement st = m_db.Prepare(QStringLiteral("select %1 from %2 where %3 = ? limit 1")
                                           .arg(TAccountSetSchema::Quoted(valueColumn->Name),
                                                TAccountSetSchema::Quoted(table->Name),
                                                TAccountSetSchema::Quoted(codeColumn->Name)));
    st.Bind(1, code);
    return st.Step() ? st.Text(0) : QString();
}

bool TAccountSetServices::EmployeeExists(int32_t employeeNo) const
{
    const TModuleClass *module = nullptr;
    const TSchemaTable *table = TableOfCode(m_model, QStringLiteral("frmEmployee"), &module);
    // A single employee number cannot match a key of more than one column, so such a table reports
    // that no employee exists.
    if (!table || table->KeyColumns.size() != 1)
        return false;
    return TTableWriter(m_db, *table, m_stamp).Find({qint64(employeeNo)}).has_value();
}

qint32 TAccountSetServices::InsertEmployeeModuleRights(int32_t employeeNo) const
{
    const TSchemaTable *table = TableOfCode(m_model, QStringLiteral("frmEmployeeModuleRight"));
    if (!table)
        throw EServerError(QStringLiteral("The account set has no module rights."));
    // An unknown employee gives a hint number, not an error, and nothing is written.
    if (!EmployeeExists(employeeNo))
        return m_model.HintNo(QStringLiteral("SaveHint_DataNotFound"));
    // All inserts take effect together, at the Commit below.
    TSqliteTransaction transaction(m_db);
    TTableWriter writer(m_db, *table, m_stamp);
    for (const auto &m : m_model.Metadata().Modules.Items()) {
        // New rows start with EnabledFlag 0, switched off. InsertIfMissing leaves pairs the
        // employee already has, so a second call adds nothing.
        if (IsRightControlledBusinessModule(*m))
            writer.InsertIfMissing({{QStringLiteral("EmployeeNo"), qint64(employeeNo)},
                                    {QStringLiteral("ModuleNo"), qint64(m->ModuleNo)},
                                    {QStringLiteral("EnabledFlag"), qint64(0)}});
    }
    transaction.Commit();
    return 0;
}

qint32 TAccountSetServices::InsertEmployeeOperationRights(int32_t employeeNo) const
{
    const TSchemaTable *table = TableOfCode(m_model, QStringLiteral("frmEmployeeModuleOperationRight"));
    const TModuleClass *operationModule = nullptr;
    const TSchemaTable *operations = TableOfCode(m_model, QStringLiteral("frmOperation"), &operationModule);
    if (!table || !operations)
        throw EServerError(QStringLiteral("The account set has no operation rights."));
    if (!EmployeeExists(employeeNo))
        return m_model.HintNo(QStringLiteral("SaveHint_DataNotFound"));
    // The operation codes are mapped to their numbers by reading the whole operation table before
    // the transaction opens. If a code appears twice, the last row read wins, because
    // QHash::insert replaces the earlier value.
    QHash<QString, qint64> operationNo;
    TSqliteStatement list = m_db.Prepare(QStringLiteral("select %1, %2 from %3")
                                             .arg(TAccountSetSchema::Quoted(operationModule->PrimaryKeyField),
                                                  TAccountSetSchema::Quoted(operationModule->PrimaryCodeField),
                                                  TAccountSetSchema::Quoted(operations->Name)));
    while (list.Step())
        operationNo.insert(list.Text(1), list.Int64(0));
    TSqliteTransaction transaction(m_db);
    TTableWriter writer(m_db, *table, m_stamp);
    for (const auto &m : m_model.Metadata().Modules.Items()) {
        if (!IsRightControlledBusinessModule(*m))
            continue;
        for (const QString &operation : OperationsOf(*m)) {
            // Example: an order module lists seven codes; if the operation table lacks "unaudit",
            // that module gets six rows.
            if (operationNo.contains(operation))
                writer.InsertIfMissing({{QStringLiteral("EmployeeNo"), qint64(employeeNo)},
                                        {QStringLiteral("ModuleNo"), qint64(m->ModuleNo)},
                                        {QStringLiteral("OperationNo"), operationNo.value(operation)},
                                        {QStringLiteral("EnabledFlag"), qint64(0)}});
        }
    }
    transaction.Commit();
    return 0;
}

qint32 TAccountSetServices::SaveOperationLog(int32_t moduleNo, int32_t employeeNo, const QString &content) const
{
    // The row's EditDate is the constructor's stamp. The result is always 0; a failure can only
    // surface as an exception from Run.
    m_db.Run(QStringLiteral("insert into %1 (ModuleNo, EmployeeNo, OperationContent, EditDate) values (?, ?, ?, ?)")
                 .arg(TAccountSetSchema::Quoted(TAccountSetSchema::OperationLogTable())),
             {qint64(moduleNo), qint64(employeeNo), content, m_stamp});
    return 0;
}

bool TAccountSetServices::SkuUsedElsewhere(const QByteArray &rows, QString &sku, QString &goodsCode) const
{
    const TModuleClass *goodsModule = nullptr;
    const TSchemaTable *skus = TableOfCode(m_model, QStringLiteral("frmGoodsSKU"));
    const TSchemaTable *goods = TableOfCode(m_model, QStringLiteral("frmGoods"), &goodsModule);
    // A missing table or column, or a goods key of more than one column, is an error here, unlike
    // the lookups above, which answer empty.
    if (!skus || !goods || !skus->Column(u"SKU") || !skus->Column(u"GoodsNo") || goods->KeyColumns.size() != 1 ||
        !goods->Column(goodsModule->PrimaryCodeField))
        throw EServerError(QStringLiteral("The account set has no goods SKUs."));
    // Turns a goods number into its code. A null number matches no row under "=", so it gives an
    // empty code, and so does a number whose goods row is gone.
    auto codeOf = [&](const QVariant &goodsNo) {
        TSqliteStatement st = m_db.Prepare(QStringLiteral("select %1 from %2 where %3 = ?")
                                               .arg(TAccountSetSchema::Quoted(goodsModule->PrimaryCodeField),
                                                    TAccountSetSchema::Quoted(goods->Name),
                                                    TAccountSetSchema::Quoted(goods->KeyColumns.first())));
        st.Bind(1, goodsNo);
        return st.Step() ? st.Text(0) : QString();
    };
    TClientDataSet ds;
    ds.SetData(rows);
    const TField *skuField = ds.FindField(QStringLiteral("SKU"));
    const TField *goodsField = ds.FindField(QStringLiteral("GoodsNo"));
    // A packet without both fields has nothing to compare, so no clash is reported.
    if (!skuField || !goodsField)
        return false;
    QSet<QString> seen; // the SKUs of the rows, folded
    // The statement is prepared once and reset for each row. "is not" compares a null GoodsNo as a
    // value, so a row without a goods number clashes with any stored row holding that SKU.
    // "collate nocase" makes "ab1" match "AB1".
    TSqliteStatement other = m_db.Prepare(QStringLiteral("select GoodsNo from %1 where SKU = ? collate nocase"
                                                         " and GoodsNo is not ? limit 1")
                                              .arg(TAccountSetSchema::Quoted(skus->Name)));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString value = skuField->AsString().trimmed();
        // An SKU that is blank after trimming is skipped and never clashes.
        if (value.isEmpty())
            continue;
        const QVariant goodsNo = goodsField->IsNull() ? QVariant() : QVariant(qint64(goodsField->AsLargeInt()));
        // Case folding makes the check inside the packet ignore case, as the query does. Rows "Ab"
        // and "aB" clash, and the code reported is that of the second row's goods.
        const QString folded = value.toCaseFolded();
        if (seen.contains(folded)) {
            sku = value;
            goodsCode = codeOf(goodsNo);
            return true;
        }
        seen.insert(folded);
        other.Reset();
        other.Bind(1, value).Bind(2, goodsNo);
        if (other.Step()) {
            sku = value;
            // The code reported belongs to the other goods found holding the SKU, not to the row
            // being checked.
            goodsCode = codeOf(QVariant(other.Int64(0)));
            return true;
        }
    }
    return false;
}

qint32 TAccountSetServices::UnauditedOrderCount(int32_t moduleNo) const
{
    const TModuleClass &module = m_model.Module(moduleNo);
    const TSchemaTable *table = m_model.Schema().TableOf(m_model.Metadata(), moduleNo, 1);
    // A module with no audit flag field, or whose table lacks that column, counts as having no
    // orders waiting.
    if (!table || module.AuditFlagField.isEmpty() || !table->Column(module.AuditFlagField))
        return 0;
    // ifnull counts a null flag as unaudited, the same as 0.
    QString sql = QStringLiteral("select count(*) from %1 where ifnull(%2, 0) = 0")
                      .arg(TAccountSetSchema::Quoted(table->Name), TAccountSetSchema::Quoted(module.AuditFlagField));
    TSqliteStatement st = m_db.Prepare(sql);
    // count(*) always yields exactly one row, so its value is read without testing what Step
    // returns.
    st.Step();
    return qint32(st.Int64(0));
}

bool TAccountSetServices::AddFieldColumn(int32_t moduleNo, int32_t tableNo, const QString &fieldName) const
{
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleFieldClass *field = md.Fields.GetModuleField(moduleNo, tableNo, fieldName);
    const TSchemaTable *table = m_model.Schema().TableOf(md, moduleNo, tableNo);
    // A temporary field stores nothing, so it has no column to add.
    if (!field || !table || field->IsTempField)
        return false;
    QStringList columns;
    // A reference field stores the comma-separated key columns in KeyFieldName, and a plain field
    // stores its own name. A field with an OriFieldName adds nothing here, so `columns` stays
    // empty and the result is false.
    if (field->RefModuleNo > 0)
        columns = CommaParts(field->KeyFieldName);
    else if (field->OriFieldName.isEmpty())
        columns << field->FieldName;
    bool added = false;
    for (const QString &name : columns) {
        // Each column is added with the type the schema gives it. AddColumn comes before `||
        // added`, so it still runs for every later column after one was added; the result is true
        // if any column was new.
        if (const TSchemaColumn *column = table->Column(name))
            added = TAccountSetSchema::AddColumn(m_db, table->Name, *column) || added;
    }
    return added;
}

QByteArray TAccountSetServices::InfoPacket(const TAccountSet &accountSet, const QString &employeeLogInKeys)
{
    TClientDataSet ds;
    const struct {
        const char *name;
        QVariant value;
    } fields[] = {
        {"UserDatabaseName", accountSet.name},
        {"UserName", accountSet.userName},
        {"ContactInformation", accountSet.contactInformation},
        {"ChannelOfHearingAbout", accountSet.channelOfHearingAbout},
        {"GoodsColorEnabled", accountSet.goodsColorEnabled},
        {"GoodsSizeEnabled", accountSet.goodsSizeEnabled},
        {"ShelfLifeEnabled", accountSet.shelfLifeEnabled},
        {"ManufacturingEnabled", accountSet.manufacturingEnabled},
        {"UniqueCodeEnabled", accountSet.uniqueCodeEnabled},
    };
    // A bool value becomes a Boolean field; every other value becomes a WideString of width 255.
    for (const auto &f : fields)
        ds.FieldDefs().Add(QString::fromLatin1(f.name),
                           f.value.typeId() == QMetaType::Bool ? TFieldType::Boolean : TFieldType::WideString,
                           f.value.typeId() == QMetaType::Bool ? 0 : 255);
    ds.FieldDefs().Add(QStringLiteral("EmployeeLogInKeys"), TFieldType::WideMemo, 0);
    ds.CreateDataSet();
    ds.Append();
    for (int i = 0; i < int(std::size(fields)); ++i)
        ds.Fields(i).SetAsVariant(fields[i].value);
    // The memo field was defined after the fixed fields, so its index equals their count.
    ds.Fields(int(std::size(fields))).SetAsVariant(employeeLogInKeys);
    ds.Post();
    ds.MergeChangeLog();
    return ds.Data();
}
