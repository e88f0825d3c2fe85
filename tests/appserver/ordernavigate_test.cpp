// The order the navigation buttons move to: the first, previous, next and last order number
// of a module's main table under the three audit filters, one creator's orders only, a
// further condition the client gives (one read-only condition, or refused), flags out of
// range refused, and 0 when no order fits.
#include "appserver/appservermethods.h"
#include "platform/rpc/rpcerrors.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Direction codes: the refusals in a later test show that 0, 5 and -1 are out of range, so only 1
// to 4 are accepted.
constexpr int First = 1, Previous = 2, Next = 3, Last = 4;
// Audit filter codes; -1 and 3 are refused, so only 0 to 2 are accepted.
constexpr int All = 0, NotAudited = 1, Audited = 2;

// The demo account set whose sale orders are replaced by six of known state:
//   order  audit  creator  customer
//   101    1      5        1
//   102    0      8        3
//   103    Null   5        3
//   104    1      8        1
//   105    0      5        1
//   106    1      5        3
class OrderNavigation : public ::testing::Test {
protected:
    // One server and one set of six sale orders for the whole suite; the tests read them, and the
    // one delete a test makes is of SaleReturnOrder, which no other test here reads.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        TAppServerConfig config;
        config.dataFolder = dir->path();
        methods = new TAppServerMethods(config);
        code = methods->Registry().FindByName(methods->DemoAccountSetName())->code;
        saleOrder = methods->Model().Metadata().Modules.GetModuleNoByCode(QStringLiteral("frmSaleOrder"));
        TSqliteDatabase &db = methods->Store().Database(code);
        // The detail rows go before the headers, so no detail row is left naming an order that is
        // gone.
        db.Run(QStringLiteral("delete from SaleOrderDetail"));
        db.Run(QStringLiteral("delete from SaleOrder"));
        const struct {
            qint64 no;
            // A QVariant, so that order 103 can be stored with a Null AuditFlag.
            QVariant audit;
            int creator, customer;
        } orders[] = {
            {101, 1, 5, 1}, {102, 0, 8, 3}, {103, QVariant(), 5, 3},
            {104, 1, 8, 1}, {105, 0, 5, 1}, {106, 1, 5, 3},
        };
        for (const auto &o : orders)
            db.Run(
                QStringLiteral("insert into SaleOrder (OrderNo, OrderDate, AuditFlag, CreatorNo, CustomerNo) "
                               "values (?, '2024-06-20', ?, ?, ?)"),
                {o.no, o.audit, o.creator, o.customer});
    }
    static void TearDownTestSuite()
    {
        // The server is deleted before the folder that holds its data.
        delete methods;
        delete dir;
    }

    // moduleNo 0 means the sale order module; creator 0 and an empty condition set no limit.
    static qint64 Navigate(int audit, int direction, qint64 current, int creator = 0,
                           const QString &other = {}, int moduleNo = 0)
    {
        qint32 version = 653;
        return methods->ServerGetNavigateOrderNo(version, code, moduleNo ? moduleNo : saleOrder, audit,
                                                 direction, current, creator, other);
    }

    static QTemporaryDir *dir;
    static TAppServerMethods *methods;
    static qint64 code;
    static int saleOrder;
};

QTemporaryDir *OrderNavigation::dir = nullptr;
TAppServerMethods *OrderNavigation::methods = nullptr;
qint64 OrderNavigation::code = 0;
int OrderNavigation::saleOrder = 0;

TEST_F(OrderNavigation, FourDirectionsUnderEachAuditFilterAndCreator)
{
    // From order 104: the four answers per filter, read off the table above.
    const struct Case {
        int audit;
        int creator;
        qint64 first, previous, next, last;
    } cases[] = {
        {All, 0, 101, 103, 105, 106},
        {NotAudited, 0, 102, 103, 105, 105}, // 103's Null counts as not audited
        {Audited, 0, 101, 101, 106, 106},
        {All, 5, 101, 103, 105, 106},
        {NotAudited, 5, 103, 103, 105, 105},
        {Audited, 5, 101, 101, 106, 106},
        {All, 8, 102, 102, 0, 104},
        {NotAudited, 8, 102, 102, 0, 102},
        {Audited, 8, 104, 0, 0, 104},
        {All, 7, 0, 0, 0, 0},          // a creator of no order
        {All, -1, 101, 103, 105, 106}, // no creator limit below 1
    };
    // For example NotAudited from 104 covers 102, 103 (Null) and 105: first 102, previous 103,
    // next 105, last 105; Audited with creator 8 covers only 104, so previous and next find
    // nothing and give 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "audit " << c.audit << " creator " << c.creator);
        EXPECT_EQ(Navigate(c.audit, First, 104, c.creator), c.first);
        EXPECT_EQ(Navigate(c.audit, Previous, 104, c.creator), c.previous);
        EXPECT_EQ(Navigate(c.audit, Next, 104, c.creator), c.next);
        EXPECT_EQ(Navigate(c.audit, Last, 104, c.creator), c.last);
    }
}

// First and Last ignore the given number (106 First gives 101); Previous and Next look strictly
// below or above it, even when it names no order: 1000 Previous gives 106, 50 Next gives 101, and
// 0 Next gives 101.
TEST_F(OrderNavigation, TheGivenNumberBoundsOnlyPreviousAndNext)
{
    const struct Case {
        qint64 current;
        int direction;
        qint64 expected;
    } cases[] = {
        {0, First, 101},    {0, Previous, 0},     {0, Next, 101},        {0, Last, 106},
        {101, Previous, 0}, {106, Next, 0},       {106, First, 101},     {101, Last, 106},
        {103, Next, 104},   {103, Previous, 102}, {1000, Previous, 106}, {50, Next, 101},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.current << " direction " << c.direction);
        EXPECT_EQ(Navigate(All, c.direction, c.current), c.expected);
    }
}

// The condition is added to the filters on a main table aliased a. Example: customer 3 and not
// audited leaves 102 and 103, so Next from 103 gives 0; customer 1 leaves 101, 104 and 105, so
// Last gives 105.
TEST_F(OrderNavigation, AFurtherConditionNarrowsTheOrders)
{
    const struct Case {
        const char *where;
        int audit, direction;
        qint64 current, expected;
    } cases[] = {
        {"CustomerNo=3", All, Last, 0, 106},
        {"a.CustomerNo=3", NotAudited, First, 0, 102},
        {"a.CustomerNo=3", NotAudited, Next, 103, 0},
        {" and CustomerNo=1", All, Last, 0, 105}, // the leading "and" a continued condition carries
        {"CustomerNo in (1, 3) and CreatorNo=8", All, Previous, 104, 102},
        {"exists (select 1 from Customer c where c.CustomerNo=a.CustomerNo)", Audited, First, 0, 101},
        {"CustomerNo=99", All, First, 0, 0},
        {"  ", All, First, 0, 101},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(Navigate(c.audit, c.direction, c.current, 0, QString::fromUtf8(c.where)), c.expected);
    }
}

TEST_F(OrderNavigation, AConditionThatIsNoOneReadOnlyConditionIsRefused)
{
    const char *refused[] = {
        "1=1; delete from SaleOrder",
        "1=1) or (1=1",
        "(1=1",
        "CustomerNo=3 union select 1",
        "CustomerNo=3 -- the rest",
        "(delete from SaleOrder) is null",
        "exists (select 1 from ServerDeletionLog)",
        "exists (select 1 from sqlite_master)",
        "NoSuchColumn=1",
    };
    for (const char *where : refused) {
        SCOPED_TRACE(where);
        // Each is refused with EAppError before anything runs, including a condition that closes
        // the wrapping parenthesis early, a comment, a union, a write in a subquery, the deletion
        // log and the schema table.
        EXPECT_THROW(Navigate(All, Last, 0, 0, QString::fromUtf8(where)), EAppError);
    }
    // Nothing was changed by them.
    EXPECT_EQ(Navigate(All, First, 0), 101);
    EXPECT_EQ(Navigate(All, Last, 0), 106);
}

TEST_F(OrderNavigation, FlagsOutOfTheirRangeAndUnknownModulesAreRefused)
{
    const struct Case {
        int audit, direction, module;
    } refused[] = {
        {-1, First, 0}, {3, First, 0}, {All, 0, 0}, {All, 5, 0}, {All, -1, 0}, {All, First, 424242},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(testing::Message() << c.audit << " " << c.direction << " " << c.module);
        // Out of range is an error, not an answer of 0, which is kept for a valid request that
        // finds no order.
        EXPECT_THROW(Navigate(c.audit, c.direction, 104, 0, {}, c.module), EAppError);
    }
}

TEST_F(OrderNavigation, AModuleWithoutOrdersAnswersZero)
{
    const int module =
        methods->Model().Metadata().Modules.GetModuleNoByCode(QStringLiteral("frmSaleReturnOrder"));
    // With the table empty, every filter and direction gives 0, even from a current number of 104.
    methods->Store().Database(code).Run(QStringLiteral("delete from SaleReturnOrder"));
    for (int audit : {All, NotAudited, Audited}) {
        for (int direction : {First, Previous, Next, Last}) {
            SCOPED_TRACE(testing::Message() << audit << " " << direction);
            EXPECT_EQ(Navigate(audit, direction, 104, 0, {}, module), 0);
        }
    }
}

} // namespace
