/*
 * Sets up each test's account set: it writes module roles and field rows into the shared metadata,
 * then replaces the program's data services with a table-backed service that the test fills
 * through Table. LocateCachedRecord and RefreshCachedBaseDataSet read only those tables, so a test
 * must define a table before the code under test asks for it. Refreshes then shows how often each
 * code was asked for. The fixture also keeps the date service's clock function and restores it in
 * TearDown, so SetClock can fix the time freely within one test.
 */
#pragma once
// A small account set for the order checks and customer rules: a sale order module with
// its customer and goods fields, a customer module, a bill-of-materials module and a
// contact module, and a base-data cache that serves tables the test fills (counting each
// refresh), over the main window made as the program makes it.
#include "foundation/datefunctions.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "shell/startup/shelldataservices.h"
#include "tests/foundation/testdatasets.h"
#include "tests/shell/mainwindowfixture.h"

#include <QHash>
#include <map>
#include <memory>

// Lets googletest print a QString in failure messages as its quoted UTF-8 text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// Cached tables by module code, each located by its key field.
class TTableDataServices final : public TShellDataServices {
public:
    // Creates or replaces the table for a module code, so a second call with the same code drops
    // the earlier table and its rows. The returned reference stays valid until then, because
    // neither the map node nor the heap table moves. The test appends its rows through it.
    TClientDataSet &Table(const QString &code, const QString &keyField, std::initializer_list<TTestField> fields)
    {
        auto &slot = m_tables[code];
        slot.table = std::make_unique<TClientDataSet>();
        slot.keyField = keyField;
        defineFields(*slot.table, fields);
        return *slot.table;
    }
    void AdjustModuleRows(TMetaTable &) override {}
    void InitBaseDataCache() override {}
    void FreeBaseDataCache() override {}
    // Counts every call, an unknown code included, before the lookup. An unknown code gives null,
    // so a test can still see that a refresh was asked for when no table exists.
    TClientDataSet *RefreshCachedBaseDataSet(const QString &code) override
    {
        ++Refreshes[code];
        auto it = m_tables.find(code);
        return it == m_tables.end() ? nullptr : it->second.table.get();
    }
    // Returns the table only when Locate finds the key in the slot's own key field. An unknown
    // code or an unmatched key gives null.
    TClientDataSet *LocateCachedRecord(const QString &code, const QString &key) override
    {
        auto it = m_tables.find(code);
        if (it == m_tables.end())
            return nullptr;
        TClientDataSet &t = *it->second.table;
        return t.Locate(it->second.keyField, key) ? &t : nullptr;
    }
    // Every secret check fails and every right below is granted, so rights never stop the code
    // under test.
    bool VerifyCachedSecret(const QString &, const QString &, const QString &, const QString &) override
    {
        return false;
    }
    void ApplyUserModuleFieldCaptions() override {}
    void LoadAllModuleSystemData() override {}
    void LoadEmployeeModuleRight(int, bool) override {}
    bool EmployeeHasModuleRight(int) override { return true; }
    bool CheckModuleAccessRight(const QString &) override { return true; }

    QHash<QString, int> Refreshes;

private:
    // A table owned by its slot, together with the field that Locate searches.
    struct TSlot {
        std::unique_ptr<TClientDataSet> table;
        QString keyField;
    };
    std::map<QString, TSlot> m_tables;
};

class TBusinessCheckFixture : public TMainWindowFixture {
protected:
    static constexpr int SaleOrderNo = 20001;
    static constexpr int CustomerNo = 10003;
    static constexpr int ComponentNo = 10050;
    static constexpr int ContactNo = 10060;

    // Order matters: the base SetUp builds the main window and its metadata first, the roles and
    // field rows go onto that metadata, and the data services are swapped last.
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        TModuleMetadata &md = ctx().Metadata;
        sale = md.Modules.GetModuleByCode(QStringLiteral("frmSaleOrder"));
        sale->CustomerNoField = QStringLiteral("CustomerNo");
        sale->OrderTotalAmountField = QStringLiteral("TotalAmount");
        sale->QuantityField = QStringLiteral("Quantity");
        sale->DetailUseKeyField = QStringLiteral("GoodsNo,ColorNo");
        customer = md.Modules.GetModuleByCode(QStringLiteral("frmCustomer"));
        customer->PrimaryKeyField = QStringLiteral("CustomerNo");
        customer->UnFinishAmountField = QStringLiteral("UnFinishAmount");
        // The two added modules get the numbers ComponentNo and ContactNo. The bill-of-materials
        // module is keyed by GoodsNo.
        components = &AddModule(md, ComponentNo, QStringLiteral("frmGoodsComponent"), QStringLiteral("BaseData"),
                                QStringLiteral("商品物料清单"));
        components->PrimaryKeyField = QStringLiteral("GoodsNo");
        components->FirstPrimaryKeyField = QStringLiteral("GoodsNo");
        contacts = &AddModule(md, ContactNo, QStringLiteral("frmCustomerContact"), QStringLiteral("BaseData"),
                              QStringLiteral("客户联系"));

        // CustomerCode refers to module CustomerNo through key field CustomerNo, and GoodsCode
        // refers to module 10001 through GoodsNo.
        field(SaleOrderNo, 1, "CustomerCode", "客户", "CustomerNo", CustomerNo);
        field(SaleOrderNo, 1, "TotalAmount", "合计金额");
        field(SaleOrderNo, 2, "GoodsCode", "商品编码", "GoodsNo", 10001);
        field(SaleOrderNo, 2, "ColorName", "颜色", "ColorNo");
        field(SaleOrderNo, 2, "Quantity", "数量");
        field(SaleOrderNo, 2, "CurrentInventoryQuantity", "当前库存");
        field(CustomerNo, 1, "UnFinishAmount", "未完成金额");
        field(CustomerNo, 1, "CreditAmount", "信用额度");
        field(CustomerNo, 1, "CreditDays", "信用天数");
        field(CustomerNo, 1, "UnPaidOrderDate", "最早未付款日期");
        // Built after the last field row is appended, so it covers all of them.
        md.Fields.CreateHash();

        // The context owns the services from here on. data is a plain pointer to the same object
        // and stays valid as long as the context keeps it.
        auto services = std::make_unique<TTableDataServices>();
        data = services.get();
        ctx().DataServices = std::move(services);
        // Saved so TearDown can put the program's clock back after SetClock.
        savedNow = DateServices().computerNow;
    }
    void TearDown() override
    {
        DateServices().computerNow = savedNow;
        TMainWindowFixture::TearDown();
    }

    // Appends a field row to the module's table and passes in the serial number of the table's
    // current last field, or 0 when the table has no fields yet. A null keyField gives an empty
    // key field name.
    TModuleFieldClass *field(int moduleNo, int tableNo, const char *name, const char *caption,
                             const char *keyField = nullptr, int refModuleNo = 0)
    {
        int serial = 0;
        TModuleFieldClass *lastField = nullptr;
        if (ctx().Metadata.Fields.HasModuleFields(moduleNo, tableNo, lastField) && lastField)
            serial = lastField->SerialNo;
        TModuleFieldClass *f =
            ctx().Metadata.Fields.AppendModuleField(moduleNo, tableNo, QString::fromUtf8(name), serial);
        f->FieldCaption = QString::fromUtf8(caption);
        f->KeyFieldName = keyField ? QString::fromUtf8(keyField) : QString();
        f->RefModuleNo = refModuleNo;
        return f;
    }
    void SetClock(int year, int month, int day, int hour = 0, int minute = 0)
    {
        // The lambda captures the encoded time by value, so every call to computerNow returns the
        // same instant until TearDown restores the saved function.
        const TDateTime now = EncodeDateTime(year, month, day, hour, minute);
        DateServices().computerNow = [now] { return now; };
    }

    TModuleClass *sale = nullptr;
    TModuleClass *customer = nullptr;
    TModuleClass *components = nullptr;
    TModuleClass *contacts = nullptr;
    TTableDataServices *data = nullptr;
    std::function<TDateTime()> savedNow;
};
