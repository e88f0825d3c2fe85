// The receipts of the stand-in's writing calls on a database of their own: which equal request
// is answered from a receipt (any one for a save whose request names what it changes; for the
// others only one that comes first on its connection, as the call layer's second attempt
// does), that nothing of a refused or failed call is kept, that a receipt answers for a day by
// the server's clock and is dropped after it, and that transactions opened inside a call
// become parts of the call's one.
#include "appserver/callreceipts.h"
#include "appserver/serverclock.h"
#include "appserver/sqlitedatabase.h"
#include "platform/errors.h"

#include <QTemporaryDir>

#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {

using TRepeat = TCallReceipts::TRepeat;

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
    // One call writing a line, as the `callsBefore`+1-th call of a connection of its own (a
    // thread of its own, as the stand-in serves connections). Its answer, "<text>" when applied
    // or "receipt <text>" when answered from a receipt.
    QString Call(TRepeat repeat, const QString &request, int callsBefore = 0, bool applies = true,
                 const std::function<bool()> &holds = {})
    {
        QString answer;
        std::thread connection([&] {
            for (int i = 0; i <= callsBefore; ++i)
                TCallReceipts::CallBegins();
            const TCallReceipts::TOutcome out = TCallReceipts::Run(
                *db, clock, repeat, QStringLiteral("Write"), request.toUtf8(),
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
        TSqliteStatement st = db->Prepare(QStringLiteral("select count(*) from ServerCallReceipt"));
        st.Step();
        return int(st.Int64(0));
    }

    QTemporaryDir folder;
    std::unique_ptr<TSqliteDatabase> db;
    TServerClock clock;
};

} // namespace

TEST_F(CallReceipts, WhichEqualRequestIsARepeat)
{
    const struct {
        const char *what;
        TRepeat repeat;
        int callsBeforeRepeat; // calls of the repeat's connection before it
        bool answeredFromReceipt;
    } cases[] = {
        {"a save, first on a new connection", TRepeat::AnyConnection, 0, true},
        {"a save, after other calls of its connection", TRepeat::AnyConnection, 3, true},
        {"a print, first on a new connection (the call layer's second attempt)", TRepeat::FirstCallOfConnection, 0,
         true},
        {"a print, after other calls of its connection (printed once more)", TRepeat::FirstCallOfConnection, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString request = QString::fromLatin1(c.what);
        EXPECT_EQ(Call(c.repeat, request, 2), request);
        EXPECT_EQ(Call(c.repeat, request, c.callsBeforeRepeat),
                  c.answeredFromReceipt ? QStringLiteral("receipt ") + request : request);
        EXPECT_EQ(Lines(request), c.answeredFromReceipt ? 1 : 2);
        // Another request is never taken for it.
        EXPECT_EQ(Call(c.repeat, request + QStringLiteral(" 2"), 0), request + QStringLiteral(" 2"));
    }
}

TEST_F(CallReceipts, OnlyWhatWasAppliedLeavesAReceipt)
{
    // Refused: applied again (here it writes, to show that the second run happens).
    EXPECT_EQ(Call(TRepeat::AnyConnection, QStringLiteral("refused"), 0, false), QStringLiteral("refused"));
    EXPECT_EQ(Call(TRepeat::AnyConnection, QStringLiteral("refused"), 0, false), QStringLiteral("refused"));
    EXPECT_EQ(Receipts(), 0);

    // Failed: its writes and its receipt are rolled back, the resend applies it.
    std::thread([&] {
        TCallReceipts::CallBegins();
        EXPECT_THROW(TCallReceipts::Run(*db, clock, TRepeat::FirstCallOfConnection, QStringLiteral("Write"),
                                        QByteArrayLiteral("failing"),
                                        [&]() -> TCallReceipts::TReply {
                                            db->Run(QStringLiteral("insert into Line (Text) values ('failing')"));
                                            throw EAppError(QStringLiteral("broken"));
                                        }),
                     EAppError);
    }).join();
    EXPECT_EQ(Lines(QStringLiteral("failing")), 0);
    EXPECT_EQ(Receipts(), 0);
    EXPECT_EQ(Call(TRepeat::FirstCallOfConnection, QStringLiteral("failing")), QStringLiteral("failing"));
    EXPECT_EQ(Lines(QStringLiteral("failing")), 1);

    // A receipt whose request left a secret out answers only while what it asked for holds.
    EXPECT_EQ(Call(TRepeat::FirstCallOfConnection, QStringLiteral("password"), 1), QStringLiteral("password"));
    EXPECT_EQ(Call(TRepeat::FirstCallOfConnection, QStringLiteral("password"), 0, true, [] { return false; }),
              QStringLiteral("password"));
    EXPECT_EQ(Call(TRepeat::FirstCallOfConnection, QStringLiteral("password"), 0, true, [] { return true; }),
              QStringLiteral("receipt password"));

    // Forgotten with its subject (a record removed): the request is a new one again.
    EXPECT_EQ(Call(TRepeat::AnyConnection, QStringLiteral("record")), QStringLiteral("record"));
    TCallReceipts::Forget(*db, QStringLiteral("subject record"));
    EXPECT_EQ(Call(TRepeat::AnyConnection, QStringLiteral("record")), QStringLiteral("record"));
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
        ASSERT_EQ(Call(TRepeat::AnyConnection, request), request);
        At(QString::fromLatin1(c.later));
        EXPECT_EQ(Call(TRepeat::AnyConnection, request), c.answered ? QStringLiteral("receipt ") + request : request);
        EXPECT_EQ(Lines(request), c.answered ? 1 : 2);
    }
    // Receipts past the day are gone once a later one is written: left are the second
    // request's of 10:00:01 and the last one.
    At(QStringLiteral("2026-12-15 10:00:02"));
    ASSERT_EQ(Call(TRepeat::AnyConnection, QStringLiteral("later")), QStringLiteral("later"));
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
