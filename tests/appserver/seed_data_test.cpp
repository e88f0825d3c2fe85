// The seed tables as data: their columns match the descriptors the client copies them into,
// every number that names a row of another table names one, the navigation maps form one
// tree, and the code tables, hints, templates, helper tables, language table, rights and
// goods hold what the program looks up in them.
#include "appserver/seed/seedset.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulesqlclass.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QMap>
#include <QSet>

namespace {

// Loads the seed folder under TESMORA_SOURCE_DIR once, into a function-local static, so every test
// here reads the same set and the load and its format checks run only on the first call.
const TSeedSet &Seed()
{
    static const TSeedSet seed = TSeedSet::Load(SeedDataFolder(qEnvironmentVariable("TESMORA_SOURCE_DIR")));
    return seed;
}

// Looks a table up by name and throws std::runtime_error when it is absent, so a test naming a
// missing table fails with that name instead of dereferencing a null pointer.
const TSeedTable &T(const char *name)
{
    const TSeedTable *t = Seed().Table(QLatin1String(name));
    if (!t)
        throw std::runtime_error(std::string("no seed table ") + name);
    return *t;
}

// The values of one column, NULL as an empty optional.
QList<TSeedValue> Column(const TSeedTable &t, const QString &column)
{
    QList<TSeedValue> out;
    // A column the table lacks throws rather than returning -1, which would otherwise be used as a
    // row index; the message names both the column and the table.
    const int c = t.ColumnIndex(column);
    if (c < 0)
        throw std::runtime_error("no column " + column.toStdString() + " in " + t.Name.toStdString());
    for (const auto &row : t.Rows)
        out << row[c];
    return out;
}

// The distinct non-NULL values of a column. Duplicates collapse and NULLs drop out, so callers can
// test membership, and comparing the set's size with the row count shows whether a column is
// unique.
QSet<QString> Values(const TSeedTable &t, const QString &column)
{
    QSet<QString> out;
    for (const TSeedValue &v : Column(t, column)) {
        if (v)
            out.insert(*v);
    }
    return out;
}

// One cell as text. A NULL reads as an empty QString, so here it cannot be told apart from a
// stored empty text.
QString Cell(const TSeedTable &t, size_t row, const QString &column)
{
    return t.Rows[row][t.ColumnIndex(column)].value_or(QString());
}

// The field names that descriptor class D lists in its static Fields(), read as Latin-1.
template <class D>
QSet<QString> DescriptorNames()
{
    QSet<QString> out;
    for (const auto &f : D::Fields())
        out.insert(QString::fromLatin1(f.name));
    return out;
}

// Load already rejects bad files. What is left to check here is the table count and that each
// table the schema declares was loaded.
TEST(SeedData, EveryFileReadsAsItsDeclarationSays)
{
    // Loading checks the format, the declared columns and types, and the keys.
    EXPECT_GT(Seed().Tables().size(), 150u);
    for (const TSeedTableSchema &t : Seed().Schema().Tables())
        EXPECT_NE(Seed().Table(t.Name), nullptr) << t.Name.toStdString();
}

TEST(SeedData, MetadataColumnsAreTheDescriptorFields)
{
    // frmModule: the stored descriptor fields. Role fields come from the fields' use types and
    // the rest below are computed while the metadata loads, so no row carries them.
    const QSet<QString> computed{"PaymentModuleNo",  "InvoiceModuleNo",  "ReturnModuleNo",   "SubModuleNoList",
                                 "PrimarySubModuleNo", "IsReturnModule", "PayOnTrade",       "ModuleDetailUseGift",
                                 "ModulePath",       "DataSourceModuleNo", "SubDataModuleNoList",
                                 "SyncRefModuleNoList", "PrimaryKeyFieldIsMulti", "HavingDetailField", "IsTrade",
                                 "AuditProcedureSql", "AuditProcedureRecordSql", "MasterFinanceFieldList",
                                 "DetailFinanceFieldList"};
    // The expected Module columns are the descriptor fields less role fields and less the fields
    // computed at load, plus ModuleUseTypeNo.
    QSet<QString> expected;
    for (const auto &d : TModuleClass::Fields()) {
        const QString f = QString::fromLatin1(d.name);
        // A role field is a Text field whose name ends in "Field". The two key fields named here
        // also end in "Field" but are stored columns, so they are kept.
        const bool role = d.kind == TDescriptorKind::Text && f.endsWith(QStringLiteral("Field")) &&
                          f != u"DetailTableRefKeyField" && f != u"DetailUseKeyField";
        if (!role && !computed.contains(f))
            expected.insert(f);
    }
    expected.insert(QStringLiteral("ModuleUseTypeNo")); // the use type's number, read by no field
    // Both differences are checked separately, so a failure names the extra columns apart from the
    // missing ones.
    const QSet<QString> moduleColumns(T("Module").Columns.begin(), T("Module").Columns.end());
    EXPECT_EQ(moduleColumns - expected, QSet<QString>());
    EXPECT_EQ(expected - moduleColumns, QSet<QString>());

    // frmModuleField and the templates: the codes of data, control and operator types travel
    // as numbers; the reference alias is made while the statements are composed.
    QSet<QString> fieldExpected = DescriptorNames<TModuleFieldClass>();
    // The stored field rows carry type numbers where the descriptor has type codes. RefTableAlias
    // is never stored.
    for (const char *f : {"FieldDataTypeCode", "ControlTypeCode", "OperatorTypeCode", "RefTableAlias"})
        fieldExpected.remove(QLatin1String(f));
    for (const char *f : {"FieldDataTypeNo", "ControlTypeNo", "OperatorTypeNo"})
        fieldExpected.insert(QLatin1String(f));
    const QSet<QString> fieldColumns(T("ModuleField").Columns.begin(), T("ModuleField").Columns.end());
    EXPECT_EQ(fieldColumns, fieldExpected);
    // The templates are field rows without the three columns that place a field in a module and
    // table.
    QSet<QString> templateExpected = fieldExpected;
    for (const char *f : {"ModuleNo", "TableNo", "SerialNo"})
        templateExpected.remove(QLatin1String(f));
    for (const char *t : {"OrderModuleFieldTemplate", "ReportModuleFieldTemplate"}) {
        const QSet<QString> columns(T(t).Columns.begin(), T(t).Columns.end());
        EXPECT_EQ(columns, templateExpected) << t;
    }

    // frmModuleSQL: the columns the SQL loader selects.
    const QStringList sqlColumns{"ModuleNo", "ModuleCode", "TableNo", "SQLStatement", "TableName", "Hint",
                                 "SQLCondition"};
    // This compares QStringLists, so the column order must match too, not just the set.
    EXPECT_EQ(T("ModuleSQL").Columns, sqlColumns);
    const QSet<QString> sqlFields = DescriptorNames<TModuleSQLClass>();
    for (const QString &c : sqlColumns) {
        // ModuleCode is the one selected column that the SQL descriptor need not hold.
        if (c != u"ModuleCode") {
            EXPECT_TRUE(sqlFields.contains(c)) << c.toStdString();
        }
    }
}

TEST(SeedData, EveryModuleNumberAndTypeNumberNamesARow)
{
    const QSet<QString> modules = Values(T("Module"), QStringLiteral("ModuleNo"));
    const QSet<QString> codes = Values(T("Module"), QStringLiteral("ModuleCode"));
    // Values drops NULLs and duplicates. Equal sizes therefore mean every module row has a unique
    // ModuleNo and a unique ModuleCode.
    EXPECT_EQ(modules.size(), int(T("Module").Rows.size()));
    EXPECT_EQ(codes.size(), int(T("Module").Rows.size()));
    struct TLink {
        const char *table;
        const char *column;
        QSet<QString> targets;
    };
    // Each entry pairs a referring column with the set of keys it may name.
    const TLink links[] = {
        {"Module", "ParentModuleNo", modules},
        {"Module", "ReportModuleNo", modules},
        {"Module", "UnfinishedParentReportModuleNo", modules},
        {"Module", "DetailSourceModuleNo", modules},
        {"Module", "DetailUseModuleNo", modules},
        {"Module", "DetailUseKeyModuleNo", modules},
        {"Module", "ModuleTypeNo", Values(T("ModuleType"), QStringLiteral("ModuleTypeNo"))},
        {"Module", "ModuleUseTypeNo", Values(T("ModuleUseType"), QStringLiteral("ModuleUseTypeNo"))},
        {"ModuleSQL", "ModuleNo", modules},
        {"ModuleField", "ModuleNo", modules},
        {"ModuleField", "RefModuleNo", modules},
        {"ModuleField", "SourceModuleNo", modules},
        {"ModuleField", "SumFromModuleNo", modules},
        {"OrderModuleFieldTemplate", "RefModuleNo", modules},
        {"ReportModuleFieldTemplate", "RefModuleNo", modules},
        {"ModuleUseType", "RefModuleNo", modules},
        {"ModuleMapDetail", "SubModuleNo", modules},
        {"ModuleMapDetail", "ControlTypeNo", Values(T("ControlType"), QStringLiteral("ControlTypeNo"))},
        {"ModuleMapDetail", "ArrowTypeNo", Values(T("ArrowType"), QStringLiteral("ArrowTypeNo"))},
    };
    for (const TLink &l : links) {
        for (const TSeedValue &v : Column(T(l.table), QLatin1String(l.column))) {
            // NULL and "0" both mean "no link" and are skipped. Any other value must be a key in
            // the target set.
            if (v && *v != u"0") {
                EXPECT_TRUE(l.targets.contains(*v)) << l.table << "." << l.column << " = " << v->toStdString();
            }
        }
    }
    // Type numbers of the field rows and templates, and use type codes that match their numbers.
    QHash<QString, QString> useCode;
    // Maps each field use type number to its code, so each field row's stored code can be checked
    // against its number.
    for (size_t r = 0; r < T("FieldUseType").Rows.size(); ++r)
        useCode.insert(Cell(T("FieldUseType"), r, QStringLiteral("FieldUseTypeNo")),
                       Cell(T("FieldUseType"), r, QStringLiteral("FieldUseTypeCode")));
    for (const char *table : {"ModuleField", "OrderModuleFieldTemplate", "ReportModuleFieldTemplate"}) {
        const TSeedTable &t = T(table);
        for (const auto &[column, codeTable] : {std::pair{"FieldDataTypeNo", "FieldDataType"},
                                                std::pair{"ControlTypeNo", "ControlType"},
                                                std::pair{"OperatorTypeNo", "OperatorType"}}) {
            const QSet<QString> known = Values(T(codeTable), QLatin1String(column));
            for (const TSeedValue &v : Column(t, QLatin1String(column)))
                EXPECT_TRUE(*v == u"0" || known.contains(*v)) << table << "." << column << " = " << v->toStdString();
        }
        for (size_t r = 0; r < t.Rows.size(); ++r) {
            const QString no = Cell(t, r, QStringLiteral("FieldUseTypeNo"));
            // A use type number of "0" must come with an empty code. An unknown number maps to
            // "?", which matches no real code.
            EXPECT_EQ(no == u"0" ? QString() : useCode.value(no, QStringLiteral("?")),
                      Cell(t, r, QStringLiteral("FieldUseTypeCode")))
                << table << " line " << TSeedTable::LineOfRow(r);
        }
    }
    // A module SQL row names its module by number and code alike.
    QHash<QString, QString> codeOf;
    // Maps module number to code, so each ModuleSQL row's redundant ModuleCode can be checked
    // against its ModuleNo.
    for (size_t r = 0; r < T("Module").Rows.size(); ++r)
        codeOf.insert(Cell(T("Module"), r, QStringLiteral("ModuleNo")), Cell(T("Module"), r, QStringLiteral("ModuleCode")));
    for (size_t r = 0; r < T("ModuleSQL").Rows.size(); ++r)
        EXPECT_EQ(codeOf.value(Cell(T("ModuleSQL"), r, QStringLiteral("ModuleNo"))),
                  Cell(T("ModuleSQL"), r, QStringLiteral("ModuleCode")));
}

TEST(SeedData, EveryUseTypeARoleNeedsIsListed)
{
    // A field of use type X fills the module's role field X + "Field"; every role must be
    // reachable, and the client sets a few use types by code.
    const QSet<QString> codes = Values(T("FieldUseType"), QStringLiteral("FieldUseTypeCode"));
    for (const auto &f : TModuleClass::Fields()) {
        const QString name = QString::fromLatin1(f.name);
        // Only role fields need a use type. Names containing "Primary" and the two key-field
        // prefixes are skipped; the Primary codes are required separately below.
        if (f.kind != TDescriptorKind::Text || !name.endsWith(QStringLiteral("Field")) || name.contains(u"Primary") ||
            name.startsWith(QStringLiteral("DetailTableRefKey")) || name.startsWith(QStringLiteral("DetailUseKey")))
            continue;
        // chopped(5) drops the trailing "Field". For example, a role field "GoodsNoField" needs
        // the use type code "GoodsNo".
        EXPECT_TRUE(codes.contains(name.chopped(5))) << name.toStdString();
    }
    // The client sets these use type codes by name, so they must exist even if no role field names
    // them.
    for (const char *code : {"PrimaryKey", "PrimaryCode", "PrimaryName", "TimeUnit", "TimeDuration", "OtherExpense",
                             "InventoryQuantity", "AccountPaymentAmount", "InvoiceAmount", "ToAccountNo"})
        EXPECT_TRUE(codes.contains(QLatin1String(code))) << code;
}

TEST(SeedData, TheNavigationMapsFormOneTreeUnderTheHomeMap)
{
    const TSeedTable &modules = T("Module");
    // Three lookups built from Module: number to type code, number to code, and code to number.
    QHash<QString, QString> type, code, no;
    for (size_t r = 0; r < modules.Rows.size(); ++r) {
        const QString n = Cell(modules, r, QStringLiteral("ModuleNo"));
        type.insert(n, Cell(modules, r, QStringLiteral("ModuleTypeCode")));
        code.insert(n, Cell(modules, r, QStringLiteral("ModuleCode")));
        no.insert(Cell(modules, r, QStringLiteral("ModuleCode")), n);
    }
    // The home map is found by its module code. Every other map's parent chain must end at it.
    const QString home = no.value(QStringLiteral("frmMapSystemNavigation"));
    ASSERT_FALSE(home.isEmpty());
    const TSeedTable &items = T("ModuleMapDetail");
    // Only the first map that shows a sub-map is recorded as its parent, so a map shown on several
    // maps still has a single parent chain.
    QMap<QString, QString> parentMap; // map -> the first map that shows it
    QSet<QString> placed;
    QHash<QString, QSet<QString>> serials;
    for (size_t r = 0; r < items.Rows.size(); ++r) {
        const QString map = Cell(items, r, QStringLiteral("ModuleNo"));
        const QString sub = Cell(items, r, QStringLiteral("SubModuleNo"));
        const QString parent = Cell(items, r, QStringLiteral("ParentSerialNo"));
        EXPECT_EQ(type.value(map), QStringLiteral("Map")) << code.value(map).toStdString();
        // An item is placed relative to an item placed before it on the same map.
        EXPECT_TRUE(parent == u"0" || serials[map].contains(parent)) << code.value(map).toStdString() << " " << r;
        serials[map].insert(Cell(items, r, QStringLiteral("SerialNo")));
        placed.insert(sub);
        if (type.value(sub) == u"Map" && !parentMap.contains(sub))
            parentMap.insert(sub, map);
        if (map == home) {
            // Items on the home map must all be maps numbered in whole thousands, such as 3000.
            EXPECT_TRUE(type.value(sub) == u"Map" && sub.toInt() % 1000 == 0) << code.value(sub).toStdString();
        }
    }
    for (auto it = type.cbegin(); it != type.cend(); ++it) {
        if (it.value() != u"Map" || it.key() == home)
            continue;
        // Every other map hangs under the home map, and a top-level map (a multiple of 1000)
        // directly.
        QString up = it.key();
        QSet<QString> seen;
        // Walks up the parent chain. The walk stops at the home map, at a map with no recorded
        // parent, or on a repeat, which breaks a cycle. Only ending at the home map passes.
        while (up != home && parentMap.contains(up) && !seen.contains(up)) {
            seen.insert(up);
            up = parentMap.value(up);
        }
        EXPECT_EQ(up, home) << code.value(it.key()).toStdString();
        // A top-level map (number divisible by 1000) must hang directly under the home map, not
        // deeper.
        if (it.key().toInt() % 1000 == 0) {
            EXPECT_EQ(parentMap.value(it.key()), home) << code.value(it.key()).toStdString();
        }
    }
    // Every visible business module can be reached on a map.
    for (size_t r = 0; r < modules.Rows.size(); ++r) {
        const QString n = Cell(modules, r, QStringLiteral("ModuleNo"));
        // Modules numbered above 9999 count as business modules. Each visible one other than the
        // home map must appear as some item's SubModuleNo.
        if (n.toInt() > 9999 && n != home && Cell(modules, r, QStringLiteral("VisibleFlag")) == u"1") {
            EXPECT_TRUE(placed.contains(n)) << code.value(n).toStdString() << " is on no map";
        }
    }
}

TEST(SeedData, HintsTemplatesAndHelperTablesHoldWhatTheProgramLooksUp)
{
    const QSet<QString> hints = Values(T("InterfaceHint"), QStringLiteral("InterfaceHintCode"));
    for (const char *code : {"NetworkConnectionError", "SaveHint_EditByOthers", "SaveHint_UseByAnotherRecord",
                             "SaveHint_InOwnComponent", "SaveHint_ParentTypeCanNotBeSubTypeOfItself",
                             "OrderHint_UsedByAnotherOrder", "FieldIsNotEnough"})
        EXPECT_TRUE(hints.contains(QLatin1String(code))) << code;
    // Hint number 0 is reserved for success, so no hint row may carry it.
    EXPECT_FALSE(Values(T("InterfaceHint"), QStringLiteral("InterfaceHintNo")).contains(QStringLiteral("0")))
        << "0 is the number of success";

    // The standard fields copy these templates by name.
    const QSet<QString> order = Values(T("OrderModuleFieldTemplate"), QStringLiteral("FieldName"));
    for (const char *name :
         {"OrderNo", "OrderDate", "UserOrderNo", "CreatorNo", "CreatorName", "CreateDate", "EditorNo", "EditorName",
          "EditDate", "AuditFlag", "AuditorNo", "AuditorName", "AuditDate", "TagNo", "TagFlag", "StateNo",
          "ParentOrderNo", "WarehouseNo", "WarehouseName", "AcountingSubjectNo", "AcountingSubjectName",
          "DepartmentNo", "DepartmentName", "EmployeeNo", "EmployeeName", "NeedScanFlag", "ScannerNo", "ScannerName",
          "ScanFlag", "PlanFinishDate", "QuantityFinishFlag", "SumTimelyFinishQuantity", "AvgTimelyFinishQuantityRate",
          "QuantityAbandonFinishFlag", "Remark", "PrintedCount", "SerialNo", "SKU", "UniqueCode", "GoodsCode",
          "GoodsName", "ColorName", "SizeName", "MaterialCode", "MaterialName", "Quantity", "ScanQuantity",
          "BoxQuantity", "QuantityInBox", "Price", "DiscountRate", "PricePercentage", "PriceIncludeTax",
          "PreTaxAmount", "TaxRate", "TaxAmount", "Amount", "ShelfLifeEnabled", "ShelfLifeDays", "ProductionDate",
          "ExpirationDate", "ExpirationFlag", "StorageLocationCodeQuantity", "StorageLocationCode", "FinishQuantity",
          "UnFinishQuantity", "DetailQuantityFinishFlag", "DetailStateNo", "DetailRemark", "DetailPlanFinishDate",
          "ManufactureProcessNo", "ManufactureProcessCode", "ManufactureProcessName", "ProcessTimeUnitName",
          "ProcessTimeDuration", "AccountNo", "AccountName", "PaymentHandlerNo", "PaymentHandlerName",
          "PaymentDate", "InvoiceTypeName", "InvoiceCode", "InvoiceNo", "InvoiceYear", "InvoiceDate",
          "TaxBureauTypeName", "TaxRegionName", "TaxIndustryName", "InvoiceCheckResultTypeName",
          "InvoiceCheckResult", "AuditProcedureTypeNo", "AuditProcedureTypeName"})
        EXPECT_TRUE(order.contains(QLatin1String(name))) << name;
    const QSet<QString> report = Values(T("ReportModuleFieldTemplate"), QStringLiteral("FieldName"));
    for (const char *name : {"OrderNo", "OrderDate", "ParentOrderNo", "OrderYear", "OrderMonth", "OrderDay",
                             "ModuleName", "GoodsTypeCode", "GoodsTypeName", "StatisticsQuantity", "StatisticsAmount",
                             "StatisticsAccountPaymentAmount", "StatisticsInvoiceAmountField", "BackgroundColor"})
        EXPECT_TRUE(report.contains(QLatin1String(name))) << name;

    // TempTableInteger: one row per integer of one unbroken range, holding every integer
    // default a field carries; TempTableCheckBox: exactly 0 and 1; TempTable: a typed column
    // per other data type and no rows.
    QList<int> integers;
    for (const TSeedValue &v : Column(T("TempTableInteger"), QStringLiteral("SerialNo")))
        integers << v->toInt();
    std::sort(integers.begin(), integers.end());
    ASSERT_FALSE(integers.isEmpty());
    // The span from the smallest to the largest integer must equal the number of rows. For
    // example, -1 through 98 needs exactly 100 rows.
    EXPECT_EQ(integers.back() - integers.front() + 1, integers.size());
    // The range starts at -1.
    EXPECT_EQ(integers.front(), -1);
    QHash<QString, QString> typeCode;
    for (size_t r = 0; r < T("FieldDataType").Rows.size(); ++r)
        typeCode.insert(Cell(T("FieldDataType"), r, QStringLiteral("FieldDataTypeNo")),
                        Cell(T("FieldDataType"), r, QStringLiteral("FieldDataTypeCode")));
    for (const char *table : {"ModuleField", "OrderModuleFieldTemplate", "ReportModuleFieldTemplate"}) {
        for (size_t r = 0; r < T(table).Rows.size(); ++r) {
            // Only integer-typed defaults are checked against the range. Other types, and rows
            // with no default, are skipped.
            const QString type = typeCode.value(Cell(T(table), r, QStringLiteral("FieldDataTypeNo")));
            const QString def = Cell(T(table), r, QStringLiteral("DefaultValue"));
            if (!def.isEmpty() && (type == u"int" || type == u"smallint" || type == u"tinyint" || type == u"bigint")) {
                EXPECT_TRUE(def.toInt() >= integers.front() && def.toInt() <= integers.back()) << def.toStdString();
            }
        }
    }
    QList<int> flags;
    for (const TSeedValue &v : Column(T("TempTableCheckBox"), QStringLiteral("CheckedFlag")))
        flags << v->toInt();
    std::sort(flags.begin(), flags.end());
    // Sorted CheckedFlag values must be exactly {0, 1}: one unchecked row and one checked row,
    // nothing more.
    EXPECT_EQ(flags, (QList<int>{0, 1}));
    QSet<QString> tempColumns;
    // Each non-integer, non-bit type gives a TempTable column. Dates get fixed names; others drop
    // their parentheses and turn commas into underscores, so "decimal(18,4)" gives "decimal18_4".
    for (const QString &type : typeCode) {
        if (type == u"bit" || type.endsWith(QStringLiteral("int")))
            continue;
        tempColumns.insert(type == u"datetime" ? QStringLiteral("DatetimeField")
                           : type == u"date"   ? QStringLiteral("DateField")
                                               : QString(type).remove(u'(').remove(u')').replace(u',', u'_'));
    }
    EXPECT_EQ(QSet<QString>(T("TempTable").Columns.begin(), T("TempTable").Columns.end()), tempColumns);
    EXPECT_TRUE(T("TempTable").Rows.empty());
}

TEST(SeedData, TheApplicationTypeNamesTheDemoAccountSet)
{
    const TSeedTable &t = T("ApplicationType");
    QHash<QString, size_t> row;
    for (size_t r = 0; r < t.Rows.size(); ++r)
        row.insert(Cell(t, r, QStringLiteral("ApplicationTypeCode")), r);
    for (const char *code : {"EditionAlpha", "EditionBeta", "EditionGamma", "EditionDelta", "EditionEpsilon",
                             "EditionZeta"})
        EXPECT_TRUE(row.contains(QLatin1String(code))) << code;
    // If EditionZeta is absent, the EXPECT above fails but the test goes on, and value() falls
    // back to row 0.
    const size_t zeta = row.value(QStringLiteral("EditionZeta"));
    // The EditionZeta row must agree with the demo settings on the account set name and on whether
    // goods colour and size are enabled.
    EXPECT_EQ(Cell(t, zeta, QStringLiteral("TestDatabase")), Seed().Setting(QStringLiteral("DemoAccountSetName")));
    EXPECT_EQ(Cell(t, zeta, QStringLiteral("GoodsColorEnabled")), Seed().Setting(QStringLiteral("DemoGoodsColorEnabled")));
    EXPECT_EQ(Cell(t, zeta, QStringLiteral("GoodsSizeEnabled")), Seed().Setting(QStringLiteral("DemoGoodsSizeEnabled")));
    EXPECT_FALSE(Seed().Setting(QStringLiteral("DemoAccountSetPassword")).isEmpty());
    EXPECT_GT(Seed().Setting(QStringLiteral("SystemDataEditCount")).toInt(), 0);
}

TEST(SeedData, EveryShownTextOfTheSystemTablesHasItsEnglishText)
{
    const TSeedTable &language = T("SystemLanguage");
    // This is an ASSERT because each row's two cells are indexed directly below.
    ASSERT_EQ(language.Columns, (QStringList{"Chinese", "English"}));
    QHash<QString, QString> english;
    for (const auto &row : language.Rows) {
        // A NULL in either column stops the test, since the texts are dereferenced next.
        ASSERT_TRUE(row[0] && row[1]);
        EXPECT_FALSE(row[1]->trimmed().isEmpty()) << row[0]->toStdString();
        english.insert(*row[0], *row[1]);
    }
    struct TShown {
        const char *table;
        const char *column;
    } shown[] = {{"Module", "ModuleName"},           {"Module", "ModuleShortName"},
                 {"ModuleField", "FieldCaption"},    {"OrderModuleFieldTemplate", "FieldCaption"},
                 {"ReportModuleFieldTemplate", "FieldCaption"}, {"InterfaceHint", "InterfaceHintName"},
                 {"FieldUseType", "FieldUseTypeName"}, {"OperatorType", "OperatorTypeName"},
                 {"Operation", "OperationName"},      {"ApplicationType", "ApplicationTypeName"}};
    // Every non-empty shown text in these columns must appear in the language table's Chinese
    // column, which is its key for the English text.
    for (const TShown &s : shown) {
        for (const TSeedValue &v : Column(T(s.table), QLatin1String(s.column))) {
            if (v && !v->isEmpty()) {
                EXPECT_TRUE(english.contains(*v)) << s.table << "." << s.column << ": " << v->toStdString();
            }
        }
    }
}

TEST(SeedData, RowsThatNameAnotherTablesKeyFindIt)
{
    // Business rows name goods, customers, warehouses... by the key column of that table: every
    // such value must be a row there (a column named like a one-column integer key).
    QHash<QString, const TSeedTable *> keyTable;
    // A table's key column is treated as a link target when it is its single key, an int, named
    // "...No", the table has a module code, and it is not a settings table. Otherwise, ordinary
    // columns would be mistaken for references.
    for (const TSeedTableSchema &s : Seed().Schema().Tables()) {
        const QStringList keys = s.KeyColumns();
        if (keys.size() == 1 && s.Column(keys[0])->DataType == u"int" && keys[0].endsWith(QStringLiteral("No")) &&
            !s.ModuleCode.isEmpty() && s.Kind != TSeedTableKind::Setting)
            keyTable.insert(keys[0], Seed().Table(s.Name));
    }
    // This guards the key inference: if it stopped finding goods or customers, the scan below
    // would check nothing.
    EXPECT_TRUE(keyTable.contains(QStringLiteral("GoodsNo")) && keyTable.contains(QStringLiteral("CustomerNo")));
    QStringList broken;
    for (const TSeedTable &t : Seed().Tables()) {
        // Only business tables are scanned for references.
        if (Seed().SchemaOf(t).Kind != TSeedTableKind::Business)
            continue;
        for (const QString &column : t.Columns) {
            const TSeedTable *target = keyTable.value(column);
            // A table's own key column is skipped, and so is ModuleNo, which names modules rather
            // than business rows.
            if (!target || target == &t || column == u"ModuleNo")
                continue;
            const QSet<QString> keys = Values(*target, column);
            for (size_t r = 0; r < t.Rows.size(); ++r) {
                const TSeedValue &v = t.Rows[r][t.ColumnIndex(column)];
                if (v && !keys.contains(*v))
                    broken << QStringLiteral("%1 line %2: %3 %4").arg(t.Name).arg(TSeedTable::LineOfRow(r)).arg(column, *v);
            }
        }
        // A colour and size of a goods item is one of its SKUs.
        if (t.ColumnIndex(QStringLiteral("GoodsNo")) >= 0 && t.ColumnIndex(QStringLiteral("ColorNo")) >= 0 &&
            t.ColumnIndex(QStringLiteral("SizeNo")) >= 0 && t.Name != u"GoodsSKU") {
            QSet<QString> skus;
            for (size_t r = 0; r < T("GoodsSKU").Rows.size(); ++r)
                skus.insert(Cell(T("GoodsSKU"), r, QStringLiteral("GoodsNo")) + u',' +
                            Cell(T("GoodsSKU"), r, QStringLiteral("ColorNo")) + u',' +
                            Cell(T("GoodsSKU"), r, QStringLiteral("SizeNo")));
            for (size_t r = 0; r < t.Rows.size(); ++r) {
                const QString key = Cell(t, r, QStringLiteral("GoodsNo")) + u',' + Cell(t, r, QStringLiteral("ColorNo")) +
                                    u',' + Cell(t, r, QStringLiteral("SizeNo"));
                // A row whose goods, colour and size are all NULL gives ",," and is skipped. A row
                // with only some of the three set is still checked against the SKUs.
                if (key != u",," && !skus.contains(key))
                    broken << QStringLiteral("%1 line %2: no SKU %3").arg(t.Name).arg(TSeedTable::LineOfRow(r)).arg(key);
            }
        }
    }
    EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();
}

TEST(SeedData, GoodsCarryTheirDefaultSkusAndCounts)
{
    QHash<QString, QString> goodsCode, colorCode, sizeCode;
    for (size_t r = 0; r < T("Goods").Rows.size(); ++r)
        goodsCode.insert(Cell(T("Goods"), r, QStringLiteral("GoodsNo")), Cell(T("Goods"), r, QStringLiteral("GoodsCode")));
    for (size_t r = 0; r < T("Color").Rows.size(); ++r)
        colorCode.insert(Cell(T("Color"), r, QStringLiteral("ColorNo")), Cell(T("Color"), r, QStringLiteral("ColorCode")));
    for (size_t r = 0; r < T("Size").Rows.size(); ++r)
        sizeCode.insert(Cell(T("Size"), r, QStringLiteral("SizeNo")), Cell(T("Size"), r, QStringLiteral("SizeCode")));
    QHash<QString, QSet<QString>> colors, sizes;
    const TSeedTable &skus = T("GoodsSKU");
    for (size_t r = 0; r < skus.Rows.size(); ++r) {
        const QString g = Cell(skus, r, QStringLiteral("GoodsNo"));
        const QString c = Cell(skus, r, QStringLiteral("ColorNo"));
        const QString s = Cell(skus, r, QStringLiteral("SizeNo"));
        // Collects each goods item's distinct colours and sizes from its SKUs. These sets are the
        // expected ColorCount and SizeCount below.
        colors[g].insert(c);
        sizes[g].insert(s);
        // The default SKU: goods code, then "-" and the colour code, then "-" and the size code.
        EXPECT_EQ(Cell(skus, r, QStringLiteral("SKU")),
                  goodsCode.value(g) + u'-' + colorCode.value(c) + u'-' + sizeCode.value(s));
    }
    for (size_t r = 0; r < T("Goods").Rows.size(); ++r) {
        const QString g = Cell(T("Goods"), r, QStringLiteral("GoodsNo"));
        // colors[g] inserts an empty set for goods without SKUs, so such goods must store a count
        // of 0.
        EXPECT_EQ(Cell(T("Goods"), r, QStringLiteral("ColorCount")).toInt(), colors[g].size()) << g.toStdString();
        EXPECT_EQ(Cell(T("Goods"), r, QStringLiteral("SizeCount")).toInt(), sizes[g].size()) << g.toStdString();
    }
}

TEST(SeedData, OneSystemEmployeeAndRightsForTheOthers)
{
    const TSeedTable &e = T("Employee");
    QSet<QString> system, others;
    for (size_t r = 0; r < e.Rows.size(); ++r) {
        const QString no = Cell(e, r, QStringLiteral("EmployeeNo"));
        // The system flag is tested first, so the system employee is never counted among the
        // others even if that employee can log in.
        if (Cell(e, r, QStringLiteral("SystemFlag")) == u"1")
            system.insert(no);
        else if (Cell(e, r, QStringLiteral("CanLoginSystem")) == u"1")
            others.insert(no);
        EXPECT_FALSE(Cell(e, r, QStringLiteral("Password")).isEmpty()) << no.toStdString();
    }
    // Exactly one system employee is allowed, and it must be number 1.
    EXPECT_EQ(system, QSet<QString>{QStringLiteral("1")});
    ASSERT_GE(others.size(), 5);
    // Every right-controlled business module has a right row for each employee who logs in.
    QSet<QString> controlled;
    const TSeedTable &m = T("Module");
    for (size_t r = 0; r < m.Rows.size(); ++r) {
        // Right-controlled business modules are those numbered above 9999 with RightControlEnabled
        // set.
        if (Cell(m, r, QStringLiteral("ModuleNo")).toInt() > 9999 && Cell(m, r, QStringLiteral("RightControlEnabled")) == u"1")
            controlled.insert(Cell(m, r, QStringLiteral("ModuleNo")));
    }
    QHash<QString, QSet<QString>> granted, enabled;
    const TSeedTable &rights = T("EmployeeModuleRight");
    for (size_t r = 0; r < rights.Rows.size(); ++r) {
        granted[Cell(rights, r, QStringLiteral("EmployeeNo"))].insert(Cell(rights, r, QStringLiteral("ModuleNo")));
        if (Cell(rights, r, QStringLiteral("EnabledFlag")) == u"1")
            enabled[Cell(rights, r, QStringLiteral("EmployeeNo"))].insert(Cell(rights, r, QStringLiteral("ModuleNo")));
    }
    for (const QString &emp : others) {
        // This is set equality, so each login employee has a right row for every controlled module
        // and no rows for other modules.
        EXPECT_EQ(granted.value(emp), controlled) << emp.toStdString();
        EXPECT_FALSE(enabled.value(emp).isEmpty()) << emp.toStdString();
    }
    // Operation rights only where the module may be opened.
    const TSeedTable &ops = T("EmployeeModuleOperationRight");
    for (size_t r = 0; r < ops.Rows.size(); ++r) {
        if (Cell(ops, r, QStringLiteral("EnabledFlag")) == u"1") {
            // An enabled operation right is allowed only where the same employee's module right is
            // enabled.
            EXPECT_TRUE(enabled.value(Cell(ops, r, QStringLiteral("EmployeeNo")))
                            .contains(Cell(ops, r, QStringLiteral("ModuleNo"))))
                << "line " << TSeedTable::LineOfRow(r);
        }
    }
}

} // namespace
