#pragma once
// Lexer and bracket tree for the Transact-SQL texts the client composes.
//
// The SQL adapter never edits raw text: it reads tokens, so a quote, "--", ";" or
// "/*" inside a string literal can never be taken for SQL. Lexing follows the
// server dialect the client was written for: '' doubles a quote inside a string,
// N'...' is a wide string, [..] and ".." quote names (]] and "" double the closer),
// "--" runs to the end of the line and block comments nest.
//
// The tree groups "(" ... ")" and "case" ... "end" so that the rewriter can treat
// each group as one operand and see the arguments of a call at a glance.
#include <QString>
#include <QStringView>
#include <cstddef>
#include <vector>

enum class TSqlTokenKind {
    Space,     // blanks, TAB, CR, LF, form feed
    Comment,   // "-- ..." or "/* ... */"
    Word,      // identifier or keyword
    BracketId, // [Name]
    QuotedId,  // "Name"
    String,    // 'text'
    NString,   // N'text'
    Number,    // 12, 1.5, .5, 1e3
    Operator,  // + - * / % = < > <= >= <> != !< !> & | ^ ~
    Comma,
    Dot,
    Semicolon,
    Open,  // (
    Close, // )
};

struct TSqlToken {
    TSqlTokenKind kind = TSqlTokenKind::Space;
    QStringView text; // exactly as written (strings keep their quotes), viewing the source text
    int position = 0; // 0-based character offset in the source

    bool isWord(QStringView lowerWord) const
    {
        return kind == TSqlTokenKind::Word && text.compare(lowerWord, Qt::CaseInsensitive) == 0;
    }
    bool isOperator(QStringView op) const { return kind == TSqlTokenKind::Operator && text == op; }
    bool isBlank() const { return kind == TSqlTokenKind::Space || kind == TSqlTokenKind::Comment; }
};

struct TSqlNode {
    enum class Kind { Token, Paren, Case };
    Kind kind = Kind::Token;
    TSqlToken token;                // the token itself, or "(" / "case" of a group
    TSqlToken close;                // ")" or "end" of a group
    std::vector<TSqlNode> children; // inside a group, between opener and closer

    bool isGroup() const { return kind != Kind::Token; }
    bool isBlank() const { return kind == Kind::Token && token.isBlank(); }
    bool isWord(QStringView lowerWord) const { return kind == Kind::Token && token.isWord(lowerWord); }
    bool isKind(TSqlTokenKind k) const { return kind == Kind::Token && token.kind == k; }
    bool isOperator(QStringView op) const { return kind == Kind::Token && token.isOperator(op); }
};

using TSqlNodes = std::vector<TSqlNode>;

class TSqlTokenizer {
public:
    // Splits the text into tokens, which view `text` (keep it alive); throws EAppError (with the character
    // position as detail) on an unterminated literal, name or comment, on characters the dialect does not
    // know, on variables (@x), temporary tables (#x) and binary literals, and when the text holds more than
    // maxTokens tokens.
    static std::vector<TSqlToken> tokenize(QStringView text, int maxTokens);

    // Tokenizes and builds the bracket tree; throws on unbalanced "(" / ")" or
    // "case" / "end", and when groups nest deeper than maxNesting.
    static TSqlNodes parse(QStringView text, int maxTokens, int maxNesting);

    // Words that are never an operand (select, from, and, then, left...).
    static bool isKeyword(QStringView word);
    // A name as SQLite writes it: [Na]]me] becomes "Na]me" (double quotes, doubled inside).
    static QString sqliteName(const TSqlToken &name);
    // A name without its quotes, as the metadata spells it.
    static QString bareName(const TSqlToken &name);
    // The first index from i (below e) that is not blank or a comment, else e.
    static std::size_t skipBlanks(const TSqlNodes &nodes, std::size_t i, std::size_t e);
    // Throws EAppError with the token's place as detail.
    [[noreturn]] static void refuse(const QString &message, const TSqlToken &at);
};
