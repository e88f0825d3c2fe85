// The stand-in's typed empty answers to the field lists the OCR screens send (method 13 with
// the condition "0=1"): one source column under several reply keys, the display name of a
// referenced module under reply keys, and every column typed as its source column is, with
// no rows. And the field list stays outside input: a secret column is withheld when named
// as itself and refused under another name or inside an expression; a list that smuggles in
// a statement is refused.
#include "appserver/appservermethods.h"
#include "foundation/packing.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/rpcerrors.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class OcrFieldLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        ASSERT_TRUE(demo.has_value());
        code = demo->code;
    }

    qint32 no(const char *moduleCode) const
    {
        const TModuleClass *m = methods->Model().Metadata().Modules.GetModuleByCode(QLatin1StringView(moduleCode));
        EXPECT_NE(m, nullptr) << moduleCode;
        return m ? m->ModuleNo : 0;
    }
    void Query(const char *moduleCode, int tableNo, const QString &where, const QString &fieldList,
               TClientDataSet &rows)
    {
        const TRpcPacket packet =
            methods->InterfaceGetModuleSqlFieldData(version, code, no(moduleCode), tableNo, where, {}, fieldList, {});
        const std::optional<QByteArray> bytes = DecompressVariantData(packet);
        ASSERT_TRUE(bytes.has_value());
        rows.SetData(*bytes);
        ASSERT_TRUE(rows.Active());
    }
    // The type of each column of the answer, by name.
    static QMap<QString, TFieldType> Types(const TClientDataSet &rows)
    {
        QMap<QString, TFieldType> types;
        for (int i = 0; i < rows.FieldCount(); ++i)
            types.insert(rows.Fields(i).FieldName(), rows.Fields(i).DataType());
        return types;
    }

    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint32 version = 653;
    qint64 code = 0;
};

struct TAliasCase {
    const char *moduleCode;
    int tableNo;
    // The screen's select list; each alias must come back typed as its source column.
    const char *fieldList;
    std::vector<std::pair<const char *, const char *>> aliasToSource;
};

TEST_F(OcrFieldLists, EachReplyKeyIsAnEmptyColumnTypedAsItsSourceField)
{
    const std::vector<TAliasCase> cases = {
        {"frmPurchaseOrderInvoice", 2,
         "InvoiceTypeName as InvoiceType,InvoiceCode as InvoiceCode,InvoiceNo as InvoiceNum,"
         "Amount as TotalAmount,Amount as TotalTax,Amount as AmountInFiguers,"
         "InvoiceDate as InvoiceDate,TaxBureauTypeName as Payee,TaxBureauTypeName as NoteDrawer,"
         "DetailRemark as PurchaserName,DetailRemark as SellerName",
         {{"InvoiceType", "InvoiceTypeName"},
          {"InvoiceCode", "InvoiceCode"},
          {"InvoiceNum", "InvoiceNo"},
          {"TotalAmount", "Amount"},
          {"TotalTax", "Amount"},
          {"AmountInFiguers", "Amount"},
          {"InvoiceDate", "InvoiceDate"},
          {"Payee", "TaxBureauTypeName"},
          {"NoteDrawer", "TaxBureauTypeName"},
          {"PurchaserName", "DetailRemark"},
          {"SellerName", "DetailRemark"}}},
        {"frmEmployee", 1,
         "EmployeeName as NAME,EmployeeName as COMPANY,JobPositionName as TITLE,MobilePhoneNo as MOBILE,"
         "TelephoneNo as TEL,TelephoneNo as FAX,TelephoneNo as URL,Email as EMAIL,Address as ADDR,"
         "EmployeeCode as PC",
         {{"NAME", "EmployeeName"},
          {"COMPANY", "EmployeeName"},
          {"TITLE", "JobPositionName"},
          {"MOBILE", "MobilePhoneNo"},
          {"TEL", "TelephoneNo"},
          {"FAX", "TelephoneNo"},
          {"URL", "TelephoneNo"},
          {"EMAIL", "Email"},
          {"ADDR", "Address"},
          {"PC", "EmployeeCode"}}},
    };
    // The invoice's remark and amount columns come from the module's row-remark and
    // invoice-amount fields.
    const TModuleClass *invoice =
        methods->Model().Metadata().Modules.GetModuleByCode(QStringLiteral("frmPurchaseOrderInvoice"));
    ASSERT_NE(invoice, nullptr);
    ASSERT_EQ(invoice->DetailRemarkField, QStringLiteral("DetailRemark"));
    ASSERT_EQ(invoice->InvoiceAmountField, QStringLiteral("Amount"));
    for (const TAliasCase &c : cases) {
        SCOPED_TRACE(c.moduleCode);
        TClientDataSet aliased;
        ASSERT_NO_FATAL_FAILURE(Query(c.moduleCode, c.tableNo, QStringLiteral("0=1"), QString::fromLatin1(c.fieldList),
                                      aliased));
        // The whole table's own answer gives each source column's type.
        TClientDataSet plain;
        ASSERT_NO_FATAL_FAILURE(Query(c.moduleCode, c.tableNo, QStringLiteral("0=1"), QString(), plain));
        EXPECT_EQ(aliased.RecordCount(), 0);
        EXPECT_EQ(aliased.FieldCount(), int(c.aliasToSource.size()));
        const QMap<QString, TFieldType> types = Types(aliased);
        const QMap<QString, TFieldType> sourceTypes = Types(plain);
        for (const auto &[alias, source] : c.aliasToSource) {
            SCOPED_TRACE(alias);
            ASSERT_TRUE(types.contains(QLatin1StringView(alias)));
            ASSERT_TRUE(sourceTypes.contains(QLatin1StringView(source)));
            EXPECT_EQ(int(types.value(QLatin1StringView(alias))), int(sourceTypes.value(QLatin1StringView(source))));
            // The source field is one the module defines, so the screen fetches it.
            EXPECT_NE(methods->Model().Metadata().Fields.GetModuleField(no(c.moduleCode), c.tableNo,
                                                                        QLatin1StringView(source)),
                      nullptr);
        }
    }
}

TEST_F(OcrFieldLists, AmountsAndDatesKeepTheirKinds)
{
    TClientDataSet rows;
    ASSERT_NO_FATAL_FAILURE(Query("frmPurchaseOrderInvoice", 2, QStringLiteral("0=1"),
                                  QStringLiteral("Amount as TotalAmount,InvoiceDate as InvoiceDate,"
                                                 "TaxBureauTypeName as Payee"),
                                  rows));
    // A money column takes an amount, a date column a date, a name column text: the kinds
    // the recognised values are stored into.
    const TField &amount = rows.FieldByName(QStringLiteral("TotalAmount"));
    const TField &date = rows.FieldByName(QStringLiteral("InvoiceDate"));
    const TField &payee = rows.FieldByName(QStringLiteral("Payee"));
    EXPECT_TRUE(amount.DataType() == TFieldType::Currency || amount.DataType() == TFieldType::BCD ||
                amount.DataType() == TFieldType::FMTBcd || amount.DataType() == TFieldType::Float)
        << int(amount.DataType());
    EXPECT_TRUE(date.DataType() == TFieldType::Date || date.DataType() == TFieldType::DateTime) << int(date.DataType());
    EXPECT_TRUE(payee.DataType() == TFieldType::WideString || payee.DataType() == TFieldType::String)
        << int(payee.DataType());
}

TEST_F(OcrFieldLists, TheListStaysOutsideInput)
{
    // A list that names a secret column is refused rather than read, under its own name,
    // another name or inside an expression; without one, the column is withheld by its name.
    for (const char *list : {"EmployeeName as NAME,Password as MOBILE", "EmployeeName as NAME,[Password] as MOBILE",
                             "EmployeeName as NAME,Password || '' as MOBILE", "EmployeeName,a.Password as NAME",
                             "EmployeeName,upper(Password)", "EmployeeName,Password", "EmployeeName,a.Password"}) {
        SCOPED_TRACE(list);
        EXPECT_ANY_THROW(methods->InterfaceGetModuleSqlFieldData(version, code, no("frmEmployee"), 1, QString(), {},
                                                                 QString::fromLatin1(list), {}));
    }
    for (const char *list : {"", "EmployeeName", "EmployeeName,CanLoginSystem"}) {
        SCOPED_TRACE(list);
        TClientDataSet rows;
        ASSERT_NO_FATAL_FAILURE(Query("frmEmployee", 1, QString(), QString::fromLatin1(list), rows));
        ASSERT_GT(rows.RecordCount(), 0);
        EXPECT_EQ(rows.FindField(QStringLiteral("Password")), nullptr);
    }
    TClientDataSet rows;
    ASSERT_NO_FATAL_FAILURE(Query("frmEmployee", 1, QString(), QString(), rows));

    // A list carrying a second statement or a comment is refused, not run.
    for (const char *list : {"EmployeeName as NAME; delete from Employee", "EmployeeName as NAME -- x",
                             "EmployeeName as NAME /* x */"}) {
        SCOPED_TRACE(list);
        EXPECT_ANY_THROW(methods->InterfaceGetModuleSqlFieldData(version, code, no("frmEmployee"), 1,
                                                                 QStringLiteral("0=1"), {}, QString::fromLatin1(list),
                                                                 {}));
    }
    TClientDataSet all;
    ASSERT_NO_FATAL_FAILURE(Query("frmEmployee", 1, QString(), QStringLiteral("EmployeeName as NAME"), all));
    EXPECT_EQ(all.RecordCount(), rows.RecordCount());
}

} // namespace
