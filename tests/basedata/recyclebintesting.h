#pragma once
// What the recycle-bin tests share: a data folder of their own, a small module registry
// (a base-data module with its table-1 fields, one with a detail table, an order module),
// list data sets built from a field table, a fixed computer clock, and the floating
// messages the bin shows.
#include "basedata/datarecyclebin.h"
#include "basedata/datarecyclebinform.h"
#include "foundation/datefunctions.h"
#include "foundation/programclock.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/modulesqlregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "server/servercallcontext.h"
#include "tests/shell/shelltesting.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

inline constexpr int GoodsModuleNo = 10001;
inline constexpr int ProductionModuleNo = 10002;
inline constexpr int SaleOrderModuleNo = 20001;

struct TFieldDecl {
    const char *name;
    TFieldType type;
    int size = 0;
};

// An open, empty data set with those fields.
inline void DefineFields(TClientDataSet &ds, std::initializer_list<TFieldDecl> fields)
{
    ds.Close();
    ds.FieldDefs().Clear();
    for (const TFieldDecl &f : fields)
        ds.FieldDefs().Add(QString::fromLatin1(f.name), f.type, f.size);
    ds.CreateDataSet();
}

// Appends one row: values by field name, in field order; an invalid QVariant leaves Null.
inline void AppendRow(TClientDataSet &ds, std::initializer_list<QVariant> values)
{
    ds.Append();
    int i = 0;
    for (const QVariant &v : values) {
        if (v.isValid())
            ds.Fields(i).SetAsVariant(v);
        ++i;
    }
    ds.Post();
}

// Records the floating messages instead of showing them.
class TRecordingMessageWindows final : public TMessageWindows {
public:
    explicit TRecordingMessageWindows(QStringList &texts) : m_texts(texts) {}
    void showFloatMessage(const TFloatMessageRequest &request) override { m_texts << request.text; }
    bool showTreeViewDialog(const QString &, bool) override { return false; }
    void showPopupButtonList(const TPopupButtonListRequest &) override {}

private:
    QStringList &m_texts;
};

class TRecycleBinFixture : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<TShellTestContext>();
        // The bins are kept per account set: the one open here.
        env->context.Call.UserDatabaseCode = OpenAccountSetCode;
        TModuleMetadata &md = env->context.Metadata;
        AddModule(md, GoodsModuleNo, QStringLiteral("frmGoods"), QStringLiteral("BaseData"));
        AddModule(md, ProductionModuleNo, QStringLiteral("frmProduction"), QStringLiteral("BaseData"));
        AddModule(md, SaleOrderModuleNo, QStringLiteral("frmSaleOrder"), QStringLiteral("Order"));
        md.Fields.CreateHash();
        AddFields(GoodsModuleNo, 1, {"GoodsNo", "GoodsCode", "GoodsName", "Remark", "EditDate"});
        AddFields(ProductionModuleNo, 1, {"ProductionNo", "OrderNo", "EditDate"});
        AddFields(ProductionModuleNo, 2, {"OrderNo", "LineNo", "Quantity"});
        AddFields(SaleOrderModuleNo, 1, {"SaleOrderNo", "OrderNo", "EditDate"});
        md.SQLs.RegisterModuleSQL(ProductionModuleNo, 1);
        md.SQLs.RegisterModuleSQL(ProductionModuleNo, 2);

        DateServices().computerNow = [this] { return computerNow; };
        // The server's clock differs from the computer's: the bin must not use it.
        ProgramClock().Set(EncodeDateTime(2001, 1, 1, 1, 1, 1));
        SetMessageWindows(std::make_unique<TRecordingMessageWindows>(floatMessages));
    }

    void TearDown() override
    {
        FreeDataRecycleBinForm();
        SetMessageWindows(nullptr);
        DateServices().computerNow = nullptr;
        ProgramClock() = TProgramClock();
        env.reset();
    }

    TModuleClass &AddModule(TModuleMetadata &md, int no, const QString &code, const QString &type)
    {
        auto m = std::make_unique<TModuleClass>();
        m->ModuleNo = no;
        m->ModuleCode = code;
        m->ModuleTypeCode = type;
        m->ModuleName = code;
        m->TableName = code.mid(3);
        m->PrimaryKeyField = code.mid(3) + QStringLiteral("No");
        m->EditDateField = QStringLiteral("EditDate");
        return md.Modules.Append(std::move(m));
    }

    void AddFields(int moduleNo, int tableNo, std::initializer_list<const char *> names)
    {
        int serial = 0;
        for (const char *name : names) {
            TModuleFieldClass *f =
                env->context.Metadata.Fields.AppendModuleField(moduleNo, tableNo, QString::fromLatin1(name), serial);
            f->FieldCaption = QString::fromLatin1(name) + QStringLiteral("Caption");
            f->VisibleFlag = true;
        }
    }

    static constexpr qint64 OpenAccountSetCode = 4242;
    TAppContext &ctx() { return env->context; }
    qint64 code() const { return env->context.Call.UserDatabaseCode; }
    const TModuleClass &module(int no) { return *env->context.Metadata.Modules.GetModuleByNo(no); }
    QString binFile(int no, int number = DataRecycleBinMasterFile)
    {
        return GetDataRecycleBinFileName(code(), module(no), number);
    }

    // The goods list as the list screen holds it.
    void DefineGoodsList(TClientDataSet &list)
    {
        DefineFields(list, {{"GoodsNo", TFieldType::Integer},
                            {"GoodsCode", TFieldType::WideString, 20},
                            {"GoodsName", TFieldType::WideString, 40},
                            {"Remark", TFieldType::WideString, 40},
                            {"EditDate", TFieldType::DateTime}});
    }

    std::unique_ptr<TShellTestContext> env;
    TDateTime computerNow = EncodeDateTime(2026, 3, 4, 5, 6, 7);
    QStringList floatMessages;
};
