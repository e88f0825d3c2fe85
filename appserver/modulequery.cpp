/*
 * Builds and runs a client's read of a module table. Compose takes the table's stored select
 * statement and checks the client's where, group by, field list and order by texts. It refuses a
 * field list that renames a secret column, qualifies bare own-column names with the table's alias,
 * and splices condition, field list, grouping and order into the statement. Prepare turns that
 * text into SQLite through TSqlAdapter and prepares it under TSqlAuthorizer, asking the schema
 * whether each identifier is known. Packet runs the statement under the time limit and encodes the
 * rows, withholding secret columns and typing each column by its field.
 */
#include "appserver/modulequery.h"

#include "appserver/serverclock.h"
#include "appserver/sqlauthorizer.h"
#include "appserver/sqlitepacket.h"
#include "appserver/sqltokenizer.h"
#include "metadata/core/moduleselectsql.h"
#include "platform/errors.h"
#include "platform/rpc/rpcerrors.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Doubles each closing bracket inside the name: "a]b" becomes "[a]]b]".
QString Bracketed(const QString &name)
{
    return u'[' + QString(name).replace(u']', QStringLiteral("]]")) + u']';
}

// Parses into nodes within the adapter's token and nesting caps. Bracketed parts become nested
// nodes, so a scan of the result sees only top-level words.
TSqlNodes TopLevel(const QString &sql)
{
    return TSqlTokenizer::parse(sql, TSqlAdapter::MaxTokens, TSqlAdapter::MaxNesting);
}

// Position of the first top-level word, -1 when there is none.
int FirstTopLevelWord(const TSqlNodes &nodes, std::initializer_list<QStringView> words)
{
    // Nodes are checked in order, so the result is the earliest node matching any of the words,
    // not the first word of the list.
    for (const TSqlNode &node : nodes) {
        for (QStringView w : words) {
            if (node.isWord(w))
                return node.token.position;
        }
    }
    return -1;
}

// The bare names of the top-level comma items of a list that are single names.
QSet<QString> ListedNames(const QString &list)
{
    // Example: "a, b.c, sum(x)" yields {"a"}. "b.c" is three solid nodes and "sum(x)" is a word
    // plus a bracket node, so neither counts. Names are lowercased.
    QSet<QString> names;
    std::vector<const TSqlNode *> item;
    const TSqlNodes nodes = TopLevel(list);
    auto flush = [&] {
        std::vector<const TSqlNode *> solid;
        for (const TSqlNode *n : item) {
            if (!n->isBlank())
                solid.push_back(n);
        }
        if (solid.size() == 1 && (solid[0]->isKind(TSqlTokenKind::Word) || solid[0]->isKind(TSqlTokenKind::BracketId) ||
                                  solid[0]->isKind(TSqlTokenKind::QuotedId)))
            names.insert(TSqlTokenizer::bareName(solid[0]->token).toLower());
        item.clear();
    };
    for (const TSqlNode &n : nodes) {
        if (n.isKind(TSqlTokenKind::Comma))
            flush();
        else
            item.push_back(&n);
    }
    // Flushes the item after the last comma; an empty list adds nothing.
    flush();
    return names;
}

} // namespace

QString TModuleQuery::BaseStatement(int32_t moduleNo, int32_t tableNo, TModuleStatement kind) const
{
    // Preference order: the reference statement when asked for and present, then the
    // null-reference statement, then the plain one. Empty when the table has no entry.
    const TModuleSQLClass *entry = m_model.Metadata().SQLs.GetModuleSQL(moduleNo, tableNo);
    if (!entry)
        return {};
    if (kind == TModuleStatement::WithReferences && !entry->RefFieldSQLStatement.isEmpty())
        return entry->RefFieldSQLStatement;
    if (!entry->NullRefFieldSQLStatement.isEmpty())
        return entry->NullRefFieldSQLStatement;
    return entry->SQLStatement;
}

// Drops every qualifier and its dot in front of a name: "g.Name, b.Qty" gives "Name, Qty", and
// "a.b.c" gives "c". A dot followed by blank or by another dot is kept.
QString TModuleQuery::Unqualified(const QString &fragment)
{
    const std::vector<TSqlToken> tokens = TSqlTokenizer::tokenize(fragment, TSqlAdapter::MaxTokens);
    QString out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSqlToken &t = tokens[i];
        const bool name = t.kind == TSqlTokenKind::Word || t.kind == TSqlTokenKind::BracketId ||
                          t.kind == TSqlTokenKind::QuotedId;
        if (name && i + 2 < tokens.size() && tokens[i + 1].kind == TSqlTokenKind::Dot &&
            tokens[i + 2].kind != TSqlTokenKind::Dot && !tokens[i + 2].isBlank()) {
            ++i; // the qualifier and its dot go; the name follows
            continue;
        }
        out += t.text;
    }
    return out;
}

// Prefixes bare words with the alias. With alias "a", "Status = 1 and x.Id is null" gives
// "a.Status = 1 and x.Id is null". Keywords (as isKeyword judges them) and null are skipped, as
// are words next to a dot, words after "as", and words before "(", which are function calls.
// Bracketed and quoted names stay as written.
QString TModuleQuery::Qualified(const QString &condition, const QString &alias)
{
    const std::vector<TSqlToken> tokens = TSqlTokenizer::tokenize(condition, TSqlAdapter::MaxTokens);
    // Nearest non-blank token in the given direction, or null past either end.
    auto neighbour = [&tokens](size_t i, int step) -> const TSqlToken * {
        for (long j = long(i) + step; j >= 0 && j < long(tokens.size()); j += step) {
            if (!tokens[size_t(j)].isBlank())
                return &tokens[size_t(j)];
        }
        return nullptr;
    };
    QString out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSqlToken &t = tokens[i];
        const TSqlToken *before = neighbour(i, -1);
        const TSqlToken *after = neighbour(i, 1);
        const bool bareName = t.kind == TSqlTokenKind::Word && !TSqlTokenizer::isKeyword(t.text) &&
                              !t.isWord(u"null") && !(before && (before->kind == TSqlTokenKind::Dot || before->isWord(u"as"))) &&
                              !(after && (after->kind == TSqlTokenKind::Dot || after->kind == TSqlTokenKind::Open));
        if (bareName)
            out += alias + u'.';
        out += t.text;
    }
    return out;
}

QString TModuleQuery::QualifiedOwnColumns(const QString &fragment, const QString &alias,
                                          const std::function<bool(QStringView)> &isOwnColumn)
{
    const std::vector<TSqlToken> tokens = TSqlTokenizer::tokenize(fragment, TSqlAdapter::MaxTokens);
    // A fragment holding a subquery is returned unchanged, since names inside it may belong to the
    // subquery's own tables.
    for (const TSqlToken &t : tokens)
        if (t.isWord(u"select"))
            return fragment;
    const TSqlToken *before = nullptr;  // the last token that is not blank
    const TSqlToken *before2 = nullptr; // and the one before it
    QString out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSqlToken &t = tokens[i];
        if (t.isBlank()) {
            out += t.text;
            continue;
        }
        const TSqlToken *after = nullptr;
        for (size_t j = i + 1; j < tokens.size() && !after; ++j)
            if (!tokens[j].isBlank())
                after = &tokens[j];
        // A name starts a term after nothing, a comma, an opening bracket, an operator, a
        // keyword, or the count of "top N"; after anything else it is an alias.
        const bool startsTerm = !before || before->kind == TSqlTokenKind::Comma ||
                                before->kind == TSqlTokenKind::Open ||
                                before->kind == TSqlTokenKind::Operator ||
                                (before->kind == TSqlTokenKind::Word &&
                                 TSqlTokenizer::isKeyword(before->text) && !before->isWord(u"as")) ||
                                (before->kind == TSqlTokenKind::Number && before2 && before2->isWord(u"top"));
        // With alias "a" and own columns Name and Qty, "Name n, Qty" gives "a.Name n, a.Qty". "n"
        // follows a non-keyword word, so it is taken as an alias.
        const bool ownName =
            t.kind == TSqlTokenKind::Word && !TSqlTokenizer::isKeyword(t.text) && startsTerm &&
            !(after && (after->kind == TSqlTokenKind::Dot || after->kind == TSqlTokenKind::Open)) &&
            isOwnColumn(t.text);
        if (ownName)
            out += alias + u'.';
        out += t.text;
        // before2 lets the "top N" case see the word two tokens back.
        before2 = before;
        before = &t;
    }
    return out;
}

// Strips one leading "and", in any case: " AND x=1" gives "x=1". Any later "and" stays.
QString TModuleQuery::ContinuedCondition(const QString &where)
{
    static const QRegularExpression leadingAnd(QStringLiteral("^\\s*and\\s+"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString condition = where;
    return condition.remove(leadingAnd);
}

QString TModuleQuery::Compose(int32_t moduleNo, int32_t tableNo, TModuleStatement kind, const TClientSqlTexts &texts,
                              TSqliteDatabase &db) const
{
    m_model.Module(moduleNo);
    QString sql = BaseStatement(moduleNo, tableNo, kind);
    // An empty result means no entry or no statement text.
    if (sql.isEmpty())
        throw EServerError(QStringLiteral("Table %1 of module %2 has no select statement.").arg(tableNo).arg(moduleNo));
    QString clientWhere = ContinuedCondition(texts.Where);
    // The where text is checked after its leading "and" is removed. Blank fragments are not
    // checked.
    for (const QString *text :
         {static_cast<const QString *>(&clientWhere), &texts.GroupBy, &texts.FieldList, &texts.OrderBy}) {
        if (!text->trimmed().isEmpty())
            TSqlAdapter::checkClientFragment(*text);
    }
    const QString &nl = SqlLineBreak();
    // Secret columns are withheld from what the client reads, by the answer's column name. A
    // field list naming one under another name, or inside an expression, would slip past
    // that: such a list is refused. The column named as itself is read and withheld.
    if (kind == TModuleStatement::WithReferences && !texts.FieldList.trimmed().isEmpty()) {
        const TModuleMetadata &md = m_model.Metadata();
        std::vector<const TSqlToken *> item;
        const std::vector<TSqlToken> tokens = TSqlTokenizer::tokenize(texts.FieldList, TSqlAdapter::MaxTokens);
        auto isName = [](const TSqlToken &t) {
            return t.kind == TSqlTokenKind::Word || t.kind == TSqlTokenKind::BracketId ||
                   t.kind == TSqlTokenKind::QuotedId;
        };
        // "Password as p" or "upper(Password)" is refused. "Password" and "e.Password" are plain
        // columns and pass, to be withheld by name when the rows are packed.
        auto checkItem = [&] {
            bool secret = false;
            for (const TSqlToken *t : item)
                secret = secret || (isName(*t) && IsSecretColumn(md, moduleNo, tableNo, TSqlTokenizer::bareName(*t)));
            const bool plainColumn = (item.size() == 1 && isName(*item[0])) ||
                                     (item.size() == 3 && isName(*item[0]) && item[1]->kind == TSqlTokenKind::Dot &&
                                      isName(*item[2]));
            if (secret && !plainColumn)
                throw EServerError(QStringLiteral("The field list reads a withheld column of table %1 of module %2 "
                                                  "under another name.")
                                       .arg(tableNo)
                                       .arg(moduleNo));
            item.clear();
        };
        for (const TSqlToken &t : tokens) {
            if (t.kind == TSqlTokenKind::Comma)
                checkItem();
            else if (!t.isBlank())
                item.push_back(&t);
        }
        // The last item has no comma after it.
        checkItem();
    }

    QStringList conditions;
    const TModuleSQLClass *entry = m_model.Metadata().SQLs.GetModuleSQL(moduleNo, tableNo);
    const QString fixed = entry ? entry->SQLCondition : QString();
    // A plain table is read under the alias "a" (table 1) or "b" (the others).
    const bool plain = entry && !entry->TableName.contains(u' ');
    const QString alias = tableNo == 1 ? QStringLiteral("a") : QStringLiteral("b");
    // Parentheses keep an "or" in the fixed condition from binding with the conditions joined
    // after it.
    if (!fixed.trimmed().isEmpty())
        conditions << u'(' + (plain ? Qualified(fixed, alias) : fixed) + u')';
    // The client's bare names of the table's own columns read that table, not a joined one
    // that shares the name.
    QString fieldList = texts.FieldList, orderBy = texts.OrderBy;
    // Qualification needs the schema table to decide which bare names are its own columns. Without
    // it the client texts stay as written.
    if (const TSchemaTable *own =
            plain ? m_model.Schema().TableOf(m_model.Metadata(), moduleNo, tableNo) : nullptr) {
        const auto isOwnColumn = [own](QStringView name) { return own->Column(name) != nullptr; };
        clientWhere = QualifiedOwnColumns(clientWhere, alias, isOwnColumn);
        fieldList = QualifiedOwnColumns(fieldList, alias, isOwnColumn);
        orderBy = QualifiedOwnColumns(orderBy, alias, isOwnColumn);
    }
    QString where;
    static const QRegularExpression leadingAnd(QStringLiteral("^\\s*and\\s+"), QRegularExpression::CaseInsensitiveOption);
    // In this case the client text is appended unparenthesized after the statement's own
    // conditions, with "1=1" standing in when there are none so the "and" has a left side.
    if (texts.WhereContinuesStatement && leadingAnd.match(texts.Where).hasMatch()) {
        // The text goes on from the statement's own condition as the client wrote it; its
        // qualified form is the checked text with the leading "and" put back.
        const QString own = conditions.join(QStringLiteral(" and "));
        where = (own.isEmpty() ? QStringLiteral("1=1") : own) + QStringLiteral(" and ") + clientWhere;
    } else {
        if (!clientWhere.trimmed().isEmpty())
            conditions << u'(' + clientWhere + u')';
        where = conditions.join(QStringLiteral(" and "));
    }

    if (sql.contains(QStringLiteral("%s"))) {
        // Every "%s" in the statement receives the condition, or "1=1" when it is empty.
        sql.replace(QStringLiteral("%s"), where.isEmpty() ? QStringLiteral("1=1") : where);
    } else if (!where.isEmpty()) {
        const TSqlNodes nodes = TopLevel(sql);
        // A statement with top-level grouping, ordering or a set operator is wrapped as a subquery
        // named "a", so the condition filters its result. Otherwise the condition joins an
        // existing top-level where, or starts one.
        if (FirstTopLevelWord(nodes, {u"group", u"order", u"union", u"having", u"except", u"intersect"}) >= 0)
            sql = QStringLiteral("select * from (") + sql + nl + QStringLiteral(" ) a") + nl + QStringLiteral(" where ") + where;
        else if (FirstTopLevelWord(nodes, {u"where"}) >= 0)
            sql += QStringLiteral(" and ") + where;
        else
            sql += nl + QStringLiteral(" where ") + where;
    }

    if (!fieldList.trimmed().isEmpty()) {
        const int from = FirstTopLevelWord(TopLevel(sql), {u"from"});
        if (from < 0)
            throw EServerError(QStringLiteral("The statement of table %1 of module %2 has no FROM.").arg(tableNo).arg(moduleNo));
        // The client's field list replaces everything before the top-level FROM. The group by text
        // is appended as sent, while the order by uses the qualified form.
        sql = QStringLiteral("select ") + fieldList + nl + u' ' + sql.mid(from);
        if (!texts.GroupBy.trimmed().isEmpty())
            sql += nl + QStringLiteral(" group by ") + texts.GroupBy;
        if (!orderBy.trimmed().isEmpty())
            sql += nl + QStringLiteral(" order by ") + orderBy;
        return sql;
    }
    if (!texts.GroupBy.trimmed().isEmpty()) {
        // Without a field list, grouping wraps the whole statement. The order by is unqualified
        // because the outer select names columns only through "g".
        sql = GroupedStatement(sql, moduleNo, tableNo, texts.GroupBy, db);
        if (!texts.OrderBy.trimmed().isEmpty())
            sql += nl + QStringLiteral(" order by ") + Unqualified(texts.OrderBy);
        return sql;
    }
    if (!orderBy.trimmed().isEmpty())
        sql += nl + QStringLiteral(" order by ") + orderBy;
    return sql;
}

QString TModuleQuery::GroupedStatement(const QString &inner, int32_t moduleNo, int32_t tableNo,
                                       const QString &groupBy, TSqliteDatabase &db) const
{
    const QString grouping = Unqualified(groupBy);
    const QSet<QString> grouped = ListedNames(grouping);
    // Preparing the inner statement only serves to learn its column names and count.
    TSqliteStatement probe = Prepare(db, inner);
    QStringList columns;
    for (int c = 0; c < probe.ColumnCount(); ++c) {
        const QString name = probe.ColumnName(c);
        const QString column = QStringLiteral("g.") + Bracketed(name);
        const TModuleFieldClass *field = m_model.Metadata().Fields.GetModuleField(moduleNo, tableNo, name);
        // Grouped columns pass through and columns whose field has SumFlag are summed. Any other
        // column keeps its value when all rows agree: "pcs","pcs" gives "pcs", and "pcs","box"
        // gives NULL.
        if (grouped.contains(name.toLower()))
            columns << column + QStringLiteral(" as ") + Bracketed(name);
        else if (field && field->SumFlag)
            columns << QStringLiteral("sum(%1) as %2").arg(column, Bracketed(name));
        else
            columns << QStringLiteral("case when min(%1)=max(%1) then min(%1) end as %2").arg(column, Bracketed(name));
    }
    const QString &nl = SqlLineBreak();
    return QStringLiteral("select ") + columns.join(u',') + nl + QStringLiteral(" from (") + nl + inner + nl +
           QStringLiteral(" ) g") + nl + QStringLiteral(" group by ") + grouping;
}

TSqliteStatement TModuleQuery::Prepare(TSqliteDatabase &db, const QString &tsql) const
{
    TSqlAdapter::Options adapterOptions;
    // Column-type callbacks and the server clock let the adapter translate text columns, date-only
    // columns and the current time.
    adapterOptions.isTextColumn = [this](QStringView column) { return m_model.IsTextColumn(column); };
    adapterOptions.isDateOnlyColumn = [this](QStringView column) { return m_model.IsDateOnlyColumn(column); };
    adapterOptions.now = [this] { return m_clock.Now(); };
    const QString sqlite = TSqlAdapter(adapterOptions).toSqlite(tsql);
    TSqlAuthorizer::Options authorizerOptions;
    // The authorizer admits a table and column only when the schema knows them.
    authorizerOptions.isKnownIdentifier = [this](QStringView table, QStringView column) {
        return m_model.Schema().IsKnown(table, column);
    };
    TSqlStatement statement = TSqlAuthorizer(authorizerOptions).prepare(db.Handle(), sqlite);
    // The released handle passes to the returned statement.
    return TSqliteStatement(db.Handle(), statement.release());
}

QByteArray TModuleQuery::Packet(TSqliteDatabase &db, int32_t moduleNo, int32_t tableNo, TModuleStatement kind,
                                const TClientSqlTexts &texts) const
{
    // Composition and preparation run before the time limit starts; only stepping through the rows
    // is timed.
    TSqliteStatement statement = Prepare(db, Compose(moduleNo, tableNo, kind, texts, db));
    const TModuleMetadata &md = m_model.Metadata();
    QByteArray rows;
    RunWithinTimeLimit(db, [&] { rows = Rows(statement, md, moduleNo, tableNo, kind == TModuleStatement::WithReferences); });
    return rows;
}

void TModuleQuery::RunWithinTimeLimit(TSqliteDatabase &db, const std::function<void()> &run) const
{
    // The limit lives only for the call to run. An error raised after it was exceeded is replaced
    // by a message naming the limit in milliseconds; any other error is rethrown unchanged.
    const TSqliteTimeLimit limit(db, m_timeLimit);
    try {
        run();
    } catch (const EAppError &) {
        if (!limit.Exceeded())
            throw;
        throw EAppError(QStringLiteral("The query was stopped: it ran past the server's time limit of %1 ms for one "
                                       "statement.")
                            .arg(m_timeLimit.count()));
    }
}

bool TModuleQuery::IsSecretColumn(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                  const QString &column)
{
    // Only table 1 has secret columns. Password is matched case-insensitively for frmEmployee, and
    // any field with the PasswordText control type also counts.
    if (tableNo != 1)
        return false;
    const TModuleClass *module = md.Modules.GetModuleByNo(moduleNo);
    if (module && module->ModuleCode == u"frmEmployee" && column.compare(u"Password", Qt::CaseInsensitive) == 0)
        return true;
    const TModuleFieldClass *field = md.Fields.GetModuleField(moduleNo, tableNo, column);
    return field && field->ControlTypeCode == u"PasswordText";
}

QByteArray TModuleQuery::Rows(TSqliteStatement &statement, const TModuleMetadata &md, int32_t moduleNo,
                              int32_t tableNo, bool withholdSecrets)
{
    // When secrets are not withheld, the empty function is passed on.
    SqlitePacket::TColumnWithheld withheld;
    if (withholdSecrets)
        withheld = [&md, moduleNo, tableNo](const QString &column) {
            return IsSecretColumn(md, moduleNo, tableNo, column);
        };
    // A column's type is its field's data type code. Failing that, it is the code of the field
    // reached by following the reference from RefModuleNo and the field's original name. Unknown
    // columns get an empty type.
    return SqlitePacket::ToPacket(statement, [&md, moduleNo, tableNo](const QString &column) {
        const TModuleFieldClass *field = md.Fields.GetModuleField(moduleNo, tableNo, column);
        if (!field)
            return QString();
        if (!field->FieldDataTypeCode.isEmpty())
            return field->FieldDataTypeCode;
        int32_t refModule = field->RefModuleNo;
        QString name = GetModuleFieldOriName(*field);
        TModuleFieldClass *final = nullptr;
        return md.Fields.FollowFieldReference(refModule, name, final) && final ? final->FieldDataTypeCode : QString();
    }, withheld);
}
