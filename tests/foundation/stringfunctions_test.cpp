/*
 * Checks free string helpers: character-class tests, builders that add text with a delimiter,
 * quoting, small rewrites of names and dates, display width and token splitting over delimited
 * lists. Several helpers take the text by reference and change it as well as returning it, so the
 * tests check both. Token walking goes through the local walk helper, which repeats GetNextToken
 * until it reports false, and is compared with CountTokens on the same inputs.
 */
#include "foundation/stringfunctions.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(StringFunctions, CharacterClassTable)
{
    using Test = bool (*)(const QString &);
    // Each row pairs a predicate with one text it accepts and one it rejects; the loop also runs
    // it on the empty text and on two non-ASCII characters.
    const struct {
        const char *name;
        Test test;
        QString yes, no;
    } cases[] = {
        {"letters", IsLettersOnly, QStringLiteral("abcXYZ"), QStringLiteral("ab1")},
        {"digits", IsDigitsOnly, QStringLiteral("0123456789"), QStringLiteral("12a")},
        {"letters+digits", IsLettersDigitsOnly, QStringLiteral("a1B2"), QStringLiteral("a_1")},
        {"identifier", IsIdentifierText, QStringLiteral("Goods_No1"), QStringLiteral("Goods-No")},
        {"printable", IsPrintableAscii, QStringLiteral("!~azAZ09"), QStringLiteral("a b")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.test(c.yes));
        EXPECT_FALSE(c.test(c.no));
        EXPECT_FALSE(c.test(QString()));            // the empty text is false everywhere
        EXPECT_FALSE(c.test(QStringLiteral("中"))); // nothing above ASCII
        EXPECT_FALSE(c.test(QStringLiteral("é")));
    }
    // Like the space rejected in the table, tab and code 127 fall outside the printable range.
    EXPECT_FALSE(IsPrintableAscii(QStringLiteral("\t")));
    EXPECT_FALSE(IsPrintableAscii(QString(QChar(127))));
}

TEST(StringFunctions, BuildingTexts)
{
    QString text;
    // No delimiter goes before the first item, so appending to empty text gives just the item.
    // Once the text is non-empty the delimiter is added even for an empty item, giving "a, ".
    EXPECT_EQ(AppendWithDelimiter(text, QStringLiteral(","), QString()), QString());
    EXPECT_EQ(AppendWithDelimiter(text, QStringLiteral(","), QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(AppendWithDelimiter(text, QStringLiteral(", "), QString()), QStringLiteral("a, "));
    EXPECT_EQ(text, QStringLiteral("a, ")); // changed in place as well

    QString front;
    // Prepending to empty text gives "b" alone; the second call puts "a" and the delimiter in
    // front of it.
    PrependWithDelimiter(front, QStringLiteral("/"), QStringLiteral("b"));
    EXPECT_EQ(PrependWithDelimiter(front, QStringLiteral("/"), QStringLiteral("a")), QStringLiteral("a/b"));
    QString s = QStringLiteral("b");
    EXPECT_EQ(AppendString(s, QStringLiteral("c")), QStringLiteral("bc"));
    EXPECT_EQ(PrependString(s, QStringLiteral("a")), QStringLiteral("abc"));

    // QuoteText wraps the text in double quotes but leaves the inner quote as it is. JsonQuoteText
    // escapes both the quote and the backslash: five characters plus two escapes plus two outer
    // quotes make nine.
    EXPECT_EQ(QuoteText(QStringLiteral("a\"b")), QStringLiteral("\"a\"b\""));
    // a " b \ c → nine characters: " a \ " b \ \ c "
    EXPECT_EQ(JsonQuoteText(QStringLiteral("a\"b\\c")), QStringLiteral("\"a\\\"b\\\\c\""));
    EXPECT_EQ(JsonQuoteText(QStringLiteral("a\"b\\c")).size(), 9);
}

TEST(StringFunctions, SmallTextRules)
{
    // SetParenSuffix replaces only the last parenthesised suffix, or appends one when there is
    // none. TextAfterDot cuts at the first dot, and the delimiter helpers return the whole text
    // when the delimiter is absent.
    const struct {
        QString got, expected;
    } cases[] = {
        {SetParenSuffix(QStringLiteral("Goods(1)"), QStringLiteral("2")), QStringLiteral("Goods(2)")},
        {SetParenSuffix(QStringLiteral("Goods"), QStringLiteral("2")), QStringLiteral("Goods(2)")},
        {SetParenSuffix(QStringLiteral("A(x)B(1)"), QStringLiteral("2")), QStringLiteral("A(x)B(2)")},
        {ChineseDateToDashed(QStringLiteral("2022年8月23日")), QStringLiteral("2022-8-23")},
        {TextAfterDot(QStringLiteral("a.b.c")), QStringLiteral("b.c")},
        {TextAfterDot(QStringLiteral("abc")), QStringLiteral("abc")},
        {GetTextBeforeDelimiter(QStringLiteral("a,b,c"), QStringLiteral(",")), QStringLiteral("a")},
        {GetTextBeforeDelimiter(QStringLiteral("abc"), QStringLiteral(",")), QStringLiteral("abc")},
        {GetTextAfterLastDelimiter(QStringLiteral("a\\b\\c.ini"), QLatin1Char('\\')),
         QStringLiteral("c.ini")},
        {GetTextAfterLastDelimiter(QStringLiteral("abc"), QLatin1Char('\\')), QStringLiteral("abc")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(c.got, c.expected);
    }
    // The two ASCII letters count one column each and the two Chinese characters two each: 2 + 2 ×
    // 2 = 6. The characters 254 and 255 give 3, so one of them already counts as double width.
    EXPECT_EQ(GetDisplayWidth(QStringLiteral("ab中文")), 6);
    EXPECT_EQ(GetDisplayWidth(QString()), 0);
    EXPECT_EQ(GetDisplayWidth(QString(QChar(254)) + QChar(255)), 3);
}

TEST(StringFunctions, SplitFirstToken)
{
    // The token starts as junk to show that every call overwrites it. When no delimiter is found,
    // the whole text becomes the token and the text is emptied; an empty delimiter counts as not
    // found, so the call returns instead of looping.
    const struct {
        QString text, delimiter;
        bool found;
        QString token, rest;
    } cases[] = {
        {QStringLiteral("a"), QStringLiteral(","), false, QStringLiteral("a"), QString()},
        {QStringLiteral(",b"), QStringLiteral(","), true, QString(), QStringLiteral("b")},
        {QStringLiteral("a,b,c"), QStringLiteral(","), true, QStringLiteral("a"), QStringLiteral("b,c")},
        {QStringLiteral("a and b"), QStringLiteral(" and "), true, QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("a,"), QStringLiteral(","), true, QStringLiteral("a"), QString()},
        {QString(), QStringLiteral(","), false, QString(), QString()},
        {QStringLiteral("abc"), QString(), false, QStringLiteral("abc"), QString()}, // no endless loops
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString text = c.text;
        QString token = QStringLiteral("junk");
        EXPECT_EQ(SplitFirstToken(text, c.delimiter, token), c.found);
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(text, c.rest);
    }
}

// Collects tokens until GetNextToken returns false; the table below shows the walk stops at the
// first empty token, so "a,,b" yields only "a" and ",a" yields nothing.
QStringList walk(const QString &list)
{
    QStringList tokens;
    QString text = list;
    QString token;
    while (GetNextToken(text, QStringLiteral(","), token))
        tokens << token;
    return tokens;
}

TEST(StringFunctions, TokenWalksAndCounts)
{
    // CountTokens counts delimiters plus one, less one when the text ends with a delimiter: "a,,b"
    // gives 2 + 1 = 3, "a,b," gives 3 - 1 = 2, "," gives 1 and the empty text gives 0.
    const struct {
        QString text;
        QStringList walked;
        int count;
    } cases[] = {
        {QStringLiteral("a,,b"), {QStringLiteral("a")}, 3},
        {QStringLiteral("a,b,"), {QStringLiteral("a"), QStringLiteral("b")}, 2},
        {QStringLiteral("a,b"), {QStringLiteral("a"), QStringLiteral("b")}, 2},
        {QStringLiteral(","), {}, 1},
        {QStringLiteral(",a"), {}, 2},
        {QString(), {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(walk(c.text), c.walked);
        EXPECT_EQ(CountTokens(c.text, QStringLiteral(",")), c.count);
    }
}

TEST(StringFunctions, IsInDelimitedListMatchesWholeItems)
{
    // Items are compared whole and case-sensitively, so "2" is not found inside "12", while an
    // empty search text matches the empty middle item of "a,,b".
    EXPECT_FALSE(IsInDelimitedList(QStringLiteral("12,3"), QStringLiteral("2"), QStringLiteral(",")));
    EXPECT_TRUE(IsInDelimitedList(QStringLiteral("12,3"), QStringLiteral("3"), QStringLiteral(",")));
    EXPECT_TRUE(IsInDelimitedList(QStringLiteral("12,3"), QStringLiteral("12"), QStringLiteral(",")));
    EXPECT_FALSE(IsInDelimitedList(QStringLiteral("Name"), QStringLiteral("name"), QStringLiteral(",")));
    EXPECT_TRUE(IsInDelimitedList(QStringLiteral("a,,b"), QString(), QStringLiteral(",")));
}

} // namespace
