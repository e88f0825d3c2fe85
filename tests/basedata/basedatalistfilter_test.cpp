// The base-data list's search: rows from the cache after one combined call (business
// modules) or once from the system data (system modules), recent-selection stamps, the
// client filter made of the search panel, the fixed condition and the selected category,
// the three sort rules, first-key group numbers, search presets, the customer filter
// buttons, the caption after a search and the periodic "last refresh" caption, and what
// happens when the list opens or scrolls.
#include "basedata/basedatalistform.h"

#include "basedata/basedatalistseams.h"
#include "foundation/datefunctions.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/languagetable.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/servercacheserver.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/metadatabootstrap.h"
#include "platform/dataset/datasetguard.h"
#include "platform/dataset/recordset.h"
#include "platform/errors.h"
#include "platform/widgets/button.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "server/basedatacalls.h"
#include "server/moduledatacalls.h"
#include "server/servercallcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/fieldcontrols/modulefieldcontrols.h"
#include "shell/grids/modulegrid.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/e2e/datamethods_rig.h"
#include "tests/metadata/cache_fixture.h"
#include "tests/shell/shelltesting.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace CacheFixture;

namespace {

// Module numbers registered by SetUp. GoodsModuleNo names GoodsTypeModuleNo as its parent and as
// its one synchronised reference module, MappingModuleNo is keyed by two fields, and
// SystemModuleNo is the module whose rows the tests expect to come through GetSystemData rather
// than the combined call.
constexpr int GoodsTypeModuleNo = 16001;
constexpr int GoodsModuleNo = 16002;
constexpr int CustomerModuleNo = 16003;
constexpr int MappingModuleNo = 16004;
constexpr int SystemModuleNo = 31;

// The fake server of the cache tests, answering the list's combined call as the
// application server does: for the module and each synchronised reference module, the rows
// removed and changed since the stamp the client sent.
class TListServer final : public TCacheServer {
public:
    // Keeps a reference to the metadata, so the metadata must outlive the server; TearDown resets
    // the server before the context that owns it.
    explicit TListServer(const TModuleMetadata &md) : m_md(md) {}
    // The member that holds the tables, counts the table, SQL and sync calls, and answers every
    // request except the combined call and the order call.
    TFakeCacheServer fake;
    // Bumped once per GetModuleDataAndRefData, so a test can prove that a search used exactly one
    // combined call.
    int combinedCalls = 0;
    int systemCalls = 0;

    // Sums every counter, so a test can take a snapshot and later prove that a step asked the
    // server nothing at all, in memory filtering for example.
    int Calls() const
    {
        return combinedCalls + systemCalls + fake.loadCalls + fake.sqlCalls + fake.syncCalls;
    }

    bool GetModuleTableData(int moduleNo, const QString &where, TClientDataSet &target) override
    {
        return fake.GetModuleTableData(moduleNo, where, target);
    }
    bool GetModuleSqlFieldData(int moduleNo, int tableNo, const QString &where, const QString &groupBy,
                               const QString &fieldList, const QString &orderBy,
                               TPacketVariant &packet) override
    {
        return fake.GetModuleSqlFieldData(moduleNo, tableNo, where, groupBy, fieldList, orderBy, packet);
    }
    // Builds the list of modules as the requested module followed by its SyncRefModuleNoList and
    // pairs them by position with the comma-separated stamps. For the goods module 16002 with
    // reference list {16001} and stamps "s1,s2", the reply holds four packets in this order:
    // removed and changed of 16002 since s1, then removed and changed of 16001 since s2.
    void GetModuleDataAndRefData(int moduleNo, bool, const QString &stampList, const QString &,
                                 const QString &, const QString &, const QString &,
                                 TPacketVariant &packet) override
    {
        ++combinedCalls;
        const TModuleClass *module = m_md.Modules.GetModuleByNo(moduleNo);
        QList<int32_t> modules{moduleNo};
        // An unknown module number gets no reference modules, so the reply then carries only the
        // two packets for the number asked.
        if (module)
            modules += module->SyncRefModuleNoList;
        const QStringList stamps = stampList.split(u',');
        std::vector<TPacketVariant> packets;
        for (int i = 0; i < modules.size(); ++i) {
            const double since = TFakeCacheServer::parseStamp(stamps.value(i));
            packets.push_back(TPacketVariant(fake.removedSince(modules[i], since)));
            packets.push_back(TPacketVariant(fake.changedSince(modules[i], since)));
        }
        packet = TPacketVariant(combinedReply(packets));
    }
    // No list test takes the order path, so this call answers with a reset packet.
    void GetOrderModuleDataAndRefData(int, bool, qint64, const QString &, const QString &, const QString &,
                                      const QString &, const QString &, TPacketVariant &packet) override
    {
        packet.reset();
    }
    bool SyncModuleTable(int moduleNo, const QString &stamp, qint32 &index, TPacketVariant &packet) override
    {
        return fake.SyncModuleTable(moduleNo, stamp, index, packet);
    }
    bool SyncModuleRefTableList(int moduleNo, int tableNo, const QString &stampList, qint32 &index,
                                TPacketVariant &packet) override
    {
        return fake.SyncModuleRefTableList(moduleNo, tableNo, stampList, index, packet);
    }
    // Counted apart from the combined call so the system-module tests can tell the two load paths
    // apart.
    TPacketVariant GetSystemData(const QString &moduleCode) override
    {
        ++systemCalls;
        return fake.GetSystemData(moduleCode);
    }

private:
    const TModuleMetadata &m_md;
};

// Column order matters: each upsert value list is matched to these columns by position, as {no,
// code, name, edit date}.
std::vector<TCol> goodsTypeColumns()
{
    return {{"GoodsTypeNo", TFieldType::Integer},
            {"GoodsTypeCode", TFieldType::WideString, 20},
            {"GoodsTypeName", TFieldType::WideString, 40},
            {"EditDate", TFieldType::DateTime}};
}

// Goods rows are upserted as {no, code, name, type no, colour count, size count, edit date}, in
// this column order.
std::vector<TCol> goodsColumns()
{
    return {{"GoodsNo", TFieldType::Integer},          {"GoodsCode", TFieldType::WideString, 20},
            {"GoodsName", TFieldType::WideString, 40}, {"GoodsTypeNo", TFieldType::Integer},
            {"ColorCount", TFieldType::Integer},       {"SizeCount", TFieldType::Integer},
            {"EditDate", TFieldType::DateTime}};
}

// The list screen of a module with what its search reads (the construction of the screen
// makes the same): the list and its source bound to the open and scroll handlers, the search
// panel with its controls and button, the grid over the list with the module's columns.
TfrmBaseData &MakeListForSearch(TAppContext &context, const TModuleClass &module,
                                std::unique_ptr<TfrmBaseData> &form)
{
    // The form lands in the caller's unique_ptr, so the fixture's TearDown destroys it before the
    // cache and the server it reads from. Each call replaces, and so destroys, any form made
    // earlier.
    form = std::make_unique<TfrmBaseData>(context, module.ModuleCode);
    TfrmBaseData &f = *form;
    f.MP = const_cast<TModuleClass *>(&module);
    CreateADODataSetWithSource(&f, f.dsDetail, f.dtsBaseData);
    // With these bindings, opening the list runs dtsDetailAfterOpen and every cursor move runs
    // dtsDetailAfterScroll; the open, group and colour-size tests depend on them.
    f.dtsBaseData->AfterOpen = [&f](TClientDataSet &) { f.dtsDetailAfterOpen(); };
    f.dtsBaseData->AfterScroll = [&f](TClientDataSet &) { f.dtsDetailAfterScroll(); };
    f.pnlSearch = new TPanel(&f);
    f.pnlSearch->resize(1200, 80);
    // The button returned here is the one whose caption the search-time tests read; pressing it
    // runs procSearch on this form.
    f.btnSearch = CreateModuleSearchPanel(
        context, &f, f.pnlSearch, module.ModuleNo, [&f](QObject *) { f.procSearch(); }, false, true, 1,
        TKeyEvent());
    f.dbgDetail = CreateDBGridEh(&f, &f, 0, 100, 800, 400, f.dsDetail);
    // Grid columns come from the module's field metadata, and the sort and select-column tests
    // look them up by field name through findColumn.
    SetupModuleGrid(context, f.dbgDetail, module.ModuleNo, 1, false);
    return f;
}

// A field the search panel offers, with its control kind and operator.
std::function<void(TModuleFieldClass &)> Searched(const char *controlType, const char *op)
{
    // The two pointers are captured as they are, so callers pass string literals, which live for
    // the whole program. The operator code picks the pattern: "ABC****" gives a prefix match such
    // as GoodsCode like 'kl%', and "**ABC**" gives a match anywhere such as GoodsName like '%可%'.
    return [controlType, op](TModuleFieldClass &f) {
        f.SearchFlag = true;
        f.ControlTypeCode = QString::fromLatin1(controlType);
        f.OperatorTypeCode = QString::fromLatin1(op);
    };
}

// The grid rows' values of one field, in view order.
QStringList listed(TClientDataSet *ds, const char *field = "GoodsNo")
{
    // Reads the values in the dataset's current view, so filters and sort orders show in the
    // result.
    return column(*ds, QString::fromLatin1(field));
}

class ListSearchTest : public TWithApp, public ::testing::Test {
protected:
    // Builds five modules and their fields, fills the server's tables, creates the cache over the
    // server, and routes every form's cache lookup and clock through this fixture.
    void SetUp() override
    {
        env = std::make_unique<TShellTestContext>();
        TModuleMetadata &md = env->context.Metadata;
        using MetadataFixture::addFields;
        using MetadataFixture::addModule;
        // Derives the key parts from a comma list: "CustomerNo,GoodsNo" gives first key
        // CustomerNo, second key GoodsNo and the multi flag. TableName drops the first three
        // characters of the code, so "frmGoods" becomes "Goods".
        const auto baseData = [&](int no, const QString &code, const QString &key) -> TModuleClass & {
            return addModule(md, no, code, QStringLiteral("BaseData"), [&](TModuleClass &m) {
                m.PrimaryKeyField = key;
                m.FirstPrimaryKeyField = key.section(u',', 0, 0);
                m.SecondPrimaryKeyField = key.section(u',', 1, 1);
                m.PrimaryKeyFieldIsMulti = key.contains(u',');
                m.EditDateField = QStringLiteral("EditDate");
                m.TableName = code.mid(3);
            });
        };
        TModuleClass &types =
            baseData(GoodsTypeModuleNo, QStringLiteral("frmGoodsType"), QStringLiteral("GoodsTypeNo"));
        types.PrimaryCodeField = QStringLiteral("GoodsTypeCode");
        types.PrimaryNameField = QStringLiteral("GoodsTypeName");
        TModuleClass &goods = baseData(GoodsModuleNo, QStringLiteral("frmGoods"), QStringLiteral("GoodsNo"));
        goods.PrimaryCodeField = QStringLiteral("GoodsCode");
        goods.PrimaryNameField = QStringLiteral("GoodsName");
        goods.ParentModuleNo = GoodsTypeModuleNo;
        goods.SyncRefModuleNoList = {GoodsTypeModuleNo};
        baseData(CustomerModuleNo, QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo"));
        baseData(MappingModuleNo, QStringLiteral("frmCustomerGoodsMapping"),
                 QStringLiteral("CustomerNo,GoodsNo"));
        baseData(SystemModuleNo, QStringLiteral("frmFieldUseType"), QStringLiteral("FieldUseTypeNo"));

        addFields(md, GoodsTypeModuleNo, 1, {"GoodsTypeNo", "GoodsTypeCode", "GoodsTypeName", "EditDate"});
        // Both category text fields are typed nvarchar(3072), matching the reference fields that
        // the goods module copies from them.
        for (const char *name : {"GoodsTypeCode", "GoodsTypeName"})
            md.Fields.GetModuleField(GoodsTypeModuleNo, 1, QString::fromLatin1(name))->FieldDataTypeCode =
                QStringLiteral("nvarchar(3072)");
        addFields(md, GoodsModuleNo, 1, {"GoodsNo"});
        // GoodsCode is searched by prefix and GoodsName by contained text; the filter cases expect
        // this pair in panel order, code before name.
        addFields(md, GoodsModuleNo, 1, {"GoodsCode"}, Searched("Text", "ABC****"));
        addFields(md, GoodsModuleNo, 1, {"GoodsName"}, Searched("Text", "**ABC**"));
        addFields(md, GoodsModuleNo, 1, {"GoodsTypeNo", "ColorCount", "SizeCount"});
        // The two category columns of a goods row are not stored in the goods table. They are
        // references into the category module keyed by GoodsTypeNo, which is how the list gets
        // GoodsTypeCode for the category filter and GoodsTypeName for display.
        const auto typeReference = [](const char *column) {
            return [column](TModuleFieldClass &f) {
                f.RefModuleNo = GoodsTypeModuleNo;
                f.KeyFieldName = QStringLiteral("GoodsTypeNo");
                f.OriFieldName = QString::fromLatin1(column);
                f.FieldDataTypeCode = QStringLiteral("nvarchar(3072)");
            };
        };
        addFields(md, GoodsModuleNo, 1, {"GoodsTypeCode"}, typeReference("GoodsTypeCode"));
        addFields(md, GoodsModuleNo, 1, {"GoodsTypeName"}, [&](TModuleFieldClass &f) {
            typeReference("GoodsTypeName")(f);
            // The category name is also a pop-up search box with "="; a preset or a pick stores
            // the category key in the edit's Tag, which the filter turns into GoodsTypeNo ='2'.
            Searched("PopUpBox", "=")(f);
        });
        // A temporary datetime column that receives the recent-selection stamps during a search.
        addFields(md, GoodsModuleNo, 1, {"SelectDatetime"}, [](TModuleFieldClass &f) {
            f.IsTempField = true;
            f.FieldDataTypeCode = QStringLiteral("datetime");
        });
        addFields(md, GoodsModuleNo, 1, {"EditDate"});
        // Each module gets an SQL entry for table 1, which the non-cached path and the cache loads
        // rely on.
        for (int no : {GoodsTypeModuleNo, GoodsModuleNo, CustomerModuleNo, MappingModuleNo, SystemModuleNo})
            md.SQLs.RegisterModuleSQL(no, 1);

        // Category rows: the goods below point at type 2 (code 0101) for 10 and 11, type 3 (02)
        // for 12, type 1 (01) for 13 and type 4 for 14. The quote in type 4's code and in goods
        // 14's name drives the quote-doubling cases.
        server = std::make_unique<TListServer>(md);
        server->fake.table(GoodsTypeModuleNo, goodsTypeColumns(), QStringLiteral("GoodsTypeNo"));
        server->fake.upsert(GoodsTypeModuleNo, {1, "01", "饮料", at(8)});
        server->fake.upsert(GoodsTypeModuleNo, {2, "0101", "碳酸", at(8)});
        server->fake.upsert(GoodsTypeModuleNo, {3, "02", "零食", at(8)});
        server->fake.upsert(GoodsTypeModuleNo, {4, "O'1", "奥类", at(8)});
        server->fake.table(GoodsModuleNo, goodsColumns(), QStringLiteral("GoodsNo"));
        server->fake.upsert(GoodsModuleNo, {10, "KL01", "可乐", 2, 2, 3, at(9)});
        server->fake.upsert(GoodsModuleNo, {11, "XB01", "雪碧", 2, 1, 1, at(9)});
        server->fake.upsert(GoodsModuleNo, {12, "SP01", "薯片", 3, 1, 1, at(9)});
        server->fake.upsert(GoodsModuleNo, {13, "CZ01", "橙汁", 1, 1, 1, at(9)});
        server->fake.upsert(GoodsModuleNo, {14, "AO01", "奥'利奥", 4, 1, 1, at(9)});
        // The cache reports progress and messages to ui, and it must be initialised before any
        // form asks for it.
        cache = std::make_unique<TBaseDataCache>(md, *server, &ui);
        cache->InitBaseDataCache();
        // The previous services are kept so TearDown can restore them. Pinning computerNow to the
        // member now lets the caption test move the clock by exact milliseconds.
        savedServices = BaseFormServices();
        BaseFormServices().CacheOf = [this](TAppContext &) { return cache.get(); };
        DateServices().computerNow = [this] { return now; };
    }
    // Teardown order follows the references: the form uses the cache, the cache holds the server,
    // and the server holds the context's metadata.
    void TearDown() override
    {
        form.reset();
        DateServices().computerNow = nullptr;
        BaseFormServices() = savedServices;
        cache.reset();
        server.reset();
        env.reset();
    }

    TAppContext &ctx() { return env->context; }
    TModuleClass *module(int no) { return ctx().Metadata.Modules.GetModuleByNo(no); }
    TModuleFieldClass *field(int moduleNo, const char *name)
    {
        return ctx().Metadata.Fields.GetModuleField(moduleNo, 1, QString::fromLatin1(name));
    }

    // The list screen of a module with what its search reads: the list and its source bound
    // to the open and scroll handlers, the search panel with its controls and button, the
    // grid over the list.
    TfrmBaseData &makeList(int moduleNo)
    {
        // Each call destroys the form made before it, so a reference from an earlier makeList must
        // not be used after the next one.
        TfrmBaseData &f = MakeListForSearch(ctx(), *module(moduleNo), form);
        // Every input event of the panel bumps changes; the preset test uses this to tell silent
        // presets from announced ones.
        SetPanelInputHandler(f.pnlSearch, [this](QObject *) { ++changes; });
        return f;
    }

    // The category tree as the list shows it: the root, then categories "code | name".
    void makeTypeTree(TfrmBaseData &f)
    {
        // The root comes first and each category reads "code | name"; selectCategory and the
        // filter depend on that text format.
        f.TypeMP = module(GoodsTypeModuleNo);
        f.TreeViewType = new QTreeWidget(&f);
        auto *root = new QTreeWidgetItem(f.TreeViewType, QStringList(QStringLiteral("全部【商品类别】")));
        for (const char *text : {"01 | 饮料", "0101 | 碳酸", "02 | 零食", "O'1 | 奥类"})
            new QTreeWidgetItem(root, QStringList(QString::fromUtf8(text)));
    }
    // Matches on "code |" rather than on the code alone, so "01" does not pick "0101 | …". When
    // nothing matches, the root stays chosen; an empty code looks for " |", matches no child, and
    // so selects the root.
    static void selectCategory(TfrmBaseData &f, const QString &code)
    {
        QTreeWidgetItem *root = f.TreeViewType->topLevelItem(0);
        QTreeWidgetItem *item = root;
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0).startsWith(code + QStringLiteral(" |")))
                item = root->child(i);
        f.TreeViewType->setCurrentItem(item);
        item->setSelected(true);
    }

    // Looks the control up on the fixture's current form, so it always follows the most recent
    // makeList.
    QWidget *control(int moduleNo, const char *name)
    {
        return FindModuleFieldControl(form.get(), *field(moduleNo, name));
    }
    void type(const char *fieldName, const QString &text)
    {
        SetControlValue(control(GoodsModuleNo, fieldName), text, false);
    }

    std::unique_ptr<TShellTestContext> env;
    std::unique_ptr<TListServer> server;
    TRecordingCacheUi ui;
    std::unique_ptr<TBaseDataCache> cache;
    TBaseFormServices savedServices;
    std::unique_ptr<TfrmBaseData> form;
    TDateTime now = EncodeDateTime(2026, 5, 6, 7, 8, 9);
    int changes = 0;
};

// Each case sets both panel texts, the fixed condition and the category, then checks the filter
// text and the rows that filter leaves. The expected texts show the term order (panel, then the
// fixed condition in parentheses, then the category) and quote doubling. Matching ignores letter
// case: "kl" still finds KL01.
TEST_F(ListSearchTest, TheFilterJoinsThePanelTheFixedConditionAndTheCategory)
{
    struct TCase {
        const char *name;
        const char16_t *goodsName;
        const char *goodsCode;
        const char *fixed;
        const char *category; // null: none selected; "": the root
        const char16_t *condition;
        QStringList rows;
    };
    // Category "01" keeps 10, 11 and 13, because 0101 also starts with 01; "0101" keeps only 10
    // and 11.
    const TCase cases[] = {
        {"nothing", u"", "", "", nullptr, u"", {"10", "11", "12", "13", "14"}},
        {"panel only: a Chinese name anywhere", u"可", "", "", nullptr, u"GoodsName like '%可%'", {"10"}},
        {"panel only: a code prefix in either letter case",
         u"",
         "kl",
         "",
         nullptr,
         u"GoodsCode like 'kl%'",
         {"10"}},
        {"two panel fields",
         u"奥",
         "AO",
         "",
         nullptr,
         u"GoodsCode like 'AO%' and GoodsName like '%奥%'",
         {"14"}},
        {"a quote typed in the panel", u"奥'", "", "", nullptr, u"GoodsName like '%奥''%'", {"14"}},
        {"the fixed condition alone", u"", "", "GoodsTypeNo=2", nullptr, u"(GoodsTypeNo=2)", {"10", "11"}},
        {"panel and fixed condition",
         u"碧",
         "",
         "GoodsTypeNo=2",
         nullptr,
         u"GoodsName like '%碧%' and (GoodsTypeNo=2)",
         {"11"}},
        {"a category takes the categories under it",
         u"",
         "",
         "",
         "01",
         u"GoodsTypeCode like '01%'",
         {"10", "11", "13"}},
        {"a category without those under it",
         u"",
         "",
         "",
         "0101",
         u"GoodsTypeCode like '0101%'",
         {"10", "11"}},
        {"panel and category",
         u"汁",
         "",
         "",
         "01",
         u"GoodsName like '%汁%' and GoodsTypeCode like '01%'",
         {"13"}},
        {"all three",
         u"乐",
         "",
         "GoodsTypeNo<3",
         "01",
         u"GoodsName like '%乐%' and (GoodsTypeNo<3) and GoodsTypeCode like '01%'",
         {"10"}},
        {"a quote in the category code is doubled",
         u"",
         "",
         "",
         "O'1",
         u"GoodsTypeCode like 'O''1%'",
         {"14"}},
        {"the root adds nothing", u"", "", "", "", u"", {"10", "11", "12", "13", "14"}},
        {"the root with the panel", u"薯", "", "", "", u"GoodsName like '%薯%'", {"12"}},
    };
    TfrmBaseData &f = makeList(GoodsModuleNo);
    makeTypeTree(f);
    // The first search loads every row from the cache, and the cases then filter those rows in
    // memory.
    f.procSearch();
    ASSERT_EQ(listed(f.dtsBaseData), QStringList({"10", "11", "12", "13", "14"}));
    // The category codes the filter reads were filled from the category cache.
    ASSERT_EQ(listed(f.dtsBaseData, "GoodsTypeCode"), QStringList({"0101", "0101", "02", "01", "O'1"}));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        type("GoodsName", QString::fromUtf16(c.goodsName));
        type("GoodsCode", QString::fromLatin1(c.goodsCode));
        f.strPrivateFixedSQLCondition = QString::fromLatin1(c.fixed);
        // The selection is cleared and the current item dropped, so a case with a null category
        // really has none. A selection left over from the case before would add a category term.
        f.TreeViewType->clearSelection();
        f.TreeViewType->setCurrentItem(nullptr);
        if (c.category)
            selectCategory(f, QString::fromUtf8(c.category));
        // Checks the condition text first, then EditControlChange applies the same filter to the
        // loaded rows.
        EXPECT_EQ(f.BuildFilterCondition(), QString::fromUtf16(c.condition));
        f.EditControlChange(nullptr);
        EXPECT_EQ(listed(f.dtsBaseData), c.rows);
    }
}

// The list here has no GoodsTypeCode column, so selecting category 01 must leave the filter to the
// panel term alone instead of failing on the unknown field.
TEST_F(ListSearchTest, ACategoryCodeTheListDoesNotCarryAddsNoCategoryTerm)
{
    TfrmBaseData &f = makeList(GoodsModuleNo);
    makeTypeTree(f);
    define(*f.dtsBaseData, {{"GoodsNo", TFieldType::Integer}, {"GoodsName", TFieldType::WideString, 20}});
    addRow(*f.dtsBaseData, {1, "可乐"});
    addRow(*f.dtsBaseData, {2, "薯片"});
    selectCategory(f, QStringLiteral("01"));
    type("GoodsName", QStringLiteral("薯"));
    EXPECT_EQ(f.BuildFilterCondition(), "GoodsName like '%薯%'");
    EXPECT_NO_THROW(f.EditControlChange(nullptr));
    EXPECT_EQ(listed(f.dtsBaseData), QStringList({"2"}));
}

// Counts refills through the seam rather than filling a real list. No fill happens before a
// first-key list box exists, and once TypeMP is set the category tree takes precedence, so no
// further fill happens. The saved seams are put back at the end so other tests see the real
// filler.
TEST_F(ListSearchTest, OpeningAListWithAFirstKeyListRefillsItThroughItsSeam)
{
    TBaseDataListSeams saved = BaseDataListSeams();
    int fills = 0;
    BaseDataListSeams().FillFirstKeyListBox = [&](TfrmBaseData &) { ++fills; };
    TfrmBaseData &f = makeList(MappingModuleNo);
    define(*f.dtsBaseData, {{"CustomerNo", TFieldType::Integer}, {"GoodsNo", TFieldType::Integer}});
    EXPECT_EQ(fills, 0) << "no first-key list shown";
    f.ListBoxFirstKey = new QListWidget(&f);
    f.dtsDetailAfterOpen();
    EXPECT_EQ(fills, 1);
    f.TypeMP = module(GoodsTypeModuleNo);
    f.dtsDetailAfterOpen();
    EXPECT_EQ(fills, 1) << "a category tree comes first";
    BaseDataListSeams() = saved;
}

// PrintingCount is a temporary integer search field; its control gets the object name
// "dynamicPrintingCount". A search clears the typed 3, so all five rows remain listed.
TEST_F(ListSearchTest, ASearchEmptiesThePrintingCountControl)
{
    MetadataFixture::addFields(ctx().Metadata, GoodsModuleNo, 1, {"PrintingCount"}, [](TModuleFieldClass &f) {
        Searched("IntText", "=")(f);
        f.IsTempField = true;
        f.FieldDataTypeCode = QStringLiteral("int");
    });
    TfrmBaseData &f = makeList(GoodsModuleNo);
    auto *printingCount = qobject_cast<QLineEdit *>(control(GoodsModuleNo, "PrintingCount"));
    ASSERT_NE(printingCount, nullptr);
    ASSERT_EQ(printingCount->objectName(), "dynamicPrintingCount");
    printingCount->setText(QStringLiteral("3"));
    f.procSearch();
    EXPECT_EQ(printingCount->text(), QString());
    EXPECT_EQ(listed(f.dtsBaseData), QStringList({"10", "11", "12", "13", "14"}));
}

// Typing after a search filters the rows already loaded without a server call, and the next search
// keeps that filter, so only 11 is listed again.
TEST_F(ListSearchTest, TheFilterStaysAfterASearchAndTypingOnlyNarrowsTheLoadedRows)
{
    TfrmBaseData &f = makeList(GoodsModuleNo);
    f.procSearch();
    const int calls = server->Calls();
    type("GoodsName", QStringLiteral("雪"));
    f.EditControlChange(nullptr);
    EXPECT_EQ(listed(f.dtsBaseData), QStringList({"11"}));
    EXPECT_EQ(server->Calls(), calls) << "typing filters in memory";
    f.procSearch();
    EXPECT_EQ(listed(f.dtsBaseData), QStringList({"11"}));
}

// The first search takes one combined call. Five rows stay below the size at which the cache opens
// a progress window.
TEST_F(ListSearchTest, ABusinessModuleSearchShowsTheServersChangesThroughOneCombinedCall)
{
    TfrmBaseData &f = makeList(GoodsModuleNo);
    f.procSearch();
    EXPECT_EQ(server->combinedCalls, 1);
    EXPECT_EQ(listed(f.dtsBaseData), QStringList({"10", "11", "12", "13", "14"}));
    EXPECT_TRUE(ui.progressTitles.isEmpty()) << "a short list shows no progress";

    // Adds 15, renames 11, removes 12 and renames category 1, all stamped later than the first
    // load.
    server->fake.upsert(GoodsModuleNo, {15, "NC01", "奶茶", 1, 1, 1, at(10)});
    server->fake.upsert(GoodsModuleNo, {11, "XB01", "雪碧新装", 2, 1, 1, at(10)});
    server->fake.remove(GoodsModuleNo, 12, at(10));
    server->fake.upsert(GoodsTypeModuleNo, {1, "01", "饮品", at(10)});
    const int loads = server->fake.loadCalls;
    // The second search sends the stamps from the first. The changes arrive as deltas in one
    // combined call with no table reload: 12 is gone, 15 is added at the end, and 13 and 15 show
    // category 1's new name.
    f.procSearch();
    EXPECT_EQ(server->combinedCalls, 2);
    EXPECT_EQ(server->fake.loadCalls, loads) << "the caches are brought up to date, not reloaded";
    EXPECT_EQ(listed(f.dtsBaseData), QStringList({"10", "11", "13", "14", "15"}));
    EXPECT_EQ(listed(f.dtsBaseData, "GoodsName"),
              QStringList({"可乐", "雪碧新装", "橙汁", "奥'利奥", "奶茶"}));
    // The reference modules came along in the same call.
    EXPECT_EQ(listed(f.dtsBaseData, "GoodsTypeName"), QStringList({"碳酸", "碳酸", "饮品", "奥类", "饮品"}));
}

// System rows come from GetSystemData keyed by module code, and the list keeps the server's order
// 3, 1, 2 until a sort applies.
TEST_F(ListSearchTest, ASystemModuleLoadsOnceAndLaterSearchesCallNothingButStillFilterAndSort)
{
    TModuleMetadata &md = ctx().Metadata;
    MetadataFixture::addFields(md, SystemModuleNo, 1, {"FieldUseTypeNo"});
    MetadataFixture::addFields(md, SystemModuleNo, 1, {"FieldUseTypeCode"}, Searched("Text", "ABC****"));
    server->fake.systemData[QStringLiteral("frmFieldUseType")] =
        packet({{"FieldUseTypeNo", TFieldType::Integer}, {"FieldUseTypeCode", TFieldType::WideString, 20}},
               {{3, "Url"}, {1, "PrimaryName"}, {2, "PrimaryCode"}});
    TfrmBaseData &f = makeList(SystemModuleNo);
    f.procSearch();
    EXPECT_EQ(server->systemCalls, 1);
    EXPECT_EQ(listed(f.dtsBaseData, "FieldUseTypeNo"), QStringList({"3", "1", "2"}));
    const int number = f.dbgDetail->findColumn(QStringLiteral("FieldUseTypeNo"));
    ASSERT_GE(number, 0);
    // Two toggles put a descending marker on FieldUseTypeNo.
    f.dbgDetail->toggleSortMarker(number, false);
    f.dbgDetail->toggleSortMarker(number, false); // descending

    // The server's data is swapped for a single row 4. Because the second search lists rows 2 and
    // 1 and never row 4, it proves that the loaded rows were reused, filtered by the "Primary"
    // prefix and sorted descending.
    server->fake.systemData[QStringLiteral("frmFieldUseType")] =
        packet({{"FieldUseTypeNo", TFieldType::Integer}, {"FieldUseTypeCode", TFieldType::WideString, 20}},
               {{4, "Changed"}});
    const int calls = server->Calls();
    SetControlValue(FindModuleFieldControl(&f, *field(SystemModuleNo, "FieldUseTypeCode")),
                    QStringLiteral("Primary"), false);
    f.procSearch();
    EXPECT_EQ(server->Calls(), calls) << "a second search of a system module asks nothing";
    EXPECT_EQ(listed(f.dtsBaseData, "FieldUseTypeCode"), QStringList({"PrimaryCode", "PrimaryName"}));
}

// With UseCache off, the search skips the combined call and asks for the table through
// GetModuleSqlFieldData, passing the fixed condition wrapped in parentheses as the where text. The
// recorded call reads "sql <module> <table> <where>".
TEST_F(ListSearchTest, WithoutTheCacheTheListComesFromTheServerWithTheFixedCondition)
{
    server->fake.sqlData[{GoodsModuleNo, 1}] = packet(goodsColumns(), {{21, "A", "甲", 1, 1, 1, at(9)}});
    TfrmBaseData &f = makeList(GoodsModuleNo);
    f.UseCache = false;
    f.strPrivateFixedSQLCondition = QStringLiteral("GoodsTypeNo=1");
    f.procSearch();
    EXPECT_EQ(server->combinedCalls, 0);
    ASSERT_GE(server->fake.sqlCalls, 1);
    EXPECT_EQ(server->fake.calls.filter(QStringLiteral("sql ")).first(),
              QStringLiteral("sql %1 1 (GoodsTypeNo=1)").arg(GoodsModuleNo));
    EXPECT_EQ(listed(f.dtsBaseData), QStringList({"21"}));
}

// The form only borrows dtsRecentSelect; the recent unique_ptr owns the record set. Setting the
// pointer back to null at the end keeps the form, which lives until TearDown, from reaching a set
// that is already destroyed.
TEST_F(ListSearchTest, RecentSelectionsAreStampedIntoTheListedRowsOnly)
{
    TfrmBaseData &f = makeList(GoodsModuleNo);
    f.dtsRecentSelect = new TRecordSet();
    std::unique_ptr<TRecordSet> recent(f.dtsRecentSelect);
    define(*recent, {{"GoodsNo", TFieldType::Integer}, {"SelectDatetime", TFieldType::DateTime}});
    // A stamp with hours, minutes, seconds and milliseconds, so the exact double comparison shows
    // that the value is copied without rounding.
    const double picked = at(11, 30, 0, 3);
    addRow(*recent, {13, picked});
    addRow(*recent, {99, at(12)}); // no longer listed: changes nothing
    int scrolls = 0;
    const TDataSetNotifyEvent handler = f.dtsBaseData->AfterScroll;
    // Wraps the form's own scroll handler to count moves, so the test can later check that the
    // stamping put back this same handler.
    f.dtsBaseData->AfterScroll = [&](TClientDataSet &ds) {
        ++scrolls;
        handler(ds);
    };
    f.procSearch();
    EXPECT_EQ(listed(f.dtsBaseData), QStringList({"10", "11", "12", "13", "14"}));
    // Only row 13 has a recent selection; row 99 is not listed, so every other row keeps a null
    // SelectDatetime.
    for (int no = 10; no <= 14; ++no) {
        ASSERT_TRUE(f.dtsBaseData->Locate(QStringLiteral("GoodsNo"), no));
        const TField &stamp = f.dtsBaseData->FieldByName(QStringLiteral("SelectDatetime"));
        if (no == 13)
            EXPECT_DOUBLE_EQ(stamp.AsDateTime(), picked);
        else
            EXPECT_TRUE(stamp.IsNull()) << no;
    }
    // Stamping moves the cursor across the rows; afterwards the controls must be enabled again and
    // cursor moves must reach the scroll handler.
    EXPECT_FALSE(f.dtsBaseData->ControlsDisabled());
    ASSERT_TRUE(f.dtsBaseData->AfterScroll);
    scrolls = 0;
    f.dtsBaseData->First();
    f.dtsBaseData->Last();
    EXPECT_GE(scrolls, 1) << "the handler is back";
    f.dtsRecentSelect = nullptr;
}

// The recent set stores text that cannot be read as a date, so stamping throws out of procSearch.
// Even then the dataset's controls must be enabled again and the scroll handler must be back.
TEST_F(ListSearchTest, TheStampingRestoresTheScrollHandlerAndControlsAlsoAfterAnError)
{
    TfrmBaseData &f = makeList(GoodsModuleNo);
    auto recent = std::make_unique<TRecordSet>();
    define(*recent, {{"GoodsNo", TFieldType::Integer}, {"SelectDatetime", TFieldType::WideString, 20}});
    addRow(*recent, {10, "no date at all"});
    f.dtsRecentSelect = recent.get();
    int scrolls = 0;
    f.dtsBaseData->AfterScroll = [&](TClientDataSet &) { ++scrolls; };
    EXPECT_ANY_THROW(f.procSearch());
    EXPECT_FALSE(f.dtsBaseData->ControlsDisabled());
    ASSERT_TRUE(f.dtsBaseData->AfterScroll);
    f.dtsBaseData->First();
    f.dtsBaseData->Next();
    EXPECT_GE(scrolls, 1);
    f.dtsRecentSelect = nullptr;
}

// Each case builds a list and checks whether BaseDataSortDataSet sorts it and the resulting order
// of Id. The first rule is goods, colour and size; next comes a two-key module with SerialNo;
// otherwise the grid's sort markers apply. With no marker it reports false and keeps the insertion
// order.
TEST_F(ListSearchTest, TheSortFollowsTheFirstRuleThatApplies)
{
    TModuleMetadata &md = ctx().Metadata;
    // A module keyed by a record and its serial number is an ordinary detail list.
    TModuleClass &serialKeyed = MetadataFixture::addModule(
        md, 16009, QStringLiteral("frmGoodsPart"), QStringLiteral("BaseData"), [](TModuleClass &m) {
            m.PrimaryKeyField = QStringLiteral("GoodsNo,SerialNo");
            m.FirstPrimaryKeyField = QStringLiteral("GoodsNo");
            m.SecondPrimaryKeyField = QStringLiteral("SerialNo");
            m.PrimaryKeyFieldIsMulti = true;
        });
    struct TCase {
        const char *name;
        TModuleClass *module;
        std::vector<TCol> columns;
        bool marker; // a descending marker on "Name"
        bool sorted;
        QStringList ids;
    };
    // Both reduced column lists erase index 3: the first time it is SizeNo, and in the already
    // reduced list it is SerialNo.
    const std::vector<TCol> skuColumns{
        {"Id", TFieldType::Integer},         {"GoodsNo", TFieldType::Integer},
        {"ColorNo", TFieldType::Integer},    {"SizeNo", TFieldType::Integer},
        {"SerialNo", TFieldType::Integer},   {"CustomerNo", TFieldType::Integer},
        {"Name", TFieldType::WideString, 20}};
    std::vector<TCol> withoutSize = skuColumns;
    withoutSize.erase(withoutSize.begin() + 3);
    std::vector<TCol> withoutSerial = withoutSize;
    withoutSerial.erase(withoutSerial.begin() + 3);
    // Traced for the first case: (goods, colour, size) is 1:(2,1,1), 2:(1,2,1), 3:(1,2,2),
    // 4:(1,1,9), 5:(2,1,2), so sorting gives 4, 2, 3, 1, 5 and the Name marker is ignored. For the
    // two-key case, sorting by CustomerNo then SerialNo gives 6:{3(s2), 5(s4)}, 7:{1(s3), 4(s5)},
    // 8:{2}, that is 3, 5, 1, 4, 2.
    const TCase cases[] = {
        {"goods, colour, size", module(GoodsModuleNo), skuColumns, true, true, {"4", "2", "3", "1", "5"}},
        {"goods, colour, size before the two-key rule",
         module(MappingModuleNo),
         skuColumns,
         false,
         true,
         {"4", "2", "3", "1", "5"}},
        {"two-key module with SerialNo",
         module(MappingModuleNo),
         withoutSize,
         true,
         true,
         {"3", "5", "1", "4", "2"}},
        {"goods and colour without size: the markers",
         module(GoodsModuleNo),
         withoutSize,
         true,
         true,
         {"5", "4", "3", "2", "1"}},
        {"goods and colour without size, no marker",
         module(GoodsModuleNo),
         withoutSize,
         false,
         false,
         {"1", "2", "3", "4", "5"}},
        {"two-key module without SerialNo: the markers",
         module(MappingModuleNo),
         withoutSerial,
         true,
         true,
         {"5", "4", "3", "2", "1"}},
        {"keyed by a serial number: no two-key rule",
         &serialKeyed,
         withoutSize,
         true,
         true,
         {"5", "4", "3", "2", "1"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmBaseData &f = makeList(c.module->ModuleNo);
        // Set again because serialKeyed is built in this test, and a case must sort under the
        // module it names.
        f.MP = c.module;
        define(*f.dtsBaseData, c.columns);
        // Id, GoodsNo, ColorNo, SizeNo, SerialNo, CustomerNo, Name (columns missing in a case
        // simply drop their value).
        const std::vector<std::vector<QVariant>> rows{{1, 2, 1, 1, 3, 7, "a"},
                                                      {2, 1, 2, 1, 1, 8, "b"},
                                                      {3, 1, 2, 2, 2, 6, "c"},
                                                      {4, 1, 1, 9, 5, 7, "d"},
                                                      {5, 2, 1, 2, 4, 6, "e"}};
        // Values are written by position against the full column list, and FindField returns null
        // for a column the case leaves out, so that value is skipped.
        for (const auto &r : rows) {
            f.dtsBaseData->Append();
            for (size_t i = 0; i < skuColumns.size(); ++i)
                if (TField *fld = f.dtsBaseData->FindField(skuColumns[i].name))
                    fld->SetAsVariant(r[i]);
            f.dtsBaseData->Post();
        }
        QList<TColumnEh> gridColumns;
        for (const TCol &col : c.columns) {
            TColumnEh gridColumn;
            gridColumn.fieldName = col.name;
            gridColumns << gridColumn;
        }
        // The grid gets exactly the case's columns, so findColumn can place the Name marker and
        // the marker rule has columns to read.
        f.dbgDetail->setColumns(gridColumns);
        if (c.marker) {
            const int name = f.dbgDetail->findColumn(QStringLiteral("Name"));
            ASSERT_GE(name, 0);
            f.dbgDetail->toggleSortMarker(name, false); // ascending
            f.dbgDetail->toggleSortMarker(name, false); // descending
        }
        EXPECT_EQ(f.BaseDataSortDataSet(), c.sorted);
        EXPECT_EQ(listed(f.dtsBaseData, "Id"), c.ids);
    }
}

// The group number grows each time the first key's text differs from the row before, starting from
// 0. A null first row stays in group 0 with key "9", and customer 1 coming back at the end gets a
// new group 4 instead of reusing group 1.
TEST_F(ListSearchTest, GroupNumbersCountChangesOfTheFirstKeyInListOrder)
{
    TfrmBaseData &f = makeList(MappingModuleNo);
    define(*f.dtsBaseData, {{"CustomerNo", TFieldType::Integer}, {"GoodsNo", TFieldType::Integer}});
    const std::vector<QVariantList> rows{{QVariant(), 9}, {1, 10}, {1, 11}, {2, 10},
                                         {2, 12},         {2, 13}, {3, 10}, {1, 14}};
    for (const QVariantList &r : rows)
        addRow(*f.dtsBaseData, r);
    // The cursor is parked on row 4 with a counting scroll handler, to prove that numbering leaves
    // the position alone and fires no scroll events.
    f.dtsBaseData->SetRecNo(4);
    int scrolls = 0;
    f.dtsBaseData->AfterScroll = [&](TClientDataSet &) { ++scrolls; };
    f.BuildGroupIndexList();
    const std::vector<std::pair<const char *, int>> expected{
        {"9", 0}, {"1,10", 1}, {"1,11", 1}, {"2,10", 2}, {"2,12", 2}, {"2,13", 2}, {"3,10", 3}, {"1,14", 4}};
    EXPECT_EQ(f.GroupIndexList.size(), qsizetype(expected.size()));
    for (const auto &[key, group] : expected)
        EXPECT_EQ(f.GroupIndexList.value(QString::fromLatin1(key), -1), group) << key;
    // The painter asks by the row itself.
    for (int pos = 0; pos < int(expected.size()); ++pos)
        EXPECT_EQ(f.GroupIndexList.valueAt(*f.dtsBaseData, pos), expected[size_t(pos)].second) << pos;
    EXPECT_FALSE(f.GroupIndexList.valueAt(*f.dtsBaseData, int(expected.size())));
    EXPECT_EQ(f.dtsBaseData->RecNo(), 4);
    EXPECT_EQ(scrolls, 0);
    EXPECT_FALSE(f.dtsBaseData->ControlsDisabled());
}

// A whole-number first key: a null reads as the empty text, so a null first row starts no
// group, a run of nulls is one group and a number after a null (0 too) starts the next.
TEST_F(ListSearchTest, GroupNumbersOfWholeNumberFirstKeysCountNullsAsTheirOwnText)
{
    // Runs the same rows once with a 32-bit and once with a 64-bit first key.
    for (const TFieldType type : {TFieldType::Integer, TFieldType::Largeint}) {
        SCOPED_TRACE(type == TFieldType::Integer ? "32-bit" : "64-bit");
        TfrmBaseData &f = makeList(MappingModuleNo);
        define(*f.dtsBaseData, {{"CustomerNo", type}, {"GoodsNo", TFieldType::Integer}});
        const QVariant null;
        // 4294967301 = 2^32 + 5: its low 32 bits are 5, yet it is another number than 5.
        const bool wide = type == TFieldType::Largeint;
        const QVariant large = wide ? QVariant(qlonglong(4294967301LL)) : QVariant(5);
        const std::vector<QVariantList> rows{{null, 1}, {null, 2}, {5, 3},  {large, 4},
                                             {null, 5}, {-5, 6},   {0, 7},  {0, 8},    {null, 9}};
        for (const QVariantList &r : rows)
            addRow(*f.dtsBaseData, r);
        f.BuildGroupIndexList();
        // With 32 bits, "large" is plain 5, so rows 3 and 4 share group 1 and the whole sequence
        // reads 0,0,1,1,2,3,4,4,5. With 64 bits, 4294967301 differs from 5, starts group 2, and
        // shifts every later group by one.
        const std::vector<int> expected = wide ? std::vector<int>{0, 0, 1, 2, 3, 4, 5, 5, 6}
                                               : std::vector<int>{0, 0, 1, 1, 2, 3, 4, 4, 5};
        for (int pos = 0; pos < int(expected.size()); ++pos)
            EXPECT_EQ(f.GroupIndexList.valueAt(*f.dtsBaseData, pos), expected[size_t(pos)]) << pos;
        EXPECT_EQ(f.GroupIndexList.value(QStringLiteral("-5,6"), -1), wide ? 4 : 3);
        EXPECT_EQ(f.GroupIndexList.value(QStringLiteral("9"), -1), wide ? 6 : 5);
    }
}

// Groups follow the first key's text: a null and an empty text read alike and start no
// group, letter case does. Numbers answer by key text only for rows of the list's view, and
// a list emptied and filled again answers nothing from the old numbers until renumbered.
TEST_F(ListSearchTest, GroupNumbersFollowTheFirstKeysTextAndOnlyTheNumberedRows)
{
    // Null and empty text both read as the empty text, the same as the starting text, so rows 1
    // and 2 stay in group 0. "a" and "A" differ by case and so form groups 1 and 2, and the final
    // null starts group 3.
    TfrmBaseData &f = makeList(MappingModuleNo);
    define(*f.dtsBaseData, {{"CustomerNo", TFieldType::WideString}, {"GoodsNo", TFieldType::Integer}});
    const std::vector<QVariantList> rows{{QVariant(), 1}, {QString(), 2}, {QStringLiteral("a"), 3},
                                         {QStringLiteral("A"), 4}, {QStringLiteral("A"), 5}, {QVariant(), 6}};
    for (const QVariantList &r : rows)
        addRow(*f.dtsBaseData, r);
    f.BuildGroupIndexList();
    const std::vector<std::pair<const char *, int>> expected{{"1", 0},   {"2", 0},   {"a,3", 1},
                                                             {"A,4", 2}, {"A,5", 2}, {"6", 3}};
    EXPECT_EQ(f.GroupIndexList.size(), qsizetype(expected.size()));
    for (const auto &[key, group] : expected)
        EXPECT_EQ(f.GroupIndexList.value(QString::fromLatin1(key), -1), group) << key;
    // Keys of rows that were never numbered, and partial keys, return the -1 default.
    for (const char *absent : {"a,4", "7", "", "A"})
        EXPECT_EQ(f.GroupIndexList.value(QString::fromLatin1(absent), -1), -1) << absent;

    // After the rows are replaced, the old numbers do not answer for the new row until
    // BuildGroupIndexList runs again, and the rebuild drops the old key "1".
    f.dtsBaseData->EmptyDataSet();
    addRow(*f.dtsBaseData, {QStringLiteral("b"), 1});
    EXPECT_EQ(f.GroupIndexList.value(QStringLiteral("b,1"), -1), -1);
    EXPECT_FALSE(f.GroupIndexList.valueAt(*f.dtsBaseData, 0));
    f.BuildGroupIndexList();
    EXPECT_EQ(f.GroupIndexList.value(QStringLiteral("b,1"), -1), 1);
    EXPECT_EQ(f.GroupIndexList.valueAt(*f.dtsBaseData, 0), 1);
    EXPECT_EQ(f.GroupIndexList.value(QStringLiteral("1"), -1), -1);
}

TEST_F(ListSearchTest, OpeningATwoKeyListNumbersItsGroupsAndShowsSelectColumnsOnlyInSelectMode)
{
    TModuleMetadata &md = ctx().Metadata;
    // All four fields are made visible in metadata, so any hiding of CheckedFlag and
    // SelectDatetime comes from the list's select mode.
    MetadataFixture::addFields(md, MappingModuleNo, 1,
                               {"CustomerNo", "GoodsNo", "CheckedFlag", "SelectDatetime"},
                               [](TModuleFieldClass &f) { f.VisibleFlag = true; });
    for (bool selecting : {false, true}) {
        SCOPED_TRACE(selecting ? "select mode" : "list mode");
        TfrmBaseData &f = makeList(MappingModuleNo);
        f.CanSelect = selecting;
        {
            // AfterOpen is detached while the columns and rows are set up, so the open handler
            // runs only once, from the explicit call below, over complete data.
            TEventDetachScope quiet(f.dtsBaseData->AfterOpen);
            define(*f.dtsBaseData, {{"CustomerNo", TFieldType::Integer},
                                    {"GoodsNo", TFieldType::Integer},
                                    {"CheckedFlag", TFieldType::Boolean},
                                    {"SelectDatetime", TFieldType::DateTime}});
            for (const QVariantList &r : std::vector<QVariantList>{{1, 10}, {1, 11}, {2, 10}})
                addRow(*f.dtsBaseData, r);
        }
        f.dtsDetailAfterOpen();
        // Opening numbers the groups: keys 1, 1, 2 give "2,10" group 2.
        EXPECT_EQ(f.GroupIndexList.value(QStringLiteral("2,10")), 2);
        for (const char *name : {"CheckedFlag", "SelectDatetime"}) {
            const int column = f.dbgDetail->findColumn(QString::fromLatin1(name));
            ASSERT_GE(column, 0) << name;
            EXPECT_EQ(f.dbgDetail->columns()[column].visible, selecting) << name;
        }
        EXPECT_TRUE(f.dbgDetail->columns()[f.dbgDetail->findColumn(QStringLiteral("GoodsNo"))].visible);
    }
}

TEST_F(ListSearchTest, OpeningTheListTranslatesGenderAndWarehouseTypeNamesWhileAnotherLanguageShows)
{
    // A two-column language table with a Chinese and an English column, served from a saved copy
    // of its data each time the loader runs.
    TClientDataSet language;
    define(language, {{"Chinese", TFieldType::WideString, 40}, {"English", TFieldType::WideString, 40}});
    addRow(language, {"男", "Male"});
    addRow(language, {"女", "Female"});
    addRow(language, {"成品仓", "Finished goods"});
    SetLanguageDataLoader([rows = std::make_shared<QByteArray>(language.Data())](TClientDataSet &into) {
        into.SetData(*rows);
        return true;
    });
    ASSERT_TRUE(LoadLanguageTable());
    struct TCase {
        int language;
        QStringList gender, warehouseType, remark;
    };
    // Flag 0 keeps the Chinese texts. Flag 1 translates GenderName and WarehouseTypeName when the
    // list opens, but Remark keeps its text even when it holds the same words.
    const TCase cases[] = {
        {0, {"男", "女"}, {"成品仓", "成品仓"}, {"男", "女"}},
        {1, {"Male", "Female"}, {"Finished goods", "Finished goods"}, {"男", "女"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.language);
        SetCurrentLanguageFlag(c.language);
        TfrmBaseData &f = makeList(CustomerModuleNo);
        define(*f.dtsBaseData, {{"CustomerNo", TFieldType::Integer},
                                {"GenderName", TFieldType::WideString, 20},
                                {"WarehouseTypeName", TFieldType::WideString, 20},
                                {"Remark", TFieldType::WideString, 20}});
        addRow(*f.dtsBaseData, {1, "男", "成品仓", "男"});
        addRow(*f.dtsBaseData, {2, "女", "成品仓", "女"});
        f.dtsDetailAfterOpen();
        EXPECT_EQ(listed(f.dtsBaseData, "GenderName"), c.gender);
        EXPECT_EQ(listed(f.dtsBaseData, "WarehouseTypeName"), c.warehouseType);
        EXPECT_EQ(listed(f.dtsBaseData, "Remark"), c.remark);
    }
    // Resets the language flag, the loader and the table, so later tests start from the first
    // language with an empty table.
    SetCurrentLanguageFlag(0);
    SetLanguageDataLoader({});
    LanguageTable().Clear();
}

TEST_F(ListSearchTest, LongListsShowTheFillProgressWhichClosesAlsoOnFailure)
{
    // Adds 600 goods to the five already there, so the search fills 605 rows, enough for the cache
    // to show one progress window. The window's maximum is the row count, a step text carries the
    // speed prefix checked below, and the window is ended exactly once.
    for (int no = 100; no < 700; ++no)
        server->fake.upsert(GoodsModuleNo, {no, QStringLiteral("C%1").arg(no),
                                            QStringLiteral("商品%1").arg(no), 1, 1, 1, at(9)});
    TfrmBaseData &f = makeList(GoodsModuleNo);
    f.procSearch();
    EXPECT_EQ(f.dtsBaseData->RecordCount(), 605);
    ASSERT_EQ(ui.progressTitles.size(), 1);
    EXPECT_EQ(ui.progressMaximum, 605);
    EXPECT_TRUE(ui.progressSteps.last().startsWith(QStringLiteral(" 速度:")));
    EXPECT_EQ(ui.progressEnds, 1);
}

TEST_F(ListSearchTest, AFailedFillStillClosesTheProgressWindow)
{
    // A UI that throws EAppError on the 100th progress step, partway through the 605 rows.
    class TFailingUi final : public TCacheUi {
    public:
        void ShowErrorMessage(const QString &) override {}
        void ShowSystemError(const QString &) override {}
        void ShowAutoCloseMessage(const QString &) override {}
        void ShowHint(const QString &) override {}
        void ShowPlainMessage(const QString &) override {}
        void ProgressStart(const QString &, int) override { ++starts; }
        void ProgressStep(const QString &) override
        {
            if (++steps == 100)
                throw EAppError(QStringLiteral("stopped"));
        }
        void ProgressEnd() override { ++ends; }
        int starts = 0, steps = 0, ends = 0;
    } failing;
    for (int no = 100; no < 700; ++no)
        server->fake.upsert(GoodsModuleNo, {no, QStringLiteral("C%1").arg(no),
                                            QStringLiteral("商品%1").arg(no), 1, 1, 1, at(9)});
    // The cache is pointed at the throwing UI only for this test and then pointed back, because
    // the local object dies at the end of the test while the cache lives until TearDown.
    cache->SetUi(&failing);
    TfrmBaseData &f = makeList(GoodsModuleNo);
    // The error passes out of procSearch, but the progress window that was started once is still
    // ended once.
    EXPECT_THROW(f.procSearch(), EAppError);
    EXPECT_EQ(failing.starts, 1);
    EXPECT_EQ(failing.ends, 1);
    cache->SetUi(&ui);
}

TEST_F(ListSearchTest, PresetsShowReferencedNamesAndCarryKeysInTheButtonEditsTag)
{
    TfrmBaseData &f = makeList(GoodsModuleNo);
    f.procSearch();
    // Presets read "field=value". An unknown field, and an entry without "=" for a field the panel
    // does not show, change nothing that the test checks.
    f.SearchByFieldValueList = {QStringLiteral("GoodsTypeNo=2"), QStringLiteral("GoodsCode=KL"),
                                QStringLiteral("NoSuchField=5"), QStringLiteral("GoodsNo")};
    changes = 0;
    // With false, the controls get their values without raising input events, so changes stays 0.
    f.SearchControlSetDefaultValue(false);
    auto *typeEdit = qobject_cast<TButtonEdit *>(control(GoodsModuleNo, "GoodsTypeName"));
    ASSERT_NE(typeEdit, nullptr);
    // The preset key 2 is shown as the category's name from the category cache, while the key
    // itself is kept in the edit's Tag.
    EXPECT_EQ(typeEdit->text(), "碳酸");
    EXPECT_EQ(Tag(typeEdit), 2);
    EXPECT_EQ(qobject_cast<QLineEdit *>(control(GoodsModuleNo, "GoodsCode"))->text(), "KL");
    EXPECT_EQ(changes, 0) << "no change events unless asked";
    // The preset key filters as a chosen key does.
    EXPECT_EQ(f.BuildFilterCondition(), "GoodsCode like 'KL%' and GoodsTypeNo ='2'");
    f.EditControlChange(nullptr);
    EXPECT_EQ(listed(f.dtsBaseData), QStringList({"10"}));

    // A key that is not a number puts 0 in the Tag and clears the text; with true, setting the
    // value raises one input event.
    f.SearchByFieldValueList = {QStringLiteral("GoodsTypeNo=x")};
    f.SearchControlSetDefaultValue(true);
    EXPECT_EQ(Tag(typeEdit), 0) << "a key that is no number tags 0";
    EXPECT_EQ(typeEdit->text(), QString());
    EXPECT_EQ(changes, 1);
}

TEST_F(ListSearchTest, TheCustomerButtonsPickPublicCustomersOrTheEmployeesOwn)
{
    TModuleMetadata &md = ctx().Metadata;
    md.Modules.GetModuleByNo(CustomerModuleNo)->PrimaryNameField = QStringLiteral("CustomerName");
    MetadataFixture::addFields(md, CustomerModuleNo, 1, {"CustomerNo", "CustomerName", "SalesPersonNo"});
    MetadataFixture::addFields(md, CustomerModuleNo, 1, {"IsPublicCustomer"}, Searched("CheckBox", "="));
    MetadataFixture::addFields(md, CustomerModuleNo, 1, {"SalesPersonName"}, [](TModuleFieldClass &f) {
        Searched("PopUpBox", "=")(f);
        f.KeyFieldName = QStringLiteral("SalesPersonNo");
    });
    // The current employee is number 7 with this name; the private-customer button copies both
    // into the sales-person control.
    ctx().Call.CurrentEmployeeNo = 7;
    ctx().State.CurrentEmployeeName = QStringLiteral("王五");
    TfrmBaseData &f = makeList(CustomerModuleNo);
    define(*f.dtsBaseData, {{"CustomerNo", TFieldType::Integer},
                            {"CustomerName", TFieldType::WideString, 20},
                            {"SalesPersonNo", TFieldType::Integer},
                            {"IsPublicCustomer", TFieldType::Boolean},
                            {"SalesPersonName", TFieldType::WideString, 20}});
    addRow(*f.dtsBaseData, {1, "甲", 7, false, "王五"});
    addRow(*f.dtsBaseData, {2, "乙", 8, true, "赵六"});
    addRow(*f.dtsBaseData, {3, "丙", 7, true, "王五"});
    addRow(*f.dtsBaseData, {4, "丁", 8, false, "赵六"});
    // Control changes now re-filter the list through EditControlChange, which is what makes the
    // buttons' settings show in the rows.
    SetPanelInputHandler(f.pnlSearch, [&f](QObject *sender) { f.EditControlChange(sender); });
    auto *publicBox = qobject_cast<TComboBoxEh *>(control(CustomerModuleNo, "IsPublicCustomer"));
    ASSERT_NE(publicBox, nullptr);
    // The keyed items are added only when the panel's combo box has no key "1" of its own.
    if (publicBox->findKey(QStringLiteral("1")) < 0) {
        publicBox->addKeyedItem(QStringLiteral("是"), QStringLiteral("1"));
        publicBox->addKeyedItem(QStringLiteral("否"), QStringLiteral("0"));
    }

    // The public button sets the combo box to key "1", which keeps the public customers 2 and 3.
    f.FilterPublicCustomer();
    EXPECT_EQ(GetComboKeyItem(control(CustomerModuleNo, "IsPublicCustomer")), "1");
    EXPECT_EQ(listed(f.dtsBaseData, "CustomerNo"), QStringList({"2", "3"}));

    // The private button fills the sales person with key 7 and the employee's name. Since the
    // public choice is still set, only customer 3, which is both public and employee 7's, remains.
    f.FilterMyPrivateCustomer();
    auto *salesPerson = qobject_cast<TButtonEdit *>(control(CustomerModuleNo, "SalesPersonName"));
    ASSERT_NE(salesPerson, nullptr);
    EXPECT_EQ(Tag(salesPerson), 7);
    EXPECT_EQ(salesPerson->text(), "王五");
    EXPECT_EQ(listed(f.dtsBaseData, "CustomerNo"), QStringList({"3"}));
}

// The caption is the button text, a CR LF, then the seconds with no trailing zeros: 1234 ms gives
// "1.234s", 60500 ms gives "60.5s" and 0 gives "0s".
TEST(SearchTimeCaption, SecondsAreWrittenAsACurrencyAmountWithoutTrailingZeros)
{
    const struct {
        qint64 ms;
        const char *seconds;
    } cases[] = {{250, "0.25s"},   {0, "0s"},        {5, "0.005s"},     {1000, "1s"},
                 {1234, "1.234s"}, {60500, "60.5s"}, {3600000, "3600s"}};
    for (const auto &c : cases)
        EXPECT_EQ(SearchTimeCaption(QStringLiteral("搜索 (Ctrl+F)"), c.ms),
                  QStringLiteral("搜索 (Ctrl+F)\r\n") + QLatin1String(c.seconds))
            << c.ms;
}

// Each search rewrites the second line, and the first line stays the button's original text
// instead of growing with each search. The seconds must parse as a currency amount.
TEST_F(ListSearchTest, TheSearchButtonShowsItsFirstCaptionAndTheTimeTaken)
{
    TfrmBaseData &f = makeList(GoodsModuleNo);
    ASSERT_NE(f.btnSearch, nullptr);
    const QString first = f.btnSearch->text();
    for (int i = 0; i < 2; ++i) {
        f.procSearch();
        const QStringList lines = f.btnSearch->text().split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], first);
        EXPECT_TRUE(lines[1].endsWith(u's'));
        EXPECT_TRUE(TCurrency::fromString(lines[1].chopped(1)).has_value()) << lines[1].toStdString();
    }
}

// Before any search, a tick leaves the panel caption as it is.
TEST_F(ListSearchTest, ThePeriodicCaptionTellsTheTimeSinceTheLastSearch)
{
    TfrmBaseData &f = makeList(GoodsModuleNo);
    f.pnlSearch->setCaption(QStringLiteral("before"));
    f.BaseDataProcedureOnTime();
    EXPECT_EQ(f.pnlSearch->caption(), "before") << "nothing before the first search";
    const TDateTime searched = now;
    // procSearch itself writes the 0-second age, so the caption does not wait for the next tick.
    f.procSearch();
    // The age starts with the search, not with the next tick, and shows its number at once.
    EXPECT_EQ(f.pnlSearch->caption(), QStringLiteral("最后【刷新】：0 秒 以前"));
    // The age counts whole seconds, so 999 ms still shows 0. Parts that are zero are left out:
    // 3725000 ms is 1 hour, 2 minutes and 5 seconds, 86403000 ms shows the day and the 3 seconds
    // with no hours or minutes, and two whole days show days only.
    const struct {
        int64_t ms;
        const char16_t *caption;
    } cases[] = {
        {0, u"最后【刷新】：0 秒 以前"},
        {999, u"最后【刷新】：0 秒 以前"},
        {1000, u"最后【刷新】：1 秒 以前"},
        {(3600 + 2 * 60 + 5) * 1000, u"最后【刷新】：1 小时2 分钟5 秒 以前"},
        {(86400 + 3) * 1000, u"最后【刷新】：1 天3 秒 以前"},
        {2 * 86400 * 1000, u"最后【刷新】：2 天 以前"},
    };
    for (const auto &c : cases) {
        // Moves the pinned clock relative to the search time, and each tick recomputes the age
        // from that time.
        now = IncMilliseconds(searched, c.ms);
        f.BaseDataProcedureOnTime();
        EXPECT_EQ(f.pnlSearch->caption(), QString::fromUtf16(c.caption)) << c.ms;
    }
}

TEST_F(ListSearchTest, TheColourSizeButtonFollowsTheCurrentGoodsWhileVisible)
{
    TfrmBaseData &f = makeList(GoodsModuleNo);
    f.btnColorSizeGroup = new TButton(&f);
    f.btnColorSizeGroup->show();
    define(*f.dtsBaseData, {{"GoodsNo", TFieldType::Integer},
                            {"ColorNo", TFieldType::Integer},
                            {"SizeNo", TFieldType::Integer}});
    // The counts in the comments are the ColorCount and SizeCount of server rows 10 and 11; the
    // button is enabled on 10 and disabled on 11 as the cursor moves.
    addRow(*f.dtsBaseData, {10, 1, 1}); // 2 colours × 3 sizes
    addRow(*f.dtsBaseData, {11, 1, 1}); // 1 × 1
    f.dtsBaseData->First();
    EXPECT_TRUE(f.btnColorSizeGroup->isEnabled());
    f.dtsBaseData->Next();
    EXPECT_FALSE(f.btnColorSizeGroup->isEnabled());
    f.dtsBaseData->First();
    EXPECT_TRUE(f.btnColorSizeGroup->isEnabled());
    // Once hidden, the button keeps its last state while the cursor moves.
    f.btnColorSizeGroup->hide();
    f.dtsBaseData->Next();
    EXPECT_TRUE(f.btnColorSizeGroup->isEnabled()) << "a hidden button is left alone";
}

TEST_F(ListSearchTest, TheLastSelectedRowIsFoundByItsKeyText)
{
    TfrmBaseData &f = makeList(MappingModuleNo);
    define(*f.dtsBaseData, {{"CustomerNo", TFieldType::Integer}, {"GoodsNo", TFieldType::Integer}});
    for (const QVariantList &r : std::vector<QVariantList>{{1, 10}, {1, 11}, {2, 10}})
        addRow(*f.dtsBaseData, r);
    // LocateLastSelected returns false before any last-selected key is set.
    f.dtsBaseData->First();
    EXPECT_FALSE(f.LocateLastSelected());
    // The key text joins the key fields with commas, so "2,10" finds the third row and
    // CurrentKeyText gives that same text back.
    f.LastSelected_KeyFieldValue = QStringLiteral("2,10");
    EXPECT_TRUE(f.LocateLastSelected());
    EXPECT_EQ(f.dtsBaseData->RecNo(), 3);
    EXPECT_EQ(f.CurrentKeyText(), "2,10");
    // A key that is not in the list returns false; after emptying the set, CurrentKeyText is the
    // empty string.
    f.LastSelected_KeyFieldValue = QStringLiteral("3,10");
    EXPECT_FALSE(f.LocateLastSelected());
    f.dtsBaseData->EmptyDataSet();
    EXPECT_EQ(f.CurrentKeyText(), QString());
}

} // namespace

// ---- the real stand-in server with the demo account set

namespace {

using namespace DataMethodsRig;

// The cache's server calls, counted on their way to the real wrappers.
class TCountingCacheServer final : public TCacheServer {
public:
    // Records each call's kind and module number before forwarding it, so a test can check the
    // exact calls a search made; the inner server must outlive this wrapper.
    explicit TCountingCacheServer(TCacheServer &inner) : m_inner(inner) {}
    QStringList calls;

    bool GetModuleTableData(int moduleNo, const QString &where, TClientDataSet &target) override
    {
        calls << QStringLiteral("table %1").arg(moduleNo);
        return m_inner.GetModuleTableData(moduleNo, where, target);
    }
    bool GetModuleSqlFieldData(int moduleNo, int tableNo, const QString &where, const QString &groupBy,
                               const QString &fieldList, const QString &orderBy,
                               TPacketVariant &packet) override
    {
        calls << QStringLiteral("sql %1").arg(moduleNo);
        return m_inner.GetModuleSqlFieldData(moduleNo, tableNo, where, groupBy, fieldList, orderBy, packet);
    }
    void GetModuleDataAndRefData(int moduleNo, bool syncSelf, const QString &stampList, const QString &where,
                                 const QString &groupBy, const QString &fieldList, const QString &orderBy,
                                 TPacketVariant &packet) override
    {
        calls << QStringLiteral("combined %1").arg(moduleNo);
        m_inner.GetModuleDataAndRefData(moduleNo, syncSelf, stampList, where, groupBy, fieldList, orderBy,
                                        packet);
    }
    void GetOrderModuleDataAndRefData(int moduleNo, bool syncSelf, qint64 orderNo, const QString &stampList,
                                      const QString &where, const QString &groupBy, const QString &fieldList,
                                      const QString &orderBy, TPacketVariant &packet) override
    {
        calls << QStringLiteral("order %1").arg(moduleNo);
        m_inner.GetOrderModuleDataAndRefData(moduleNo, syncSelf, orderNo, stampList, where, groupBy,
                                             fieldList, orderBy, packet);
    }
    bool SyncModuleTable(int moduleNo, const QString &stamp, qint32 &index, TPacketVariant &packet) override
    {
        calls << QStringLiteral("sync %1").arg(moduleNo);
        return m_inner.SyncModuleTable(moduleNo, stamp, index, packet);
    }
    bool SyncModuleRefTableList(int moduleNo, int tableNo, const QString &stampList, qint32 &index,
                                TPacketVariant &packet) override
    {
        calls << QStringLiteral("reflist %1").arg(moduleNo);
        return m_inner.SyncModuleRefTableList(moduleNo, tableNo, stampList, index, packet);
    }
    TPacketVariant GetSystemData(const QString &moduleCode) override
    {
        calls << QStringLiteral("system ") + moduleCode;
        return m_inner.GetSystemData(moduleCode);
    }

private:
    TCacheServer &m_inner;
};

// Runs the list's search against the demo account's server, through the same cache and service
// routing as the first fixture but with metadata built from the server's system data.
class ListSearchStandInTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        client.Open();
        // Open reports its failures through assertions, and this check stops SetUp before any
        // later step uses a client that failed to open.
        ASSERT_FALSE(HasFatalFailure());
        context = std::make_unique<TAppContext>(client.context);
        context->Metadata.Languages = client.md.Languages;
        // The module metadata is built from the client's system data; more than 100 modules shows
        // that the demo account's set loaded.
        BuildModuleMetadata(context->Metadata, *client.systemData);
        ASSERT_GT(context->Metadata.Modules.Count(), 100);
        // Cache requests pass through the counting wrapper to the wrappers over the real server
        // calls, so every request is recorded.
        wrappers = std::make_unique<TServerCacheServer>(client.context, client.systemData.get());
        counting = std::make_unique<TCountingCacheServer>(*wrappers);
        cache = std::make_unique<TBaseDataCache>(context->Metadata, *counting, &ui);
        cache->InitBaseDataCache();
        savedServices = BaseFormServices();
        BaseFormServices().CacheOf = [this](TAppContext &) { return cache.get(); };
    }
    // Teardown order follows ownership: the form reads the cache, the cache holds counting,
    // counting holds wrappers, and wrappers use the client's context.
    void TearDown() override
    {
        form.reset();
        BaseFormServices() = savedServices;
        cache.reset();
        counting.reset();
        wrappers.reset();
        context.reset();
    }

    // Resolves the code to a module number, then to the module.
    const TModuleClass &module(const char *code)
    {
        const TModuleClass *m = context->Metadata.Modules.GetModuleByNo(
            context->Metadata.Modules.GetModuleNoByCode(QString::fromLatin1(code)));
        EXPECT_NE(m, nullptr) << code;
        return *m;
    }

    TfrmBaseData &makeList(const char *code) { return MakeListForSearch(*context, module(code), form); }

    TDemoClient client;
    std::unique_ptr<TAppContext> context;
    std::unique_ptr<TServerCacheServer> wrappers;
    std::unique_ptr<TCountingCacheServer> counting;
    TRecordingCacheUi ui;
    std::unique_ptr<TBaseDataCache> cache;
    TBaseFormServices savedServices;
    std::unique_ptr<TfrmBaseData> form;
};

// Returns the seed rows' values for one column, in seed order; the tests compare list order with
// this order.
QStringList seedColumn(const char *table, const char *column)
{
    QStringList values;
    for (const auto &row : SeedRows(QString::fromLatin1(table)))
        values << row.value(QString::fromLatin1(column));
    return values;
}

TEST_F(ListSearchStandInTest, AServerChangeShowsOnTheNextSearch)
{
    // The first search lists exactly the seeded customers in seed order, through one combined
    // call.
    TfrmBaseData &f = makeList("frmCustomer");
    f.procSearch();
    QStringList seeded = seedColumn("Customer", "CustomerNo");
    EXPECT_EQ(listed(f.dtsBaseData, "CustomerNo"), seeded);
    EXPECT_EQ(counting->calls.filter(QStringLiteral("combined")).size(), 1);

    const int customers = f.MP->ModuleNo;
    // The server clock is moved forward so the edits below carry stamps later than the first load.
    client.ClockAt(QStringLiteral("2030-03-01 08:00:00"));
    TClientDataSet added;
    // The where "0=1" returns no rows but does return the table's columns, giving an empty set to
    // append the new customer to.
    CallInterfaceGetModuleTableData(client.context, added, customers, QStringLiteral("0=1"));
    added.Append();
    added.FieldByName(QStringLiteral("CustomerCode")).SetAsString(QStringLiteral("LIST-1"));
    added.FieldByName(QStringLiteral("CustomerName")).SetAsString(QStringLiteral("列表新客户"));
    added.Post();
    QString addedKey, other;
    // Saving returns 0 on success and reports the new customer's key text in addedKey.
    ASSERT_EQ(CallSaveBaseData(client.context, customers, TPacketVariant(), added, addedKey, other), 0);
    TClientDataSet changed;
    // Loads the first seeded customer and renames it, so the next search must show both an added
    // row and a changed row.
    const TPacketVariant loaded =
        client.Record(QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo=") + seeded.first(), changed);
    changed.Edit();
    changed.FieldByName(QStringLiteral("CustomerName")).SetAsString(QStringLiteral("改名的客户"));
    QString keyText = seeded.first();
    ASSERT_EQ(CallSaveBaseData(client.context, customers, loaded, changed, keyText, other), 0);

    counting->calls.clear();
    // The second search makes only the one combined call and lists the new customer after the
    // seeded ones, with both names current. No message box was shown.
    f.procSearch();
    EXPECT_EQ(counting->calls, QStringList({QStringLiteral("combined %1").arg(customers)}))
        << "one call brings the changes";
    EXPECT_EQ(listed(f.dtsBaseData, "CustomerNo"), seeded << addedKey);
    ASSERT_TRUE(f.dtsBaseData->Locate(QStringLiteral("CustomerNo"), addedKey.toInt()));
    EXPECT_EQ(f.dtsBaseData->FieldValue(QStringLiteral("CustomerName")).toString(), "列表新客户");
    ASSERT_TRUE(f.dtsBaseData->Locate(QStringLiteral("CustomerNo"), seeded.first().toInt()));
    EXPECT_EQ(f.dtsBaseData->FieldValue(QStringLiteral("CustomerName")).toString(), "改名的客户");
    EXPECT_TRUE(client.ui.boxes.empty());
}

TEST_F(ListSearchStandInTest, ASystemModulesSecondSearchCallsNothing)
{
    // The first search loads every seeded code through the system path.
    TfrmBaseData &f = makeList("frmFieldUseType");
    f.procSearch();
    const QStringList codes = seedColumn("FieldUseType", "FieldUseTypeCode");
    ASSERT_FALSE(codes.isEmpty());
    EXPECT_EQ(listed(f.dtsBaseData, "FieldUseTypeCode").size(), codes.size());
    counting->calls.clear();
    // A fixed condition set after loading is applied in memory: the second search makes no server
    // call and lists only the matching code.
    f.strPrivateFixedSQLCondition = QStringLiteral("FieldUseTypeCode='PrimaryName'");
    f.procSearch();
    EXPECT_TRUE(counting->calls.isEmpty()) << counting->calls.join(u' ').toStdString();
    EXPECT_EQ(listed(f.dtsBaseData, "FieldUseTypeCode"), QStringList({"PrimaryName"}));
}

TEST_F(ListSearchStandInTest, TheDemoGoodsFilterByNameAndCategoryOverTheirReferenceColumns)
{
    TfrmBaseData &f = makeList("frmGoods");
    f.TypeMP = const_cast<TModuleClass *>(&module("frmGoodsType"));
    f.TreeViewType = new QTreeWidget(&f);
    // The search rebuilds the category tree from the category cache; exactly one item must start
    // with "01 | ".
    f.procSearch();
    // The search rebuilt the tree from the category cache.
    const QList<QTreeWidgetItem *> found =
        f.TreeViewType->findItems(QStringLiteral("01 | "), Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    QTreeWidgetItem *tops = found.first();
    EXPECT_EQ(listed(f.dtsBaseData, "GoodsNo"), seedColumn("Goods", "GoodsNo"));

    // Expected rows by the rules: the name contains the text, the category code starts with "01".
    QHash<QString, QString> typeCode;
    for (const auto &row : SeedRows(QStringLiteral("GoodsType")))
        typeCode.insert(row.value(QStringLiteral("GoodsTypeNo")), row.value(QStringLiteral("GoodsTypeCode")));
    QStringList named, inTops, both;
    for (const auto &row : SeedRows(QStringLiteral("Goods"))) {
        const bool name =
            row.value(QStringLiteral("GoodsName")).contains(QStringLiteral("T恤"), Qt::CaseInsensitive);
        const bool top =
            typeCode.value(row.value(QStringLiteral("GoodsTypeNo"))).startsWith(QStringLiteral("01"));
        if (name)
            named << row.value(QStringLiteral("GoodsNo"));
        if (top)
            inTops << row.value(QStringLiteral("GoodsNo"));
        if (name && top)
            both << row.value(QStringLiteral("GoodsNo"));
    }
    ASSERT_FALSE(named.isEmpty());
    // There must be goods outside the "01" categories, otherwise the category step would narrow
    // nothing and prove nothing.
    ASSERT_NE(inTops.size(), seedColumn("Goods", "GoodsNo").size());

    TModuleFieldClass *nameField =
        context->Metadata.Fields.GetModuleField(f.MP->ModuleNo, 1, QStringLiteral("GoodsName"));
    ASSERT_NE(nameField, nullptr);
    QWidget *nameControl = FindModuleFieldControl(&f, *nameField);
    ASSERT_NE(nameControl, nullptr) << "the demo goods are searched by name";
    // The lowercase text checks that matching ignores letter case against the seeded names.
    SetControlValue(nameControl, QStringLiteral("t恤"), false);
    f.EditControlChange(nullptr);
    EXPECT_EQ(listed(f.dtsBaseData, "GoodsNo"), named);

    // Selecting the category then adds its term to the name filter, and clearing the name leaves
    // the category term alone.
    f.TreeViewType->setCurrentItem(tops);
    tops->setSelected(true);
    f.EditControlChange(nullptr);
    EXPECT_EQ(listed(f.dtsBaseData, "GoodsNo"), both);
    SetControlValue(nameControl, QString(), false);
    f.EditControlChange(nullptr);
    EXPECT_EQ(listed(f.dtsBaseData, "GoodsNo"), inTops);
    EXPECT_TRUE(client.ui.boxes.empty());
}

} // namespace
