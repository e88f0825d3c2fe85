// Reads kept with the state of the database file they were read from: the same read asked
// again is answered from what was kept only while nothing could have changed its answer. A
// commit of another connection, a row changed by this one (committed or not, and rolled back),
// a new column or table, each makes the read run again; an answer over the size kept is
// always read anew.
#include "appserver/sql/sqlitedatabase.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

struct TKeptReadWorld {
    QTemporaryDir folder;
    std::unique_ptr<TSqliteDatabase> writer;
    TSqliteDatabase *reader = nullptr;
    int reads = 0;

    TKeptReadWorld()
    {
        writer = std::make_unique<TSqliteDatabase>(folder.filePath(QStringLiteral("kept.sqlite")));
        writer->Exec(QStringLiteral("create table Stock (GoodsNo integer primary key, Quantity integer);"
                                    "insert into Stock values (1, 5), (2, 7)"));
        reader = writer->Reader(0);
    }
    // The sum of the stock, read on a connection, counting the reads that really ran.
    QByteArray Sum(TSqliteDatabase &db)
    {
        return db.KeptRead(QStringLiteral("sum"), [&] {
            ++reads;
            TSqliteStatement st = db.Prepare(QStringLiteral("select sum(Quantity) from Stock"));
            st.Step();
            return QByteArray::number(st.Int64(0));
        });
    }
};

TEST(KeptRead, TheSameReadIsAnsweredAgainOnlyWhileTheFileIsAsItWas)
{
    struct TCase {
        const char *name;
        std::function<void(TKeptReadWorld &)> between;
        bool readsAgain;
        const char *answer; // the sum after the change, 5 + 7 = 12 before it
    };
    const TCase cases[] = {
        {"nothing happened", [](TKeptReadWorld &) {}, false, "12"},
        {"another read", [](TKeptReadWorld &w) { w.writer->Prepare(QStringLiteral("select 1")).Step(); }, false, "12"},
        {"a write that changed no row",
         [](TKeptReadWorld &w) { w.writer->Run(QStringLiteral("update Stock set Quantity = 0 where GoodsNo = 9")); },
         false, "12"},
        {"a row changed by another connection",
         [](TKeptReadWorld &w) { w.writer->Run(QStringLiteral("update Stock set Quantity = 8 where GoodsNo = 2")); },
         true, "13"},
        {"a row added and removed again",
         [](TKeptReadWorld &w) {
             w.writer->Run(QStringLiteral("insert into Stock values (3, 1)"));
             w.writer->Run(QStringLiteral("delete from Stock where GoodsNo = 3"));
         },
         true, "12"},
        {"a new column", [](TKeptReadWorld &w) { w.writer->Exec(QStringLiteral("alter table Stock add column Note text")); },
         true, "12"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TKeptReadWorld w;
        ASSERT_TRUE(w.folder.isValid());
        ASSERT_EQ(w.Sum(*w.reader), "12");
        c.between(w);
        EXPECT_EQ(w.Sum(*w.reader), c.answer);
        EXPECT_EQ(w.reads, c.readsAgain ? 2 : 1);
    }
}

// On the connection that writes: its own changes count, inside a transaction and after one is
// rolled back, and a new column changes the state though it changes no row.
TEST(KeptRead, ChangesOfTheReadingConnectionItselfMakeItReadAgain)
{
    TKeptReadWorld w;
    ASSERT_TRUE(w.folder.isValid());
    ASSERT_EQ(w.Sum(*w.writer), "12");
    {
        TSqliteTransaction transaction(*w.writer);
        w.writer->Run(QStringLiteral("update Stock set Quantity = 1 where GoodsNo = 1"));
        EXPECT_EQ(w.Sum(*w.writer), "8");
    } // rolled back
    EXPECT_EQ(w.Sum(*w.writer), "12");
    EXPECT_EQ(w.reads, 3);
    w.writer->Exec(QStringLiteral("create table Other (x)"));
    EXPECT_EQ(w.Sum(*w.writer), "12");
    EXPECT_EQ(w.reads, 4);
    EXPECT_EQ(w.Sum(*w.writer), "12");
    EXPECT_EQ(w.reads, 4);
}

TEST(KeptRead, AnAnswerOverTheSizeKeptIsReadEveryTime)
{
    TKeptReadWorld w;
    ASSERT_TRUE(w.folder.isValid());
    int reads = 0;
    const auto large = [&](qsizetype size) {
        return w.reader->KeptRead(QStringLiteral("large %1").arg(size), [&] {
            ++reads;
            return QByteArray(size, 'x');
        });
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(large(TSqliteDatabase::MaxKeptReadBytes).size(), TSqliteDatabase::MaxKeptReadBytes);
        EXPECT_EQ(large(TSqliteDatabase::MaxKeptReadBytes + 1).size(), TSqliteDatabase::MaxKeptReadBytes + 1);
    }
    EXPECT_EQ(reads, 3); // the one at the limit was kept, the one past it read twice
}

} // namespace
