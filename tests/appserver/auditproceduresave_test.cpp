// The stand-in's saving of an order's approval procedure, over the demo account set: the
// client sends the steps as the order load gave them and the edited list; the stored list
// becomes the edited one in its row order, numbered from 1, in one transaction. Every
// refusal leaves the stored steps as they were, and the pending list of each employee
// follows what was stored.
#include "appserver/appservermethods.h"
#include "appserver/sql/sqlitedatabase.h"
#include "appserver/net/writefault.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/rpcerrors.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cctype>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// An unaudited purchase order of the demo (module frmPurchasePlanOrder); the tests give it
// their own steps.
constexpr qint64 PurchaseOrder = 2406190001;
// A second demo order, used only as the foreign order number written into a step in the refusal
// case for a step of another order.
constexpr qint64 AuditedPurchaseOrder = 2406030001;
// Employee numbers that serve as AuditorNo values in the seeded and edited steps and as the
// employee asked about in Pending.
constexpr int Admin = 1, Wang = 2, LiMei = 3, ZhangWei = 4;
// Values of AuditProcedureTypeNo, which Stored shows as the third field of each step line.
constexpr int DepartmentApproval = 1, FinanceApproval = 2, ManagerApproval = 3;

// Each test gets a new server on a new temporary data folder, so the demo account set is built
// fresh and no test sees another's writes.
class AuditProcedureSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Releases any earlier server before its data folder is replaced below.
        methods.reset();
        dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir->isValid());
        TAppServerConfig config;
        config.dataFolder = dir->path();
        methods = std::make_unique<TAppServerMethods>(config);
        // The demo account set's code keys every interface call and the database handle returned
        // by db().
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        ASSERT_TRUE(demo.has_value());
        code = demo->code;
        // The number of the purchase plan order module; every seeded, read and saved step is
        // filtered by it, so a missing module stops the test here.
        module = methods->Model().Metadata().Modules.GetModuleNoByCode(QStringLiteral("frmPurchasePlanOrder"));
        ASSERT_GT(module, 0);
        // Steps 1 and 2 approved, 3 and 4 waiting (Li Mei's then the administrator's).
        SetSteps(PurchaseOrder, {{ZhangWei, DepartmentApproval, true, "2024-06-19 10:00:00", "请核对"},
                                 {Wang, ManagerApproval, true, "2024-06-19 11:30:00", nullptr},
                                 {LiMei, FinanceApproval, false, nullptr, "付款前确认"},
                                 {Admin, ManagerApproval, false, nullptr, nullptr}});
    }

    struct TStepRow {
        int auditor;
        int type;
        bool done;
        const char *date;
        const char *remark;
    };
    // Replaces the order's steps under this fixture's module with the given rows, numbered from 1
    // in list order. A done row also gets a fixed AuditRemark, and null pointers become SQL nulls.
    // For example, the fixture's third row is stored with SerialNo 3, AuditFlag 0, a null
    // AuditDate and its Remark.
    void SetSteps(qint64 orderNo, std::initializer_list<TStepRow> rows)
    {
        // Only rows of this module are deleted, so a step of another module under the same order
        // number survives, as the empty-order test relies on.
        db().Run(QStringLiteral("delete from OrderAuditProcedure where OrderNo = ? and ModuleNo = ?"),
                 {orderNo, module});
        // Pre-incremented below, so the first row is stored with 1.
        int serial = 0;
        for (const TStepRow &r : rows)
            db().Run(QStringLiteral("insert into OrderAuditProcedure (ModuleNo, OrderNo, SerialNo, AuditorNo, "
                                    "AuditProcedureTypeNo, Remark, AuditFlag, AuditDate, AuditRemark) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {module, orderNo, ++serial, r.auditor, r.type,
                      r.remark ? QVariant(QString::fromUtf8(r.remark)) : QVariant(), r.done ? 1 : 0,
                      r.date ? QVariant(QString::fromLatin1(r.date)) : QVariant(),
                      r.done ? QVariant(QStringLiteral("同意")) : QVariant()});
    }

    // Direct access to the account set's database, used to seed and inspect steps without going
    // through the interface.
    TSqliteDatabase &db() { return methods->Store().Database(code); }
    // The number that a refused save returns for the given hint code; the refusal cases compare
    // Save's result with it.
    qint32 hint(const char *hintCode) const { return methods->Model().HintNo(QLatin1StringView(hintCode)); }

    // The steps as the order load hands them to the client (its third packet).
    QByteArray Loaded(qint64 orderNo)
    {
        qint32 version = 653;
        QStringList stamps;
        // One stamp per entry of the module's SyncRefModuleNoList, all the same early moment,
        // joined with commas for the load call.
        for (int i = 0; i < methods->Model().Module(module).SyncRefModuleNoList.size(); ++i)
            stamps << QStringLiteral("19700101 00:00:00");
        const TPacketVariant reply = DecompressVariantData(methods->InterfaceGetOrderModuleDataAndRefData(
            version, code, module, false, orderNo, stamps.join(u','), QString(), QString(), QString(), QString()));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void; the early return below hands back an empty packet instead.
        EXPECT_TRUE(reply.has_value());
        if (!reply)
            return {};
        TClientDataSet packets;
        packets.SetData(*reply);
        // The first record plus two Next calls reach the third record of the reply, whose first
        // field holds the steps packet.
        packets.First();
        packets.Next();
        packets.Next();
        return packets.Fields(0).AsBytes();
    }

    // The loaded steps as the editor holds them: with the display and control columns the
    // server is to ignore, changed by `edit`.
    QByteArray Edited(const QByteArray &loaded, const std::function<void(TClientDataSet &)> &edit)
    {
        // The copy keeps the loaded columns in their order and adds the two editor columns after
        // them, so field i of shown and ds name the same column in the copy loop.
        TClientDataSet shown;
        shown.SetData(loaded);
        TClientDataSet ds;
        ds.CopyStructure(shown);
        ds.Close();
        ds.FieldDefs().Add(QStringLiteral("AuditorName"), TFieldType::WideString, 40);
        ds.FieldDefs().Add(QStringLiteral("OkControlColumn"), TFieldType::Integer);
        ds.CreateDataSet();
        for (shown.First(); !shown.Eof(); shown.Next()) {
            ds.Append();
            for (int i = 0; i < shown.FieldCount(); ++i)
                ds.Fields(i).SetAsVariant(shown.Fields(i).AsVariant());
            ds.FieldByName(QStringLiteral("AuditorName")).SetAsString(QStringLiteral("某人"));
            // Every row carries the same filler values; the save result is compared as if these
            // columns were absent.
            ds.FieldByName(QStringLiteral("OkControlColumn")).SetAsInteger(16);
            ds.Post();
        }
        // Edit lambdas start on record 1, which is why the record numbers in Swap and SetRecNo
        // count from the first loaded step.
        ds.First();
        edit(ds);
        // Posts any row a lambda left in append or edit mode; newStep and several test lambdas set
        // fields after Append without calling Post.
        ds.CheckBrowseMode();
        return ds.Data();
    }

    // Returns 0 when the save succeeds, otherwise the hint number of the refusal; a nullopt
    // original is sent as an absent packet.
    qint32 Save(const std::optional<QByteArray> &original, const QByteArray &edited)
    {
        qint32 version = 653;
        return methods->InterfaceSaveOrderAuditProcedure(version, code, module, CompressVariantData(original),
                                                         CompressVariantData(TPacketVariant(edited)));
    }

    // The stored steps of the order, one "serial:auditor:type:flag:date:remark" a step.
    QStringList Stored(qint64 orderNo)
    {
        // ifnull turns a null type, date or remark into empty text. The fixture's third step
        // therefore reads "3:3:2:0::付款前确认". Dates contain colons themselves, so lines are compared
        // whole and never split.
        TSqliteStatement st = db().Prepare(QStringLiteral(
            "select SerialNo, AuditorNo, ifnull(AuditProcedureTypeNo, ''), AuditFlag, ifnull(AuditDate, ''), "
            "ifnull(Remark, '') from OrderAuditProcedure where OrderNo = ? and ModuleNo = ? order by SerialNo"));
        st.Bind(1, orderNo);
        st.Bind(2, module);
        QStringList out;
        while (st.Step())
            out << QStringLiteral("%1:%2:%3:%4:%5:%6")
                       .arg(st.Text(0), st.Text(1), st.Text(2), st.Text(3), st.Text(4), st.Text(5));
        return out;
    }

    // The orders waiting for the employee (method 12).
    QList<qint64> Pending(int employee)
    {
        // A missing reply gives an empty list. Rows of other modules are skipped, so only orders
        // of this module count.
        qint32 version = 653;
        const TPacketVariant reply =
            DecompressVariantData(methods->InterfaceGetPendingOrderAuditProcedureData(version, code, employee));
        QList<qint64> orders;
        if (!reply)
            return orders;
        TClientDataSet rows;
        rows.SetData(*reply);
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName(QStringLiteral("ModuleNo")).AsInteger() == module)
                orders << rows.FieldByName(QStringLiteral("OrderNo")).AsLargeInt();
        return orders;
    }

    // Exchanges every field value of the row at recNo with its neighbour below (down) or above;
    // the neighbour must exist. Swap(ds, 4, false) puts the administrator's step at place 3 with
    // its SerialNo 4 still set, which the server has to renumber.
    static void Swap(TClientDataSet &ds, int recNo, bool down)
    {
        ds.SetRecNo(recNo);
        std::vector<QVariant> mine;
        for (int i = 0; i < ds.FieldCount(); ++i)
            mine.push_back(ds.Fields(i).AsVariant());
        ds.SetRecNo(down ? recNo + 1 : recNo - 1);
        std::vector<QVariant> theirs;
        // Writes the row's values into the neighbour while reading the neighbour's old values,
        // then writes those back at recNo.
        ds.Edit();
        for (int i = 0; i < ds.FieldCount(); ++i) {
            theirs.push_back(ds.Fields(i).AsVariant());
            ds.Fields(i).SetAsVariant(mine[size_t(i)]);
        }
        ds.Post();
        ds.SetRecNo(recNo);
        ds.Edit();
        for (int i = 0; i < ds.FieldCount(); ++i)
            ds.Fields(i).SetAsVariant(theirs[size_t(i)]);
        ds.Post();
    }

    // Members are destroyed in reverse order, so the server goes before the temporary folder it
    // stores its data in.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TAppServerMethods> methods;
    qint64 code = 0;
    int module = 0;
};

// The Stored form of the fixture's four steps: auditors 4, 2, 3, 1 with types 1, 3, 2, 3, the
// first two approved.
const QStringList FourSteps{
    QStringLiteral("1:4:1:1:2024-06-19 10:00:00:请核对"),
    QStringLiteral("2:2:3:1:2024-06-19 11:30:00:"),
    QStringLiteral("3:3:2:0::付款前确认"),
    QStringLiteral("4:1:3:0::"),
};

TEST_F(AuditProcedureSave, TheEditedStepsAreStoredInRowOrderNumberedFromOneAndThePendingListFollows)
{
    ASSERT_EQ(Stored(PurchaseOrder), FourSteps);
    // Li Mei's step 3 is the first one waiting, so the order is pending for her and not yet for
    // the administrator.
    EXPECT_TRUE(Pending(LiMei).contains(PurchaseOrder));
    EXPECT_FALSE(Pending(Admin).contains(PurchaseOrder));

    // Step 4 moves above step 3; the rows keep their old serial numbers (4, 3), the server
    // numbers them by their place.
    const QByteArray loaded = Loaded(PurchaseOrder);
    // A fixed clock makes the server's EditDate stamp known: '2024-06-20 09:15:00.000' in the
    // query below.
    methods->Clock().Stop(QDateTime(QDate(2024, 6, 20), QTime(9, 15, 0)));
    ASSERT_EQ(Save(loaded, Edited(loaded, [](TClientDataSet &ds) { Swap(ds, 4, false); })), 0);
    EXPECT_EQ(Stored(PurchaseOrder), (QStringList{FourSteps[0], FourSteps[1], QStringLiteral("3:1:3:0::"),
                                                  QStringLiteral("4:3:2:0::付款前确认")}));
    // Every stored row stamped by the server's clock; the approvals kept as they were.
    TSqliteStatement stamps = db().Prepare(QStringLiteral(
        "select count(*) from OrderAuditProcedure where OrderNo = ? and ModuleNo = ? and EditDate = "
        "'2024-06-20 09:15:00.000' and (SerialNo > 2 or AuditRemark = '同意')"));
    // All four rows must carry the stamp, and the two approved rows (serials 1 and 2) must still
    // hold their fixed AuditRemark; a count of 4 proves both.
    stamps.Bind(1, PurchaseOrder);
    stamps.Bind(2, module);
    ASSERT_TRUE(stamps.Step());
    EXPECT_EQ(stamps.Int64(0), 4);
    // The administrator's step now waits first.
    EXPECT_TRUE(Pending(Admin).contains(PurchaseOrder));
    EXPECT_FALSE(Pending(LiMei).contains(PurchaseOrder));

    // A step added at the end and the administrator's removed; the steps as shown are the
    // ones just stored.
    const QByteArray second = Loaded(PurchaseOrder);
    // Place 3 now holds the administrator's step from the first save; deleting it and appending
    // Wang's step leaves Li Mei's at place 3 and the new one at 4.
    ASSERT_EQ(Save(second, Edited(second,
                                  [](TClientDataSet &ds) {
                                      ds.SetRecNo(3);
                                      ds.Delete();
                                      ds.Append();
                                      ds.FieldByName(QStringLiteral("OrderNo")).SetAsLargeInt(PurchaseOrder);
                                      ds.FieldByName(QStringLiteral("AuditorNo")).SetAsInteger(Wang);
                                      ds.FieldByName(QStringLiteral("AuditProcedureTypeNo")).SetAsInteger(1);
                                      ds.FieldByName(QStringLiteral("Remark")).SetAsString(QStringLiteral("复核"));
                                  })),
              0);
    EXPECT_EQ(Stored(PurchaseOrder), (QStringList{FourSteps[0], FourSteps[1], QStringLiteral("3:3:2:0::付款前确认"),
                                                  QStringLiteral("4:2:1:0::复核")}));
    EXPECT_FALSE(Pending(Admin).contains(PurchaseOrder));
    EXPECT_TRUE(Pending(LiMei).contains(PurchaseOrder));
}

TEST_F(AuditProcedureSave, AnOrderWithoutStepsGetsItsFirstStepsAndStepsOfOtherModulesStayApart)
{
    // A second module, used to show that steps are kept apart by ModuleNo as well as OrderNo.
    const int salesModule = methods->Model().Metadata().Modules.GetModuleNoByCode(QStringLiteral("frmSalePlanOrder"));
    // A step of another module under the same number is not this order's.
    db().Run(QStringLiteral("insert into OrderAuditProcedure (ModuleNo, OrderNo, SerialNo, AuditorNo, "
                            "AuditProcedureTypeNo, AuditFlag) values (?, ?, 1, 5, 1, 0)"),
             {salesModule, PurchaseOrder});
    // Clears only the purchase module's steps; the sales row inserted above stays.
    SetSteps(PurchaseOrder, {});
    const QByteArray loaded = Loaded(PurchaseOrder);
    {
        TClientDataSet shown;
        shown.SetData(loaded);
        // The load of an order with no steps still yields an active, empty dataset, so Edited can
        // copy its structure.
        ASSERT_TRUE(shown.Active());
        ASSERT_EQ(shown.RecordCount(), 0);
    }
    ASSERT_EQ(Save(loaded, Edited(loaded,
                                  [](TClientDataSet &ds) {
                                      // Each Append posts the row before it; the last one is
                                      // posted by Edited's CheckBrowseMode.
                                      for (const int auditor : {Wang, Admin}) {
                                          ds.Append();
                                          ds.FieldByName(QStringLiteral("OrderNo")).SetAsLargeInt(PurchaseOrder);
                                          ds.FieldByName(QStringLiteral("AuditorNo")).SetAsInteger(auditor);
                                          ds.FieldByName(QStringLiteral("AuditProcedureTypeNo")).SetAsInteger(2);
                                      }
                                  })),
              0);
    // Numbered 1 and 2 in the order of appending: Wang first, then the administrator.
    EXPECT_EQ(Stored(PurchaseOrder), (QStringList{QStringLiteral("1:2:2:0::"), QStringLiteral("2:1:2:0::")}));
    TSqliteStatement other = db().Prepare(
        QStringLiteral("select count(*) from OrderAuditProcedure where OrderNo = ? and ModuleNo = ?"));
    other.Bind(1, PurchaseOrder);
    other.Bind(2, salesModule);
    ASSERT_TRUE(other.Step());
    // The sales module's step under the same order number is still there after the save.
    EXPECT_EQ(other.Int64(0), 1);

    // Every step waiting removed: the order has none left.
    const QByteArray two = Loaded(PurchaseOrder);
    // Deleting every row sends an empty list, which the save stores as no steps at all.
    ASSERT_EQ(Save(two, Edited(two, [](TClientDataSet &ds) {
                  while (!ds.IsEmpty())
                      ds.Delete();
              })),
              0);
    EXPECT_TRUE(Stored(PurchaseOrder).isEmpty());
}

// Each refusal answers its hint and changes nothing. Each starts from a fresh account set, so each
// is a test of its own and they run side by side.
struct TRefusal {
    const char *name;
    const char *hint;
    std::function<void(TClientDataSet &)> edit;
    QString meanwhile; // run on the database after the client loaded
};

// gtest prints a parameter through this overload, so a failing case is shown by its name.
void PrintTo(const TRefusal &c, std::ostream *os)
{
    *os << c.name;
}

class AuditProcedureRefusal : public AuditProcedureSave, public ::testing::WithParamInterface<TRefusal> {
public:
    static std::vector<TRefusal> Cases()
    {
        // Builds an edit that appends a step to the order. Auditor 0 leaves AuditorNo unset, and a
        // null QVariant leaves the type empty. The row is posted later by Edited.
        const auto newStep = [](int auditor, QVariant type) {
            return [auditor, type](TClientDataSet &ds) {
                ds.Append();
                ds.FieldByName(QStringLiteral("OrderNo")).SetAsLargeInt(PurchaseOrder);
                if (auditor != 0)
                    ds.FieldByName(QStringLiteral("AuditorNo")).SetAsInteger(auditor);
                ds.FieldByName(QStringLiteral("AuditProcedureTypeNo")).SetAsVariant(type);
            };
        };
        // The first two cases both exchange rows 2 and 3 (approved step 2 and waiting step 3),
        // reached from each side of the pair.
        return {
            {"an approved step moved down", "AuditProcedureHint_ApprovedStepChanged",
             [](TClientDataSet &ds) { Swap(ds, 2, true); }, {}},
            {"a waiting step moved above an approved one", "AuditProcedureHint_ApprovedStepChanged",
             [](TClientDataSet &ds) { Swap(ds, 3, false); }, {}},
            {"an approved step's notes changed", "AuditProcedureHint_ApprovedStepChanged",
             [](TClientDataSet &ds) {
                 ds.SetRecNo(1);
                 ds.Edit();
                 ds.FieldByName(QStringLiteral("Remark")).SetAsString(QStringLiteral("改了"));
                 ds.Post();
             },
             {}},
            {"an approved step removed", "AuditProcedureHint_ApprovedStepChanged",
             [](TClientDataSet &ds) {
                 ds.SetRecNo(2);
                 ds.Delete();
             },
             {}},
            {"an approval the client made up", "AuditProcedureHint_ApprovedStepChanged",
             [](TClientDataSet &ds) {
                 // Row 3 is Li Mei's waiting step; only the client marks it approved.
                 ds.SetRecNo(3);
                 ds.Edit();
                 ds.FieldByName(QStringLiteral("AuditFlag")).SetAsBoolean(true);
                 ds.Post();
             },
             {}},
            {"a step without an auditor", "AuditProcedureHint_StepIncomplete", newStep(0, 1), {}},
            {"a step without a type", "AuditProcedureHint_StepIncomplete", newStep(Wang, QVariant()), {}},
            {"an auditor who does not exist", "AuditProcedureHint_StepIncomplete", newStep(999, 1), {}},
            {"a type that does not exist", "AuditProcedureHint_StepIncomplete", newStep(Wang, 99), {}},
            {"a step of another order", "SaveHint_InvalidValue",
             [](TClientDataSet &ds) {
                 // Row 4, the administrator's waiting step, is pointed at another order.
                 ds.SetRecNo(4);
                 ds.Edit();
                 ds.FieldByName(QStringLiteral("OrderNo")).SetAsLargeInt(AuditedPurchaseOrder);
                 ds.Post();
             },
             {}},
            {"a step approved meanwhile", "SaveHint_EditByOthers", [](TClientDataSet &) {},
             QStringLiteral("update OrderAuditProcedure set AuditFlag = 1, AuditDate = '2024-06-20 08:00:00' "
                            "where OrderNo = 2406190001 and SerialNo = 3")},
            {"a step saved meanwhile", "SaveHint_EditByOthers", [](TClientDataSet &) {},
             QStringLiteral("insert into OrderAuditProcedure (ModuleNo, OrderNo, SerialNo, AuditorNo, "
                            "AuditProcedureTypeNo, AuditFlag) values (13001, 2406190001, 5, 6, 1, 0)")},
            {"the order audited meanwhile", "SaveHint_OrderIsAudited", [](TClientDataSet &) {},
             QStringLiteral("update PurchasePlanOrder set AuditFlag = 1 where OrderNo = 2406190001")},
            {"the order deleted meanwhile", "SaveHint_DataNotFound", [](TClientDataSet &) {},
             QStringLiteral("delete from PurchasePlanOrder where OrderNo = 2406190001")},
        };
    }
};

// The packets are built before the concurrent change, so the save sends a stale original. The
// snapshot is retaken after the change, so only changes by the save itself would fail the
// comparison.
TEST_P(AuditProcedureRefusal, LeavesTheStoredStepsAsTheyWere)
{
    const TRefusal &c = GetParam();
    const QByteArray loaded = Loaded(PurchaseOrder);
    const QByteArray edited = Edited(loaded, c.edit);
    QStringList before = Stored(PurchaseOrder);
    if (!c.meanwhile.isEmpty()) {
        db().Run(c.meanwhile);
        before = Stored(PurchaseOrder);
    }
    EXPECT_EQ(Save(loaded, edited), hint(c.hint));
    EXPECT_EQ(Stored(PurchaseOrder), before);
}

// Builds gtest names from the case names: each run of letters and digits starts upper case and
// everything else is dropped. "an approved step's notes changed" gives
// "AnApprovedStepSNotesChanged", since the apostrophe capitalises the s after it.
INSTANTIATE_TEST_SUITE_P(Refusals, AuditProcedureRefusal, ::testing::ValuesIn(AuditProcedureRefusal::Cases()),
                         [](const ::testing::TestParamInfo<TRefusal> &info) {
                             std::string name;
                             bool upper = true;
                             for (const char ch : std::string_view(info.param.name)) {
                                 if (std::isalnum(static_cast<unsigned char>(ch))) {
                                     name += upper ? char(std::toupper(static_cast<unsigned char>(ch))) : ch;
                                     upper = false;
                                 } else {
                                     upper = true;
                                 }
                             }
                             return name;
                         });

// Li Mei's step gets an approval date and remark plus a rejection while AuditFlag stays 0, so it
// is still a waiting step that may be moved.
TEST_F(AuditProcedureSave, AHistoryTravelsOnlyWithTheStoredStepItBelongsTo)
{
    // Li Mei's step was approved, then rejected back by the administrator.
    db().Run(QStringLiteral("update OrderAuditProcedure set AuditDate = '2024-06-19 15:00:00', AuditRemark = '同意', "
                            "RejectEmployeeNo = 1, RejectDate = '2024-06-19 16:00:00', RejectRemark = '数量不对' "
                            "where OrderNo = ? and SerialNo = 3"),
             {PurchaseOrder});
    // Moving her step below the administrator's and adding Wang's step gives serials 3, 4 and 5
    // for auditors 1, 3 and 2.
    const QByteArray loaded = Loaded(PurchaseOrder);
    ASSERT_EQ(Save(loaded, Edited(loaded,
                                  [](TClientDataSet &ds) {
                                      Swap(ds, 3, true);
                                      // A new step that claims a rejection of its own.
                                      ds.Append();
                                      ds.FieldByName(QStringLiteral("OrderNo")).SetAsLargeInt(PurchaseOrder);
                                      ds.FieldByName(QStringLiteral("AuditorNo")).SetAsInteger(Wang);
                                      ds.FieldByName(QStringLiteral("AuditProcedureTypeNo")).SetAsInteger(1);
                                      ds.FieldByName(QStringLiteral("RejectEmployeeNo")).SetAsInteger(Admin);
                                      ds.FieldByName(QStringLiteral("RejectRemark")).SetAsString(QStringLiteral("假的"));
                                  })),
              0);
    // Only the rows after the two approved steps are read, so three rows come back in serial
    // order.
    TSqliteStatement st = db().Prepare(QStringLiteral(
        "select AuditorNo, ifnull(AuditDate, ''), ifnull(RejectEmployeeNo, ''), ifnull(RejectDate, ''), "
        "ifnull(RejectRemark, '') from OrderAuditProcedure where OrderNo = ? and ModuleNo = ? and SerialNo > 2 "
        "order by SerialNo"));
    st.Bind(1, PurchaseOrder);
    st.Bind(2, module);
    QStringList rows;
    while (st.Step())
        rows << QStringList{st.Text(0), st.Text(1), st.Text(2), st.Text(3), st.Text(4)}.join(u'|');
    // The history stays with Li Mei's step at serial 4; the administrator's step gets none; the
    // rejection the client claimed for Wang's new step is not stored.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1||||"),
                                 QStringLiteral("3|2024-06-19 15:00:00|1|2024-06-19 16:00:00|数量不对"),
                                 QStringLiteral("2||||")}));
}

TEST_F(AuditProcedureSave, AFailureAfterTheFirstWriteLeavesTheStepsAsTheyWere)
{
    const QByteArray loaded = Loaded(PurchaseOrder);
    // With the fault armed, the save throws EServerError and the stored steps are still FourSteps,
    // so the writes already made by the save are not kept.
    methods->WriteFault().Arm(TWriteFault::TKind::Fail);
    EXPECT_THROW(Save(loaded, Edited(loaded, [](TClientDataSet &ds) { Swap(ds, 4, false); })), EServerError);
    EXPECT_EQ(Stored(PurchaseOrder), FourSteps);
    // Nothing shown and nothing sent: nothing to store.
    EXPECT_EQ(Save(std::nullopt, QByteArray()), 0);
    EXPECT_EQ(Stored(PurchaseOrder), FourSteps);
}

} // namespace
