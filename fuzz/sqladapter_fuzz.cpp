// SQL texts reach the stand-in server from the client: any text must adapt or fail
// with a clean error, and an adapted text must compile under the read-only
// authorizer or be refused cleanly. Every string literal of the input must come
// out as a literal of the same text (the rewriter may repeat an argument, never
// split or drop one), so the output is lexed again to check that.
//
// Input: the SQL text as UTF-8.
#include "appserver/sql/sqladapter.h"
#include "appserver/sql/sqlauthorizer.h"
#include "appserver/sql/sqltokenizer.h"
#include "platform/errors.h"

#include <QHash>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

sqlite3 *database()
{
    static sqlite3 *const db = [] {
        sqlite3 *opened = nullptr;
        if (sqlite3_open(":memory:", &opened) != SQLITE_OK)
            std::abort();
        const char *schema =
            "create table frmGoods(GoodsNo integer primary key, GoodsCode text, GoodsName text,"
            " Price numeric, StopFlag integer, CreateDate text);"
            "create table frmColor(ColorNo integer primary key, ColorName text);"
            "create table TempTable(nvarchar3072 text, numeric18_2 numeric);"
            "create table TempTableInteger(SerialNo integer primary key);"
            "create table TempTableCheckBox(CheckedFlag integer primary key);";
        if (sqlite3_exec(opened, schema, nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
        return opened;
    }();
    return db;
}

QHash<QString, int> literals(QStringView text)
{
    QHash<QString, int> counts;
    for (const TSqlToken &token : TSqlTokenizer::tokenize(text, TSqlAdapter::MaxOutputLength)) {
        if (token.kind == TSqlTokenKind::String)
            ++counts[token.text.toString()];
        else if (token.kind == TSqlTokenKind::NString)
            ++counts[token.text.mid(1).toString()];
    }
    return counts;
}

[[noreturn]] void finding(const char *what, const QString &input, const QString &output)
{
    std::fprintf(stderr, "%s\ninput:  %s\noutput: %s\n", what, input.toUtf8().constData(),
                 output.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TSqlAdapter::Options options;
    options.isTextColumn = [](QStringView column) { return column.startsWith(u'T', Qt::CaseInsensitive); };
    options.now = [] { return QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)); };
    const TSqlAdapter adapter(options);

    try {
        TSqlAdapter::checkClientFragment(input);
    } catch (const EAppError &) {
    }

    QString output;
    try {
        output = adapter.toSqlite(input);
    } catch (const EAppError &) {
        return 0;
    }
    if (output.size() > TSqlAdapter::MaxOutputLength)
        finding("output past its limit", input, output);

    QHash<QString, int> in;
    QHash<QString, int> out;
    try {
        in = literals(input);
        out = literals(output);
    } catch (const EAppError &) {
        finding("adapted text does not lex", input, output);
    }
    for (auto it = in.cbegin(); it != in.cend(); ++it) {
        if (out.value(it.key()) < it.value())
            finding("a string literal was lost or split", input, output);
    }

    TSqlAuthorizer::Options authorizerOptions;
    authorizerOptions.isKnownIdentifier = [](QStringView table, QStringView) {
        return !table.startsWith(u'x');
    };
    try {
        const TSqlStatement statement = TSqlAuthorizer(authorizerOptions).prepare(database(), output);
        if (!sqlite3_stmt_readonly(statement.get()))
            finding("a writing statement passed the authorizer", input, output);
    } catch (const EAppError &) {
    }
    return 0;
}
