// The receipts of the stand-in's writing calls on a database of their own: that only a resend
// of the very request (the same identity in its attempts, the same fingerprint) is answered
// from a receipt and never a new request that happens to be equal, that a request without an
// identity is applied as it comes, that nothing of a refused or failed call is kept, that a
// receipt answers for a day by the server's clock and is dropped after it, and that
// transactions opened inside a call become parts of the call's one.
#include "appserver/net/callreceipts.h"
#include "appserver/accountsets/serverclock.h"
#include "appserver/sql/sqlitedatabase.h"
#include "platform/errors.h"
#include "platform/rpc/servermethodsbase.h"

#include <QTemporaryDir>

#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {

class CallReceipts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        db = std::make_unique<TSqliteDatabase>(folder.filePath(QStringLiteral("receipts.sqlite")));
        db->Exec(QStringLiteral("create table Line (Text text)"));
        At(QStringLiteral("2026-12-14 10:00:00"));
    }
    void At(const QString &time)
    {
        clock.Stop(QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    // One call writing a line, served on a thread of its own (as the stand-in serves each
    // connection) with the request identity the client sent. Its answer, "<text>" when applied
    // or "receipt <text>" when answered from a receipt.
    QString Call(const QByteArray &identity, const QString &request, bool applies = true,
                 const std::function<bool()> &holds = {})
    {
        QString answer;
        std::thread connection([&] {
            const TServerMethodsBase::TRequestIdentityScope served(identity);
            const TCallReceipts::TOutcome out = TCallReceipts::Run(
                *db, clock, QStringLiteral("Write"), request.toUtf8(),
                [&] {
                    db->Run(QStringLiteral("insert into Line (Text) values (?)"), {request});
                    return TCallReceipts::TReply{{request}, applies, QStringLiteral("subject ") + request};
                },
                holds);
            answer = (out.FromReceipt ? QStringLiteral("receipt ") : QString()) + out.Values.value(0).toString();
        });
        connection.join();
        return answer;
    }
    int Lines(const QString &text)
    {
        TSqliteStatement st = db->Prepare(QStringLiteral("select count(*) from Line where Text = ?"));
        st.Bind(1, text);
        st.Step();
        return int(st.Int64(0));
    }
    int Receipts()
    {
        EnsureReceipts();
        TSqliteStatement st = db->Prepare(QStringLiteral("select count(*) from ServerCallReceipt"));
        st.Step();
        return int(st.Int64(0));
    }
    void EnsureReceipts() { TCallReceipts::EnsureTable(*db); }

    QTemporaryDir folder;
    std::unique_ptr<TSqliteDatabase> db;
    TServerClock clock;
};

const QByteArray First = QByteArrayLiteral("identity-1");
const QByteArray Second = QByteArrayLiteral("identity-2");

} // namespace

TEST_F(CallReceipts, OnlyAResendOfTheVeryRequestIsAnsweredFromItsReceipt)
{
    const struct {
        const char *what;
        QByteArray firstIdentity, againIdentity;
        const char *again; // the second request's text ("" for the same as the first)
        bool answeredFromReceipt;
    } cases[] = {
        {"the same request resent with its identity (a lost answer)", First, First, "", true},
        {"an equal request with a new identity (an audit after an unaudit, a second print)", First, Second, "", false},
        {"another request under the same identity", First, First, " other", false},
        {"an equal request from a client that sends no identity", First, QByteArray(), "", false},
        {"a request without identity sent twice", QByteArray(), QByteArray(), "", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString request = QStringLiteral("request %1").arg(++n);
        const QString again = request + QLatin1StringView(c.again);
        EXPECT_EQ(Call(c.firstIdentity, request), request);
        EXPECT_EQ(Call(c.againIdentity, again), c.answeredFromReceipt ? QStringLiteral("receipt ") + again : again);
        EXPECT_EQ(Lines(request) + (again != request ? Lines(again) : 0), c.answeredFromReceipt ? 1 : 2);
    }
}

TEST_F(CallReceipts, OnlyWhatWasAppliedLeavesAReceipt)
{
    // Refused: applied again (here it writes, to show that the second run happens).
    EXPECT_EQ(Call(First, QStringLiteral("refused"), false), QStringLiteral("refused"));
    EXPECT_EQ(Call(First, QStringLiteral("refused"), false), QStringLiteral("refused"));
    EXPECT_EQ(Receipts(), 0);

    // Without an identity nothing is kept.
    EXPECT_EQ(Call(QByteArray(), QStringLiteral("anonymous")), QStringLiteral("anonymous"));
    EXPECT_EQ(Receipts(), 0);

    // Failed: its writes and its receipt are rolled back, the resend applies it.
    std::thread([&] {
        const TServerMethodsBase::TRequestIdentityScope served(First);
        EXPECT_THROW(TCallReceipts::Run(*db, clock, QStringLiteral("Write"), QByteArrayLiteral("failing"),
                                        [&]() -> TCallReceipts::TReply {
                                            db->Run(QStringLiteral("insert into Line (Text) values ('failing')"));
                                            throw EAppError(QStringLiteral("broken"));
                                        }),
                     EAppError);
    }).join();
    EXPECT_EQ(Lines(QStringLiteral("failing")), 0);
    EXPECT_EQ(Receipts(), 0);
    EXPECT_EQ(Call(First, QStringLiteral("failing")), QStringLiteral("failing"));
    EXPECT_EQ(Lines(QStringLiteral("failing")), 1);

    // A receipt whose request left a secret out answers only while what it asked for holds.
    EXPECT_EQ(Call(Second, QStringLiteral("password")), QStringLiteral("password"));
    EXPECT_EQ(Call(Second, QStringLiteral("password"), true, [] { return false; }), QStringLiteral("password"));
    EXPECT_EQ(Call(Second, QStringLiteral("password"), true, [] { return true; }), QStringLiteral("receipt password"));

    // Forgotten with its subject (a record removed): even its resend is decided again.
    EXPECT_EQ(Call(First, QStringLiteral("record")), QStringLiteral("record"));
    TCallReceipts::Forget(*db, QStringLiteral("subject record"));
    EXPECT_EQ(Call(First, QStringLiteral("record")), QStringLiteral("record"));
    EXPECT_EQ(Lines(QStringLiteral("record")), 2);
}

TEST_F(CallReceipts, AReceiptAnswersForADayAndIsDroppedAfterIt)
{
    const struct {
        const char *later; // when the resend comes; the receipt was made at 10:00:00 the day before
        bool answered;
    } cases[] = {
        {"2026-12-15 09:59:59", true},
        {"2026-12-15 10:00:01", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.later);
        const QString request = QStringLiteral("kept %1").arg(++n);
        At(QStringLiteral("2026-12-14 10:00:00"));
        ASSERT_EQ(Call(First, request), request);
        At(QString::fromLatin1(c.later));
        EXPECT_EQ(Call(First, request), c.answered ? QStringLiteral("receipt ") + request : request);
        EXPECT_EQ(Lines(request), c.answered ? 1 : 2);
    }
    // Receipts past the day are gone once a later one is written: left are the second
    // request's of 10:00:01 and the last one.
    At(QStringLiteral("2026-12-15 10:00:02"));
    ASSERT_EQ(Call(First, QStringLiteral("later")), QStringLiteral("later"));
    EXPECT_EQ(Receipts(), 2);
}

TEST(SqliteTransaction, AnInnerTransactionIsAPartOfTheOuterOne)
{
    QTemporaryDir folder;
    TSqliteDatabase db(folder.filePath(QStringLiteral("nested.sqlite")));
    db.Exec(QStringLiteral("create table T (V integer)"));
    const auto values = [&] {
        QStringList out;
        TSqliteStatement st = db.Prepare(QStringLiteral("select V from T order by V"));
        while (st.Step())
            out << QString::number(st.Int64(0));
        return out.join(u',');
    };
    {
        TSqliteTransaction outer(db);
        db.Run(QStringLiteral("insert into T values (1)"));
        {
            TSqliteTransaction kept(db);
            db.Run(QStringLiteral("insert into T values (2)"));
            kept.Commit();
        }
        {
            TSqliteTransaction undone(db); // not committed: its own work only is undone
            db.Run(QStringLiteral("insert into T values (3)"));
        }
        EXPECT_FALSE(db.InAutocommit());
        outer.Commit();
    }
    EXPECT_TRUE(db.InAutocommit());
    EXPECT_EQ(values(), QStringLiteral("1,2"));
    {
        TSqliteTransaction outer(db); // rolled back: the inner one's committed work with it
        {
            TSqliteTransaction inner(db);
            db.Run(QStringLiteral("insert into T values (4)"));
            inner.Commit();
        }
    }
    EXPECT_EQ(values(), QStringLiteral("1,2"));
}
