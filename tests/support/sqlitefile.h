#pragma once
// Statements on an account set's database file beside the running stand-in, for tests that
// change what the server holds behind the client's back.
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

inline void ExecOnDatabaseFile(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}
