#include "appserver/queries/modulequery.h"

#include "appserver/sql/constantjoins.h"
#include "appserver/sql/orderlistsplit.h"
#include "appserver/sessions/readrights.h"
#include "appserver/sql/rowgrouping.h"
#include "appserver/accountsets/serverclock.h"
#include "appserver/sql/sqlauthorizer.h"
#include "appserver/sql/sqlitepacket.h"
#include "appserver/sql/sqltokenizer.h"
#include "metadata/core/financefields.h"
#include "metadata/core/moduleselectsql.h"
#include "platform/errors.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/sidebyside.h"

#include <QRegularExpression>
#include <QSet>
#include <limits>

namespace {

QString Bracketed(const QString &name)
{
    return u'[' + QString(name).replace(u']', QStringLiteral("]]")) + u']';
}

TSqlNodes TopLevel(const QString &sql)
{
    return TSqlTokenizer::parse(sql, TSqlAdapter::MaxTokens, TSqlAdapter::MaxNesting);
}

// Position of the first top-level word, -1 when there is none.
int FirstTopLevelWord(const TSqlNodes &nodes, std::initializer_list<QStringView> words)
{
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
    flush();
    return names;
}

// The names that key one order of a module: its order number and a single primary key.
QStringList OrderKeys(const TModuleClass *module)
{
    QStringList keys;
    if (!module)
        return keys;
    for (const QString &key :
         {module->OrderNoField, module->PrimaryKeyFieldIsMulti ? QString() : module->PrimaryKeyField})
        if (!key.isEmpty())
            keys << key;
    return keys;
}

} // namespace

TModuleQuery::TModuleQuery(const TAccountSetModel &model, const TServerClock &clock)
    : m_model(model), m_clock(clock), m_withheld(TWithheldColumns::Of(model))
{
    const TModuleMetadata &md = model.Metadata();
    for (const auto &module : md.Modules.Items()) {
        if (module->ModuleCode == u"frmEmployee")
            m_secretNames.insert(QStringLiteral("password"));
        for (const TModuleFieldClass *field : md.Fields.TableFields(module->ModuleNo, 1))
            if (IsSecretColumn(md, module->ModuleNo, 1, field->FieldName))
                m_secretNames.insert(field->FieldName.toLower());
    }
}

void TModuleQuery::RefuseSecretColumnNames(const QString &fragment) const
{
    if (m_secretNames.isEmpty() || fragment.trimmed().isEmpty())
        return;
    for (const TSqlToken &t : TSqlTokenizer::tokenize(fragment, TSqlAdapter::MaxTokens)) {
        const bool name = t.kind == TSqlTokenKind::Word || t.kind == TSqlTokenKind::BracketId ||
                          t.kind == TSqlTokenKind::QuotedId;
        if (name && m_secretNames.contains(TSqlTokenizer::bareName(t).toLower()))
            TSqlTokenizer::refuse(QStringLiteral("\"%1\" holds secrets: an SQL fragment may not name it")
                                      .arg(TSqlTokenizer::bareName(t)),
                                  t);
    }
}

QString TModuleQuery::BaseStatement(int32_t moduleNo, int32_t tableNo, TModuleStatement kind) const
{
    const TModuleSQLClass *entry = m_model.Metadata().SQLs.GetModuleSQL(moduleNo, tableNo);
    if (!entry)
        return {};
    if (kind == TModuleStatement::WithReferences && !entry->RefFieldSQLStatement.isEmpty())
        return entry->RefFieldSQLStatement;
    if (!entry->NullRefFieldSQLStatement.isEmpty())
        return entry->NullRefFieldSQLStatement;
    return entry->SQLStatement;
}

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

QString TModuleQuery::Qualified(const QString &condition, const QString &alias)
{
    const std::vector<TSqlToken> tokens = TSqlTokenizer::tokenize(condition, TSqlAdapter::MaxTokens);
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
        const bool ownName =
            t.kind == TSqlTokenKind::Word && !TSqlTokenizer::isKeyword(t.text) && startsTerm &&
            !(after && (after->kind == TSqlTokenKind::Dot || after->kind == TSqlTokenKind::Open)) &&
            isOwnColumn(t.text);
        if (ownName)
            out += alias + u'.';
        out += t.text;
        before2 = before;
        before = &t;
    }
    return out;
}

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
    if (sql.isEmpty())
        throw EServerError(QStringLiteral("Table %1 of module %2 has no select statement.").arg(tableNo).arg(moduleNo));
    QString clientWhere = ContinuedCondition(texts.Where);
    for (const QString *text :
         {static_cast<const QString *>(&clientWhere), &texts.GroupBy, &texts.FieldList, &texts.OrderBy}) {
        if (!text->trimmed().isEmpty())
            TSqlAdapter::checkClientFragment(*text);
    }
    RefuseAllButColumnNames(texts.FieldList, false);
    RefuseAllButColumnNames(texts.OrderBy, true);
    const QString &nl = SqlLineBreak();
    // No client text may name a secret column; what the statement itself reads of one is
    // withheld from every answer by the answer's column name.
    for (const QString *text : {&texts.Where, &texts.GroupBy, &texts.FieldList, &texts.OrderBy})
        RefuseSecretColumnNames(*text);

    QStringList conditions;
    const TModuleSQLClass *entry = m_model.Metadata().SQLs.GetModuleSQL(moduleNo, tableNo);
    const QString fixed = entry ? entry->SQLCondition : QString();
    // A plain table is read under the alias "a" (table 1) or "b" (the others).
    const bool plain = entry && !entry->TableName.contains(u' ');
    const QString alias = tableNo == 1 ? QStringLiteral("a") : QStringLiteral("b");
    if (!fixed.trimmed().isEmpty())
        conditions << u'(' + (plain ? Qualified(fixed, alias) : fixed) + u')';
    // The client's bare names of the table's own columns read that table, not a joined one
    // that shares the name.
    QString fieldList = texts.FieldList, orderBy = texts.OrderBy;
    if (const TSchemaTable *own =
            plain ? m_model.Schema().TableOf(m_model.Metadata(), moduleNo, tableNo) : nullptr) {
        const auto isOwnColumn = [own](QStringView name) { return own->Column(name) != nullptr; };
        clientWhere = QualifiedOwnColumns(clientWhere, alias, isOwnColumn);
        fieldList = QualifiedOwnColumns(fieldList, alias, isOwnColumn);
        orderBy = QualifiedOwnColumns(orderBy, alias, isOwnColumn);
    }
    QString where;
    static const QRegularExpression leadingAnd(QStringLiteral("^\\s*and\\s+"), QRegularExpression::CaseInsensitiveOption);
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
        sql.replace(QStringLiteral("%s"), where.isEmpty() ? QStringLiteral("1=1") : where);
    } else if (!where.isEmpty()) {
        const TSqlNodes nodes = TopLevel(sql);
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
        sql = QStringLiteral("select ") + fieldList + nl + u' ' + sql.mid(from);
        if (!texts.GroupBy.trimmed().isEmpty())
            sql += nl + QStringLiteral(" group by ") + texts.GroupBy;
        if (!orderBy.trimmed().isEmpty())
            sql += nl + QStringLiteral(" order by ") + orderBy;
        return sql;
    }
    if (!texts.GroupBy.trimmed().isEmpty()) {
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
    // Grouped by the module's own key (an order's number), each group is one record (the
    // order list without its detail rows): a column with one value in the group keeps it.
    // Any other grouping answers the grouped columns and the sums only, nothing that might
    // hold just one of its rows' values.
    bool groupIsOneOrder = false;
    for (const QString &key : OrderKeys(m_model.Metadata().Modules.GetModuleByNo(moduleNo)))
        groupIsOneOrder = groupIsOneOrder || grouped.contains(key.toLower());
    TSqliteStatement probe = Prepare(db, inner);
    QStringList columns;
    for (int c = 0; c < probe.ColumnCount(); ++c) {
        const QString name = probe.ColumnName(c);
        const QString column = QStringLiteral("g.") + Bracketed(name);
        const TModuleFieldClass *field = m_model.Metadata().Fields.GetModuleField(moduleNo, tableNo, name);
        if (grouped.contains(name.toLower()))
            columns << column + QStringLiteral(" as ") + Bracketed(name);
        else if (field && field->SumFlag)
            columns << QStringLiteral("sum(%1) as %2").arg(column, Bracketed(name));
        else if (groupIsOneOrder)
            columns << QStringLiteral("case when min(%1)=max(%1) then min(%1) end as %2").arg(column, Bracketed(name));
    }
    const QString &nl = SqlLineBreak();
    return QStringLiteral("select ") + columns.join(u',') + nl + QStringLiteral(" from (") + nl + inner + nl +
           QStringLiteral(" ) g") + nl + QStringLiteral(" group by ") + grouping;
}

TSqlAuthorizer::Options TModuleQuery::AuthorizerOptions(const THiddenReads &hidden) const
{
    TSqlAuthorizer::Options options;
    options.isKnownIdentifier = [this](QStringView table, QStringView column) {
        return m_model.Schema().IsKnown(table, column);
    };
    if (hidden.Secrets || hidden.Finance)
        options.isHiddenColumn = [this, hidden](QStringView table, QStringView column) {
            const QString key = TWithheldColumns::Key(table, column);
            return (hidden.Secrets && m_withheld.Secret.contains(key)) ||
                   (hidden.Finance && m_withheld.Finance.contains(key));
        };
    if (hidden.ReadableTables)
        options.isReadableTable = [tables = hidden.ReadableTables](QStringView table) {
            return tables->contains(table.toString().toLower());
        };
    return options;
}

THiddenReads TModuleQuery::HiddenReads(TSqliteDatabase &db, bool clientTexts) const
{
    return {clientTexts, CallHidesFinance(m_model, db),
            clientTexts ? CallReadableTables(m_model, db) : std::shared_ptr<const QSet<QString>>()};
}

QSet<QString> TModuleQuery::BaseTables(TSqliteDatabase &db, int32_t moduleNo, int32_t tableNo,
                                       TModuleStatement kind) const
{
    const QString key = QStringLiteral("%1,%2,%3").arg(moduleNo).arg(tableNo).arg(int(kind));
    {
        const std::lock_guard lock(m_baseTablesLock);
        if (const auto found = m_baseTables.constFind(key); found != m_baseTables.cend())
            return *found;
    }
    QSet<QString> tables;
    TSqlAuthorizer::Options options = AuthorizerOptions({});
    options.isKnownIdentifier = [this, &tables](QStringView table, QStringView column) {
        tables.insert(table.toString().toLower());
        return m_model.Schema().IsKnown(table, column);
    };
    PrepareWith(db, Compose(moduleNo, tableNo, kind, {}, db), options);
    const std::lock_guard lock(m_baseTablesLock);
    m_baseTables.insert(key, tables);
    return tables;
}

void TModuleQuery::RefuseAllButColumnNames(const QString &list, bool orderBy) const
{
    if (list.trimmed().isEmpty())
        return;
    // A plain name reads a column of the statement's own tables, or the statement does not
    // compile: the module's columns, whatever joined table the statement finds them in.
    const auto isName = [](const TSqlToken &t) {
        return (t.kind == TSqlTokenKind::Word && !TSqlTokenizer::isKeyword(t.text)) ||
               t.kind == TSqlTokenKind::BracketId || t.kind == TSqlTokenKind::QuotedId;
    };
    std::vector<TSqlToken> tokens;
    for (const TSqlToken &t : TSqlTokenizer::tokenize(list, TSqlAdapter::MaxTokens))
        if (!t.isBlank())
            tokens.push_back(t);
    size_t first = 0;
    // A field list may ask for the first rows only, or for distinct rows.
    if (!orderBy && tokens.size() > 1 && tokens[0].isWord(u"top") && tokens[1].kind == TSqlTokenKind::Number)
        first = 2;
    else if (!orderBy && !tokens.empty() && tokens[0].isWord(u"distinct"))
        first = 1;
    std::vector<TSqlToken> item;
    const auto check = [&] {
        // name | alias "." name; then for an order-by "asc" or "desc", for a field list the
        // name it is answered under ("as" name, or the name alone)
        size_t n = item.size();
        if (orderBy && n > 1 && (item[n - 1].isWord(u"asc") || item[n - 1].isWord(u"desc")))
            --n;
        if (!orderBy && n > 2 && item[n - 2].isWord(u"as") && isName(item[n - 1]))
            n -= 2;
        else if (!orderBy && (n == 2 || n == 4) && isName(item[n - 1]))
            --n;
        const bool plain = (n == 1 && isName(item[0])) ||
                           (n == 3 && isName(item[0]) && item[1].kind == TSqlTokenKind::Dot && isName(item[2]));
        if (!plain)
            throw EAppError(QStringLiteral("The %1 may hold only column names of the module's table: \"%2\"")
                                .arg(orderBy ? QStringLiteral("order-by") : QStringLiteral("field list"), list));
        item.clear();
    };
    for (size_t i = first; i < tokens.size(); ++i) {
        if (tokens[i].kind == TSqlTokenKind::Comma)
            check();
        else
            item.push_back(tokens[i]);
    }
    check();
}

TSqliteStatement TModuleQuery::Prepare(TSqliteDatabase &db, const QString &tsql, const THiddenReads &hidden) const
{
    return PrepareWith(db, tsql, AuthorizerOptions(hidden));
}

TSqliteStatement TModuleQuery::PrepareWith(TSqliteDatabase &db, const QString &tsql,
                                           const TSqlAuthorizer::Options &options) const
{
    TSqlAdapter::Options adapterOptions;
    adapterOptions.isTextColumn = [this](QStringView column) { return m_model.IsTextColumn(column); };
    adapterOptions.isDateOnlyColumn = [this](QStringView column) { return m_model.IsDateOnlyColumn(column); };
    adapterOptions.now = [this] { return m_clock.Now(); };
    const QString sqlite = TSqlAdapter(adapterOptions).toSqlite(tsql);
    TSqlStatement statement = TSqlAuthorizer(options).prepare(db.Handle(), sqlite);
    return TSqliteStatement(db.Handle(), statement.release());
}

QByteArray TModuleQuery::Packet(TSqliteDatabase &db, int32_t moduleNo, int32_t tableNo, TModuleStatement kind,
                                const TClientSqlTexts &texts) const
{
    // Secret columns never leave the server, whatever a statement names them (the log-in is
    // proved to it): the statement reads none, and its answer carries none.
    const bool withhold = true;
    // A text of the client's reads only the tables of the modules the call may read, besides
    // those the module's own statement reads.
    const bool clientTexts = !texts.Where.trimmed().isEmpty() || !texts.GroupBy.trimmed().isEmpty() ||
                             !texts.FieldList.trimmed().isEmpty() || !texts.OrderBy.trimmed().isEmpty();
    THiddenReads hidden = HiddenReads(db, clientTexts);
    hidden.Secrets = withhold;
    if (hidden.ReadableTables) {
        auto tables = std::make_shared<QSet<QString>>(*hidden.ReadableTables);
        tables->unite(BaseTables(db, moduleNo, tableNo, kind));
        hidden.ReadableTables = std::move(tables);
    }
    // The module's finance fields the statement computes rather than reads (a report's profit)
    // are emptied in the answer as well.
    // Before an employee's log-in, the employees' rows carry only what the log-in dialog shows.
    const auto answered = [&](QByteArray rows) {
        const TModuleClass *module = m_model.Metadata().Modules.GetModuleByNo(moduleNo);
        if (!module)
            return rows;
        if (hidden.Finance)
            rows = WithColumnsEmptied(rows, FinanceFieldNames(m_model.Metadata(), *module, tableNo));
        if (module->ModuleCode == u"frmEmployee" && CallIsWithoutEmployee())
            rows = WithColumnsEmptiedBut(rows, [module](const QString &column) {
                return IsLogInDialogColumn(*module, column);
            });
        return rows;
    };
    // A list of one row per order is grouped from its rows as they come.
    if (!texts.GroupBy.trimmed().isEmpty()) {
        if (std::optional<QByteArray> rows = GroupedOrders(db, moduleNo, tableNo, kind, texts, withhold, hidden))
            return answered(*std::move(rows));
    }
    TSqliteStatement statement = Prepare(db, Compose(moduleNo, tableNo, kind, texts, db), hidden);
    const bool wholeTable = texts.Where.trimmed().isEmpty() && texts.GroupBy.trimmed().isEmpty() &&
                            texts.FieldList.trimmed().isEmpty() && texts.OrderBy.trimmed().isEmpty();
    if (wholeTable) {
        if (std::optional<QByteArray> rows = RowsSideBySide(db, statement, moduleNo, tableNo, withhold, hidden))
            return answered(*std::move(rows));
    }
    // Under a condition of the client's the union's first row may lie far in; every row of it
    // is read side by side.
    if (texts.Where.trimmed().isEmpty() && texts.GroupBy.trimmed().isEmpty() && texts.FieldList.trimmed().isEmpty() &&
        texts.OrderBy.trimmed().isEmpty()) {
        if (std::optional<QByteArray> rows = UnionPartsSideBySide(db, statement, moduleNo, tableNo, withhold, hidden))
            return answered(*std::move(rows));
    }
    const TModuleMetadata &md = m_model.Metadata();
    QByteArray rows;
    RunWithinTimeLimit(db, [&] { rows = Rows(statement, md, moduleNo, tableNo, withhold); });
    return answered(std::move(rows));
}

namespace {

[[noreturn]] void StoppedByTimeLimit(std::chrono::milliseconds limit)
{
    throw EAppError(QStringLiteral("The query was stopped: it ran past the server's time limit of %1 ms for one "
                                   "statement.")
                        .arg(limit.count()));
}

// A select that reads its first table's rows each on its own, in the table's order as far
// as the text tells: no condition, grouping, ordering, limit, set operation, DISTINCT,
// window or aggregate call anywhere in it.
bool ReadsRowByRow(const QString &sqlite)
{
    try {
        const TSqlNodes nodes = TopLevel(sqlite);
        const size_t first = TSqlTokenizer::skipBlanks(nodes, 0, nodes.size());
        if (first >= nodes.size() || !nodes[first].isWord(u"select"))
            return false;
        if (FirstTopLevelWord(nodes, {u"where", u"group", u"order", u"having", u"limit", u"union", u"except",
                                      u"intersect", u"distinct", u"window", u"values"}) >= 0)
            return false;
        const std::vector<TSqlToken> tokens = TSqlTokenizer::tokenize(sqlite, TSqlAdapter::MaxTokens);
        static const QStringList aggregates = {QStringLiteral("count"), QStringLiteral("sum"), QStringLiteral("min"),
                                               QStringLiteral("max"), QStringLiteral("avg"), QStringLiteral("total"),
                                               QStringLiteral("group_concat"), QStringLiteral("string_agg")};
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i].isWord(u"over"))
                return false;
            if (tokens[i].kind != TSqlTokenKind::Word || !aggregates.contains(tokens[i].text.toString().toLower()))
                continue;
            size_t j = i + 1;
            while (j < tokens.size() && tokens[j].isBlank())
                ++j;
            if (j < tokens.size() && tokens[j].kind == TSqlTokenKind::Open)
                return false;
        }
        return true;
    } catch (const EAppError &) {
        return false;
    }
}

// SQLite's outline of how it runs a statement, a line per step.
QStringList PlanOf(TSqliteDatabase &db, const QString &sqlite)
{
    TSqliteStatement plan = db.Prepare(QStringLiteral("explain query plan ") + sqlite);
    QStringList lines;
    while (plan.Step())
        lines << plan.Text(3);
    return lines;
}

// One statement prepared on the writer's connection and on readers of their own, each read
// under the time limit, so that the parts of a long read go side by side.
struct TSideBySideReads {
    std::vector<TSqliteDatabase *> connections;
    std::vector<TSqliteStatement> statements;
    std::vector<TSqliteStatement *> reads;
    std::vector<std::unique_ptr<TSqliteTimeLimit>> limits;

    // After a read failed: the time limit's own error when a read ran into it.
    void raiseIfStopped(std::chrono::milliseconds limit) const
    {
        for (const auto &each : limits)
            if (each->Exceeded())
                StoppedByTimeLimit(limit);
    }
};

// Nothing when a reader cannot be had: a further connection that cannot be opened (no file
// handle left, say) costs only the speed, since the one statement reads the rows anyway.
std::unique_ptr<TSideBySideReads> OpenSideBySide(TSqliteDatabase &db, const TSqlAuthorizer &authorizer,
                                                 const QString &text, size_t readerCount,
                                                 std::chrono::milliseconds timeLimit)
{
    auto sides = std::make_unique<TSideBySideReads>();
    sides->connections.push_back(&db);
    sides->statements.reserve(readerCount);
    try {
        for (size_t i = 1; i < readerCount; ++i) {
            TSqliteDatabase *reader = db.Reader(i - 1);
            if (!reader)
                return nullptr;
            sides->connections.push_back(reader);
        }
        for (size_t i = 0; i < readerCount; ++i) {
            TSqlStatement prepared = authorizer.prepare(sides->connections[i]->Handle(), text);
            sides->statements.emplace_back(sides->connections[i]->Handle(), prepared.release());
        }
    } catch (const EAppError &) {
        return nullptr;
    }
    for (TSqliteStatement &s : sides->statements)
        sides->reads.push_back(&s);
    for (TSqliteDatabase *connection : sides->connections)
        sides->limits.push_back(std::make_unique<TSqliteTimeLimit>(*connection, timeLimit));
    return sides;
}

} // namespace

std::optional<QByteArray> TModuleQuery::RowsSideBySide(TSqliteDatabase &db, const TSqliteStatement &statement,
                                                       int32_t moduleNo, int32_t tableNo, bool withholdSecrets,
                                                       const THiddenReads &hidden) const
{
    // The other connections see what is committed: a transaction open here would hide its
    // writes from them. The server's one call lock keeps anyone from writing meanwhile.
    if (!db.InAutocommit() || statement.ParameterCount() != 0)
        return std::nullopt;
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleSQLClass *entry = md.SQLs.GetModuleSQL(moduleNo, tableNo);
    if (!entry || entry->TableName.contains(u' ') || !entry->SQLCondition.trimmed().isEmpty())
        return std::nullopt;
    const TSchemaTable *own = m_model.Schema().TableOf(md, moduleNo, tableNo);
    if (!own || own->Column(u"_rowid_"))
        return std::nullopt;
    const QString whole = statement.Sql();
    if (!ReadsRowByRow(whole))
        return std::nullopt;

    // Each end alone, which SQLite finds at the end of the table's tree instead of scanning it.
    const QString table = u'"' + QString(own->Name).replace(u'"', QStringLiteral("\"\"")) + u'"';
    TSqliteStatement ends = db.Prepare(QStringLiteral("select (select min(_rowid_) from %1), (select max(_rowid_) from %1)")
                                           .arg(table));
    if (!ends.Step() || ends.IsNull(0))
        return std::nullopt;
    const __int128 low = ends.Int64(0), span = __int128(ends.Int64(1)) - low + 1;
    if (low + span > std::numeric_limits<qint64>::max()) // the last span's end must be a row id
        return std::nullopt;
    ends.Reset();
    const size_t readerCount = size_t(std::min<__int128>(__int128(SideBySideThreads()), span / MinRowsPerPiece));
    if (readerCount < 2)
        return std::nullopt;
    // Several spans a reader, so that one slowed down holds the others up less.
    const size_t spanCount =
        std::max(readerCount, size_t(std::min<__int128>(__int128(readerCount * SpansPerReader), span / MinRowsPerSpan)));

    // The text was checked as a whole already; what is added reads the own table's row id.
    TSqlAuthorizer::Options authorizerOptions = AuthorizerOptions(hidden);
    authorizerOptions.isKnownIdentifier = [this, own](QStringView table, QStringView column) {
        return (table.compare(own->Name, Qt::CaseInsensitive) == 0 &&
                column.compare(u"ROWID", Qt::CaseInsensitive) == 0) ||
               m_model.Schema().IsKnown(table, column);
    };
    const TSqlAuthorizer authorizer(authorizerOptions);

    // The joins of the helper tables that give the typed empty columns give every row the same
    // values: they are read once here, and the spans read the rest.
    std::optional<TConstantJoins> split =
        SplitConstantJoins(whole, statement.ColumnCount(), [this](const QString &name) {
            const TSchemaTable *table = m_model.Schema().Table(name);
            return table && table->Helper;
        });
    std::optional<TSqliteStatement> values;
    if (split) {
        try {
            // One row, unless a join repeats the rows (a helper table holding a key twice).
            TSqliteStatement rows(db.Handle(),
                                  authorizer.prepare(db.Handle(), QStringLiteral("select count(*) from (") +
                                                                      split->Values + u')')
                                      .release());
            if (rows.Step() && rows.Int64(0) == 1) {
                values.emplace(db.Handle(), authorizer.prepare(db.Handle(), split->Values).release());
                if (!values->Step())
                    values.reset();
            }
        } catch (const EAppError &) {
            values.reset();
        }
        if (!values)
            split.reset();
    }
    const QString text = split ? split->Reduced : whole;

    // Each span of row ids is read by the same statement. Over a span it must run as the
    // whole one does, the table's row-id order outermost and every other step the same, so
    // that the spans one after another are its rows in its order.
    const QString alias = tableNo == 1 ? QStringLiteral("a") : QStringLiteral("b");
    const QString spanned = text + SqlLineBreak() + QStringLiteral(" where ") + alias +
                            QStringLiteral("._rowid_ >= ?1 and ") + alias + QStringLiteral("._rowid_ < ?2");
    const QStringList plan = PlanOf(db, text), part = PlanOf(db, spanned);
    if (plan.isEmpty() || plan.size() != part.size() || plan[0] != QStringLiteral("SCAN ") + alias ||
        !part[0].startsWith(QStringLiteral("SEARCH ") + alias + QStringLiteral(" USING INTEGER PRIMARY KEY")) ||
        plan.mid(1) != part.mid(1))
        return std::nullopt;

    const std::unique_ptr<TSideBySideReads> sides = OpenSideBySide(db, authorizer, spanned, readerCount, m_timeLimit);
    if (!sides)
        return std::nullopt;
    std::vector<SqlitePacket::TRowSpan> spans;
    for (size_t i = 0; i < spanCount; ++i)
        spans.emplace_back(qint64(low + span * __int128(i) / __int128(spanCount)),
                           qint64(low + span * __int128(i + 1) / __int128(spanCount)));
    try {
        // A span of row ids holds at most as many rows (joins aside).
        const uint32_t expected = uint32_t(std::min<__int128>(span / __int128(spanCount) + 1, UINT32_MAX));
        SqlitePacket::TFixedColumns fixed;
        if (split)
            fixed = {&statement, split->ReducedColumn, &*values};
        return SqlitePacket::ToPacket(sides->reads, spans, ColumnTypes(md, moduleNo, tableNo),
                                      withholdSecrets ? WithheldColumns(md, moduleNo, tableNo)
                                                      : SqlitePacket::TColumnWithheld(),
                                      expected, split ? &fixed : nullptr);
    } catch (const EAppError &) {
        sides->raiseIfStopped(m_timeLimit);
        throw;
    }
}

namespace {

// Where a node of the tree ends in its text.
int EndOf(const TSqlNode &node)
{
    const TSqlToken &last = node.isGroup() ? node.close : node.token;
    return last.position + int(last.text.size());
}

} // namespace

std::optional<QByteArray> TModuleQuery::UnionPartsSideBySide(TSqliteDatabase &db, const TSqliteStatement &statement,
                                                             int32_t moduleNo, int32_t tableNo,
                                                             bool withholdSecrets, const THiddenReads &hidden) const
{
    if (!db.InAutocommit() || statement.ParameterCount() != 0)
        return std::nullopt;
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleSQLClass *entry = md.SQLs.GetModuleSQL(moduleNo, tableNo);
    if (!entry || !entry->TableName.trimmed().startsWith(u'('))
        return std::nullopt;
    const QString whole = statement.Sql();
    // The statement's first table is a bracketed union of plain selects ("union all" only).
    std::vector<std::pair<int, QString>> edits; // text put in at a position, the last first
    size_t partCount = 0;
    try {
        const TSqlNodes nodes = TopLevel(whole);
        size_t i = TSqlTokenizer::skipBlanks(nodes, 0, nodes.size());
        if (i >= nodes.size() || !nodes[i].isWord(u"select"))
            return std::nullopt;
        while (i < nodes.size() && !nodes[i].isWord(u"from"))
            ++i;
        i = i < nodes.size() ? TSqlTokenizer::skipBlanks(nodes, i + 1, nodes.size()) : i;
        if (i >= nodes.size() || nodes[i].kind != TSqlNode::Kind::Paren)
            return std::nullopt;
        const TSqlNodes &inner = nodes[i].children;
        // The parts between the "union all"s.
        std::vector<std::pair<size_t, size_t>> parts;
        size_t begin = 0;
        for (size_t j = 0; j <= inner.size(); ++j) {
            if (j < inner.size()) {
                const TSqlNode &n = inner[j];
                if (n.isWord(u"except") || n.isWord(u"intersect"))
                    return std::nullopt;
                if (!n.isWord(u"union"))
                    continue;
                const size_t all = TSqlTokenizer::skipBlanks(inner, j + 1, inner.size());
                if (all >= inner.size() || !inner[all].isWord(u"all"))
                    return std::nullopt;
                parts.emplace_back(begin, j);
                begin = all + 1;
                j = all;
            } else {
                parts.emplace_back(begin, j);
            }
        }
        if (parts.size() < 2)
            return std::nullopt;
        partCount = parts.size();
        for (size_t k = 0; k < parts.size(); ++k) {
            const auto [from, to] = parts[k];
            const size_t first = TSqlTokenizer::skipBlanks(inner, from, to);
            if (first >= to || !inner[first].isWord(u"select"))
                return std::nullopt;
            size_t last = to;
            while (last > first && inner[last - 1].isBlank())
                --last;
            std::optional<size_t> where;
            for (size_t j = first; j < last; ++j) {
                const TSqlNode &n = inner[j];
                for (QStringView w : {u"group", u"order", u"having", u"limit", u"window", u"values"})
                    if (n.isWord(w))
                        return std::nullopt;
                if (n.isWord(u"where")) {
                    if (where)
                        return std::nullopt;
                    where = j;
                }
            }
            // Part k reads its rows only for the span (k, k + 1): a test of the parameters
            // alone, which SQLite makes once before it reads a row.
            const QString mine = QStringLiteral("?1 <= %1 and %1 < ?2").arg(k);
            if (where) {
                edits.emplace_back(EndOf(inner[*where]), QStringLiteral(" ("));
                edits.emplace_back(EndOf(inner[last - 1]), QStringLiteral(") and ") + mine);
            } else {
                edits.emplace_back(EndOf(inner[last - 1]), QStringLiteral(" where ") + mine);
            }
        }
    } catch (const EAppError &) {
        return std::nullopt;
    }
    const size_t readerCount = std::min(SideBySideThreads(), partCount);
    if (readerCount < 2)
        return std::nullopt;
    QString spanned = whole;
    std::stable_sort(edits.begin(), edits.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[at, text] : edits)
        spanned.insert(at, text);
    // Each part must be read as the whole statement reads it.
    const QStringList plan = PlanOf(db, whole), part = PlanOf(db, spanned);
    if (plan.isEmpty() || plan != part)
        return std::nullopt;

    const TSqlAuthorizer authorizer(AuthorizerOptions(hidden));
    const std::unique_ptr<TSideBySideReads> sides = OpenSideBySide(db, authorizer, spanned, readerCount, m_timeLimit);
    if (!sides)
        return std::nullopt;
    std::vector<SqlitePacket::TRowSpan> spans;
    for (size_t k = 0; k < partCount; ++k)
        spans.emplace_back(qint64(k), qint64(k + 1));
    try {
        // The columns no field types take the type of the union's first value, as the one
        // statement takes it.
        TSqliteStatement first = db.Prepare(whole);
        const SqlitePacket::TFirstRow firstRow{&first, first.Step()};
        return SqlitePacket::ToPacket(sides->reads, spans, ColumnTypes(md, moduleNo, tableNo),
                                      withholdSecrets ? WithheldColumns(md, moduleNo, tableNo)
                                                      : SqlitePacket::TColumnWithheld(),
                                      0, nullptr, &firstRow);
    } catch (const EAppError &) {
        sides->raiseIfStopped(m_timeLimit);
        throw;
    }
}

QString TModuleQuery::OrderKeyOfGrouping(int32_t moduleNo, const QString &groupBy) const
{
    const QSet<QString> grouped = ListedNames(Unqualified(groupBy));
    if (grouped.size() != 1)
        return {};
    for (const QString &key : OrderKeys(m_model.Metadata().Modules.GetModuleByNo(moduleNo)))
        if (grouped.contains(key.toLower()))
            return key;
    return {};
}

std::optional<QByteArray> TModuleQuery::GroupedOrders(TSqliteDatabase &db, int32_t moduleNo, int32_t tableNo,
                                                      TModuleStatement kind, const TClientSqlTexts &texts,
                                                      bool withholdSecrets, const THiddenReads &hidden) const
{
    if (!m_groupOrdersInMemory || !texts.FieldList.trimmed().isEmpty() || !texts.OrderBy.trimmed().isEmpty())
        return std::nullopt;
    const QString key = OrderKeyOfGrouping(moduleNo, texts.GroupBy);
    if (key.isEmpty())
        return std::nullopt;
    // The grouped statement is composed as ever, which checks the client's texts; its rows
    // are those of the statement without the grouping.
    Compose(moduleNo, tableNo, kind, texts, db);
    TClientSqlTexts ungrouped = texts;
    ungrouped.GroupBy.clear();
    TSqliteStatement rows = Prepare(db, Compose(moduleNo, tableNo, kind, ungrouped, db), hidden);
    // The columns as the grouped statement answers them (GroupedStatement): the key, the
    // summed fields summed, every other column its one value.
    const TModuleMetadata &md = m_model.Metadata();
    std::vector<TGroupedColumn> columns;
    QSet<QString> names;
    int keys = 0;
    for (int c = 0; c < rows.ColumnCount(); ++c) {
        const QString name = rows.ColumnName(c);
        // The grouped statement reads a name twice as its first column of that name.
        if (names.contains(name.toLower()))
            return std::nullopt;
        names.insert(name.toLower());
        const TModuleFieldClass *field = md.Fields.GetModuleField(moduleNo, tableNo, name);
        if (name.compare(key, Qt::CaseInsensitive) == 0) {
            columns.push_back({c, TGroupedColumn::TKind::Key});
            ++keys;
        } else if (field && field->SumFlag) {
            columns.push_back({c, TGroupedColumn::TKind::Sum});
        } else {
            columns.push_back({c, TGroupedColumn::TKind::OneValue});
        }
    }
    if (keys != 1)
        return std::nullopt;
    QByteArray packet;
    if (std::optional<QByteArray> split = OrdersReadApart(db, rows, key, columns, moduleNo, tableNo, withholdSecrets,
                                                          hidden))
        return split;
    RunWithinTimeLimit(db, [&] {
        packet = GroupedRowsPacket(db, rows, columns, ColumnTypes(md, moduleNo, tableNo),
                                   withholdSecrets ? WithheldColumns(md, moduleNo, tableNo)
                                                   : SqlitePacket::TColumnWithheld());
    });
    return packet;
}

std::optional<QByteArray>
TModuleQuery::OrdersReadApart(TSqliteDatabase &db, const TSqliteStatement &rows, const QString &key,
                              const std::vector<TGroupedColumn> &columns, int32_t moduleNo, int32_t tableNo,
                              bool withholdSecrets, const THiddenReads &hidden) const
{
    // The summed columns add up every detail row: they are read with the detail rows.
    QSet<QString> summed;
    for (const TGroupedColumn &c : columns)
        if (c.Kind == TGroupedColumn::TKind::Sum)
            summed.insert(rows.ColumnName(c.Source).toLower());
    std::optional<TOrderListSplit> split;
    try {
        split = SplitOrderList(rows.Sql(), key, summed, db);
    } catch (const EAppError &) {
        return std::nullopt;
    }
    if (!split || split->Sources.size() != size_t(rows.ColumnCount()))
        return std::nullopt;
    const TSqlAuthorizer authorizer(AuthorizerOptions(hidden));
    // The statements, each on a connection of its own where several can be had: the detail rows
    // in spans of the keys (bounded by the first kind's order keys) and the orders' own
    // columns; they see what is committed, so not while this connection is in a transaction.
    std::vector<TSqliteDatabase *> connections{&db};
    std::vector<QVariant> bounds; // between the spans of the keys, in the keys' order
    bool orderSpans = false;      // the orders' own columns read in the spans as well
    if (db.InAutocommit() && SideBySideThreads() > 1) {
        try {
            const QString quote = QStringLiteral("\"");
            const auto quoted = [&](const QString &name) {
                return quote + QString(name).replace(quote, QStringLiteral("\"\"")) + quote;
            };
            TSqliteStatement count = db.Prepare(QStringLiteral("select count(*) from %1").arg(quoted(split->KeyTable)));
            const qint64 keys = count.Step() ? count.Int64(0) : 0;
            // Half the threads for the detail rows' spans, half for the orders'.
            const size_t spans = size_t(
                std::clamp<qint64>(keys / MinRowsPerPiece, 1, qint64(std::max<size_t>(SideBySideThreads() / 2, 1))));
            TSqliteStatement at = db.Prepare(QStringLiteral("select %1 from %2 where %1 is not null order by %1 "
                                                            "limit 1 offset ?1")
                                                 .arg(quoted(split->KeyColumn), quoted(split->KeyTable)));
            for (size_t i = 1; i < spans; ++i) {
                at.Reset();
                at.Bind(1, keys * qint64(i) / qint64(spans));
                if (at.Step() && at.Type(0) == TSqliteType::Integer &&
                    (bounds.empty() || bounds.back().toLongLong() < at.Int64(0)))
                    bounds.emplace_back(at.Int64(0));
            }
            // Each span must read its rows as the whole statement does.
            if (!bounds.empty() && PlanOf(db, split->DetailRows) != PlanOf(db, split->DetailRowsInSpan))
                bounds.clear();
            orderSpans = !bounds.empty() && PlanOf(db, split->OrderRows) == PlanOf(db, split->OrderRowsInSpan);
        } catch (const EAppError &) {
            bounds.clear();
            orderSpans = false;
        }
        const size_t wanted = bounds.empty() ? 2 : (bounds.size() + 1) * (orderSpans ? 2 : 1) + (orderSpans ? 0 : 1);
        for (size_t i = 0; connections.size() < wanted; ++i) {
            TSqliteDatabase *reader = db.Reader(i);
            if (!reader)
                break;
            connections.push_back(reader);
        }
        if (connections.size() < wanted) {
            bounds.clear();
            orderSpans = false;
            connections.resize(std::min<size_t>(connections.size(), 2));
        }
    }
    const bool sideBySide = connections.size() > 1;
    std::vector<TSqliteStatement> statements;
    std::vector<TGroupedStream> streams;
    try {
        size_t next = 0; // the next connection
        const auto prepare = [&](const QString &text, bool inSpan, size_t span, int kind) {
            TSqliteDatabase &on = *connections[std::min(next++, connections.size() - 1)];
            statements.emplace_back(on.Handle(), authorizer.prepare(on.Handle(), text).release());
            if (inSpan) {
                statements.back().Bind(1, span == 0 ? QVariant() : bounds[span - 1]);
                statements.back().Bind(2, span == bounds.size() ? QVariant() : bounds[span]);
            }
            // With the orders' own columns read in the same spans, each span is grouped and
            // answered apart from the others.
            streams.push_back({nullptr, 0, kind, orderSpans ? int(span) : -1});
        };
        // The detail rows, then the orders' own columns: one statement each, or one a span.
        for (size_t i = 0; i <= bounds.size(); ++i)
            prepare(bounds.empty() ? split->DetailRows : split->DetailRowsInSpan, !bounds.empty(), i, 0);
        for (size_t i = 0; i <= (orderSpans ? bounds.size() : 0); ++i)
            prepare(orderSpans ? split->OrderRowsInSpan : split->OrderRows, orderSpans, i, 1);
    } catch (const EAppError &) {
        return std::nullopt;
    }
    for (size_t i = 0; i < statements.size(); ++i)
        streams[i].Rows = &statements[i];
    TSqliteStatement &detailRows = statements.front(), &orderRows = statements.back();
    // Each column read apart answers under its name in the whole statement.
    std::vector<TGroupedColumn> apart = columns;
    for (TGroupedColumn &c : apart) {
        const TOrderListSplit::TSource source = split->Sources[size_t(c.Source)];
        TSqliteStatement &read = source.PerOrder ? orderRows : detailRows;
        if (source.Column >= read.ColumnCount() ||
            read.ColumnName(source.Column) != rows.ColumnName(c.Source))
            return std::nullopt;
        c.Stream = source.PerOrder ? 1 : 0;
        c.Source = source.Column;
    }
    const TModuleMetadata &md = m_model.Metadata();
    std::vector<std::unique_ptr<TSqliteTimeLimit>> limits;
    for (TSqliteDatabase *connection : connections)
        limits.push_back(std::make_unique<TSqliteTimeLimit>(*connection, m_timeLimit));
    try {
        return GroupedStreamsPacket(db, streams, apart, ColumnTypes(md, moduleNo, tableNo),
                                    withholdSecrets ? WithheldColumns(md, moduleNo, tableNo)
                                                    : SqlitePacket::TColumnWithheld(),
                                    sideBySide);
    } catch (const EAppError &) {
        for (const auto &limit : limits)
            if (limit->Exceeded())
                StoppedByTimeLimit(m_timeLimit);
        throw;
    }
}

void TModuleQuery::RunWithinTimeLimit(TSqliteDatabase &db, const std::function<void()> &run) const
{
    const TSqliteTimeLimit limit(db, m_timeLimit);
    try {
        run();
    } catch (const EAppError &) {
        if (!limit.Exceeded())
            throw;
        StoppedByTimeLimit(m_timeLimit);
    }
}

bool TModuleQuery::IsSecretColumn(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                  const QString &column)
{
    if (tableNo != 1)
        return false;
    const TModuleClass *module = md.Modules.GetModuleByNo(moduleNo);
    if (module && module->ModuleCode == u"frmEmployee" && column.compare(u"Password", Qt::CaseInsensitive) == 0)
        return true;
    const TModuleFieldClass *field = md.Fields.GetModuleField(moduleNo, tableNo, column);
    return field && field->ControlTypeCode == u"PasswordText";
}

SqlitePacket::TColumnTypeOf TModuleQuery::ColumnTypes(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo)
{
    return [&md, moduleNo, tableNo](const QString &column) {
        const TModuleFieldClass *field = md.Fields.GetModuleField(moduleNo, tableNo, column);
        if (!field)
            return QString();
        if (!field->FieldDataTypeCode.isEmpty())
            return field->FieldDataTypeCode;
        int32_t refModule = field->RefModuleNo;
        QString name = GetModuleFieldOriName(*field);
        TModuleFieldClass *final = nullptr;
        return md.Fields.FollowFieldReference(refModule, name, final) && final ? final->FieldDataTypeCode : QString();
    };
}

SqlitePacket::TColumnWithheld TModuleQuery::WithheldColumns(const TModuleMetadata &md, int32_t moduleNo,
                                                            int32_t tableNo)
{
    return [&md, moduleNo, tableNo](const QString &column) { return IsSecretColumn(md, moduleNo, tableNo, column); };
}

QByteArray TModuleQuery::Rows(TSqliteStatement &statement, const TModuleMetadata &md, int32_t moduleNo,
                              int32_t tableNo, bool withholdSecrets)
{
    return SqlitePacket::ToPacket(statement, ColumnTypes(md, moduleNo, tableNo),
                                  withholdSecrets ? WithheldColumns(md, moduleNo, tableNo)
                                                  : SqlitePacket::TColumnWithheld());
}
