/*
 * Tests TStringList, a list of strings that can carry a payload per item. The tests cover reading
 * and writing delimited text under its quoting rules, comma text, line-broken text, name=value
 * items, case-insensitive search, sorted lists with their duplicate rules, index bounds, payloads,
 * Assign, custom sorting and UTF-8 files. The DelimitedCase tables feed both the reading and the
 * writing test, and listWith gives each row a list set up the same way for both directions. Every
 * test builds its own lists, so no state is shared between tests.
 */
#include "platform/stringlist.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// One table row: the text and the items it stands for. Strict defaults to false and the delimiter
// to a comma, so a row states only the settings that differ.
struct DelimitedCase {
    const char *text;
    QStringList items;
    bool strict = false;
    QChar delimiter = QLatin1Char(',');
};

// A plain type to hang on items, so that ObjectAs can be checked against a borrowed pointer and
// against a shared_ptr.
struct Payload {
    int value;
};

// Sets only the row's strict flag and delimiter and adds no items, so the writing test can build a
// second list with the same settings to read its text back.
TStringList listWith(const DelimitedCase &c)
{
    TStringList list;
    list.SetStrictDelimiter(c.strict);
    list.SetDelimiter(c.delimiter);
    return list;
}

} // namespace

TEST(StringListTest, DelimitedTextIsReadWithTheQuotingRules)
{
    // Unstrict reading trims blanks and also splits at blanks, tabs and line breaks, while strict
    // reading splits only at the delimiter and keeps the spaces. Quotes group in both modes. Text
    // after a closing quote starts a new item, so "a"b,c gives a, b, c.
    const DelimitedCase cases[] = {
        {"", {}},
        {"a,b,c", {"a", "b", "c"}},
        {"  a , b  ", {"a", "b"}},
        {"a b", {"a", "b"}}, // a blank ends an unquoted item
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"\"", {""}},
        {"\"abc", {"abc"}}, // no closing quote: the rest of the text
        {"\"a\"b,c", {"a", "b", "c"}},
        {"a\tb\r\nc", {"a", "b", "c"}},
        {"a b,c", {"a b", "c"}, true},
        {" a , b ", {" a ", " b "}, true},
        {"a,,b", {"a", "", "b"}, true},
        {"a,", {"a", ""}, true},
        {"\"x,y\",z", {"x,y", "z"}, true},
        {"x;y z", {"x", "y z"}, true, QLatin1Char(';')},
        {"x;y z", {"x", "y", "z"}, false, QLatin1Char(';')},
        {"x,y;z", {"x,y", "z"}, false, QLatin1Char(';')},
    };
    for (const DelimitedCase &c : cases) {
        SCOPED_TRACE(c.text);
        TStringList list = listWith(c);
        // The stale item checks that reading replaces what is there rather than appending to it,
        // so the empty text must leave no items.
        list.Add(QStringLiteral("stale"));
        list.SetDelimitedText(QString::fromUtf8(c.text));
        EXPECT_EQ(list.ToStringList(), c.items);
    }
}

TEST(StringListTest, DelimitedTextIsWrittenWithTheQuotingRules)
{
    // Writing quotes an item holding a blank, a tab, a quote or the delimiter, and doubles any
    // quote inside it. In strict mode a blank needs no quotes, and with ';' as the delimiter a
    // comma needs none.
    const DelimitedCase cases[] = {
        {"", {}},
        {"a,b", {"a", "b"}},
        {"\"\"", {""}}, // a single empty item must not vanish
        {",", {"", ""}},
        {"a,,b", {"a", "", "b"}},
        {"\"a b\"", {"a b"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"a,b\"", {"a,b"}},
        {"\"tab\there\"", {"tab\there"}},
        {"a b,c", {"a b", "c"}, true},
        {"\"a,b\",c", {"a,b", "c"}, true},
        {"\"q\"\"\",c", {"q\"", "c"}, true},
        {"a,b;c", {"a,b", "c"}, false, QLatin1Char(';')},
    };
    for (const DelimitedCase &c : cases) {
        SCOPED_TRACE(c.text);
        TStringList list = listWith(c);
        list.AddStrings(c.items);
        EXPECT_EQ(list.DelimitedText(), QString::fromUtf8(c.text));
        // Reading the written text back under the same settings must give the items again, so each
        // row checks both directions.
        TStringList back = listWith(c);
        back.SetDelimitedText(list.DelimitedText());
        EXPECT_EQ(back.ToStringList(), c.items);
    }
}

TEST(StringListTest, CommaTextUsesCommaAndDoubleQuoteWhateverTheListSettings)
{
    TStringList list;
    list.SetDelimiter(QLatin1Char(';'));
    list.SetQuoteChar(QLatin1Char('\''));
    // Comma text always splits at commas and groups with double quotes: "x;y" stays whole, but 'z
    // w' is split at its blank because the single quote groups nothing there.
    list.SetCommaText(QStringLiteral("\"x;y\", 'z w'"));
    EXPECT_EQ(list.ToStringList(), (QStringList{"x;y", "'z", "w'"}));
    EXPECT_EQ(list.CommaText(), QStringLiteral("x;y,'z,w'"));
    EXPECT_EQ(list.Delimiter(), QLatin1Char(';'));
    EXPECT_EQ(list.QuoteChar(), QLatin1Char('\''));
    // Delimited text keeps the list's own ';' and single quote, so x;y is quoted and the quote
    // inside 'z is doubled, giving '''z'.
    EXPECT_EQ(list.DelimitedText(), QStringLiteral("'x;y';'''z';'w'''"));
}

TEST(StringListTest, TextJoinsWithCrLfAndSplitsAnyLineBreak)
{
    TStringList list;
    list.AddStrings(QStringList{"a", "", "b"});
    // Every line, the last included, ends in CR LF unless the trailing break is switched off.
    EXPECT_EQ(list.Text(), QStringLiteral("a\r\n\r\nb\r\n"));
    list.SetTrailingLineBreak(false);
    EXPECT_EQ(list.Text(), QStringLiteral("a\r\n\r\nb"));

    // CR LF, LF and CR each end a line. A single final break adds no empty item, so "\r\n" gives
    // one empty item and "a\r\n\r\n" gives a and an empty one.
    const struct {
        const char *text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"\r\n", {""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        list.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(list.ToStringList(), c.items);
    }
    TStringList empty;
    EXPECT_EQ(empty.Text(), QString());
}

TEST(StringListTest, NamesAndValues)
{
    TStringList list;
    // Indices: 0 Code=001, 1 Name=Tea=green, 2 plain, 3 Empty=, 4 code=002.
    list.SetText(QStringLiteral("Code=001\nName=Tea=green\nplain\nEmpty=\ncode=002"));
    EXPECT_EQ(list.Names(0), QStringLiteral("Code"));
    EXPECT_EQ(list.Names(2), QString());
    EXPECT_EQ(list.ValueFromIndex(1), QStringLiteral("Tea=green")); // split at the first separator
    EXPECT_EQ(list.ValueFromIndex(2), QString());
    EXPECT_EQ(list.Values(QStringLiteral("CODE")), QStringLiteral("001")); // first match, any case
    EXPECT_EQ(list.Values(QStringLiteral("plain")), QString());
    EXPECT_EQ(list.IndexOfName(QStringLiteral("empty")), 3);
    EXPECT_EQ(list.IndexOfName(QStringLiteral("plain")), -1);

    list.SetValues(QStringLiteral("Name"), QStringLiteral("Coffee"));
    EXPECT_EQ(list.Strings(1), QStringLiteral("Name=Coffee"));
    list.SetValues(QStringLiteral("New"), QStringLiteral("x"));
    EXPECT_EQ(list.Strings(list.Count() - 1), QStringLiteral("New=x"));
    // The first match, Code=001, is deleted. Name=Coffee, plain, Empty= and code=002 move up to 0
    // to 3, with New=x at 4, so "Code" now finds code=002 at 3.
    list.SetValues(QStringLiteral("code"), QString()); // an empty value deletes the item
    EXPECT_EQ(list.IndexOfName(QStringLiteral("Code")), 3);
    EXPECT_EQ(list.Strings(3), QStringLiteral("code=002"));
    list.SetValueFromIndex(3, QStringLiteral("003"));
    EXPECT_EQ(list.Strings(3), QStringLiteral("code=003"));
    list.SetValueFromIndex(3, QString());
    EXPECT_EQ(list.IndexOfName(QStringLiteral("code")), -1);

    // Once ':' is the separator, '=' is part of the text, so "b=2" has no name.
    list.SetNameValueSeparator(QLatin1Char(':'));
    list.SetText(QStringLiteral("a:1\nb=2"));
    EXPECT_EQ(list.Values(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(list.Values(QStringLiteral("b")), QString());
}

TEST(StringListTest, SearchIgnoresCaseUnlessSwitchedOn)
{
    // Runs the same checks on an unsorted and on a sorted list, since sorted lists find items by
    // another path.
    for (bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "unsorted");
        TStringList list;
        list.SetSorted(sorted);
        list.AddStrings(QStringList{"Beta", "alpha", "GAMMA"});
        EXPECT_GE(list.IndexOf(QStringLiteral("ALPHA")), 0);
        EXPECT_TRUE(list.Contains(QStringLiteral("gamma")));
        list.SetCaseSensitive(true);
        EXPECT_EQ(list.IndexOf(QStringLiteral("ALPHA")), -1);
        EXPECT_GE(list.IndexOf(QStringLiteral("alpha")), 0);
    }
}

TEST(StringListTest, SortedListKeepsOrderAndAppliesDuplicates)
{
    const struct {
        TDuplicates duplicates;
        QStringList expected;
    } cases[] = {
        {TDuplicates::Ignore, {"a", "B", "c"}},
        {TDuplicates::Accept, {"a", "b", "B", "c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.duplicates));
        TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(c.duplicates);
        for (const char *s : {"c", "B", "a", "b"})
            list.Add(QString::fromUtf8(s));
        EXPECT_EQ(list.ToStringList(), c.expected);
    }

    TStringList list;
    list.SetDuplicates(TDuplicates::Error);
    list.AddStrings(QStringList{"pear", "apple", "fig"});
    list.SetSorted(true); // switching on sorts what is there
    EXPECT_EQ(list.ToStringList(), (QStringList{"apple", "fig", "pear"}));
    // apple, fig, grape, pear: grape lands at 2.
    EXPECT_EQ(list.Add(QStringLiteral("grape")), 2);
    // FIG equals fig when case is ignored, so Error throws and the count stays 4.
    EXPECT_THROW(list.Add(QStringLiteral("FIG")), EListError);
    EXPECT_EQ(list.Count(), 4);

    int index = -1;
    EXPECT_TRUE(list.Find(QStringLiteral("Grape"), index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(list.Find(QStringLiteral("banana"), index));
    // On a miss, Find sets index to the place the item would be inserted, which can be Count, as
    // zucchini gives 4.
    EXPECT_EQ(index, 1); // where it would go
    EXPECT_FALSE(list.Find(QStringLiteral("zucchini"), index));
    EXPECT_EQ(index, 4);

    // On a sorted list, editing by position throws, since it could break the order.
    EXPECT_THROW(list.Insert(0, QStringLiteral("x")), EListError);
    EXPECT_THROW(list.SetStrings(0, QStringLiteral("x")), EListError);
    EXPECT_THROW(list.Exchange(0, 1), EListError);

    list.SetCaseSensitive(true); // upper case sorts before lower case once case counts
    list.SetDuplicates(TDuplicates::Accept);
    list.Add(QStringLiteral("Zoo"));
    EXPECT_EQ(list.Strings(0), QStringLiteral("Zoo"));
}

TEST(StringListTest, FindReturnsTheFirstOfEqualItems)
{
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(TDuplicates::Accept);
    // Seven equal k items with payloads 0 to 6, then a before them and z after. Find and IndexOf
    // must both answer 1, the first k, not any other k.
    for (int i = 0; i < 7; ++i)
        list.AddObject(QStringLiteral("k"), QVariant(i));
    list.Add(QStringLiteral("a"));
    list.Add(QStringLiteral("z"));
    int index = -1;
    ASSERT_TRUE(list.Find(QStringLiteral("K"), index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("k")), 1);
}

TEST(StringListTest, EditingAndBounds)
{
    // a,b,c, then a,b,c,d, then start,a,b,c,d, then start,a,c,d, then a,c,d,start, then
    // c,a,d,start.
    TStringList list(QStringList{"a", "b", "c"});
    list.Insert(3, QStringLiteral("d"));
    list.Insert(0, QStringLiteral("start"));
    list.Delete(2);
    list.Move(0, 3);
    list.Exchange(0, 1);
    EXPECT_EQ(list.ToStringList(), (QStringList{"c", "a", "d", "start"}));
    // Both -1 and Count are out of range for reading, deleting and setting a payload. Insert
    // accepts Count, as at 3 above, but not 5, and none of the failures changes the count.
    for (int bad : {-1, 4}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(list.Strings(bad), EListError);
        EXPECT_THROW(list.Delete(bad), EListError);
        EXPECT_THROW(list.SetObjects(bad, QVariant(1)), EListError);
    }
    EXPECT_THROW(list.Insert(5, QStringLiteral("x")), EListError);
    EXPECT_EQ(list.Count(), 4);
}

TEST(StringListTest, PayloadsFollowTheirItemsAndOwnedOnesAreReleased)
{
    Payload borrowed{7};
    auto owned = std::make_shared<Payload>(Payload{9});
    std::weak_ptr<Payload> watch = owned;

    TStringList list;
    list.AddObject(QStringLiteral("b"), &borrowed);
    list.AddObject(QStringLiteral("o"), std::move(owned));
    list.Add(QStringLiteral("none"));
    list.SetSorted(true); // b, o, none -> b, none, o: payloads move with their items
    EXPECT_EQ(list.ObjectAs<Payload>(0), &borrowed);
    ASSERT_NE(list.ObjectAs<Payload>(2), nullptr);
    EXPECT_EQ(list.ObjectAs<Payload>(2)->value, 9);
    EXPECT_EQ(list.ObjectAs<Payload>(1), nullptr);
    EXPECT_EQ(list.ObjectAs<int>(0), nullptr); // another type is not reinterpreted
    EXPECT_EQ(list.IndexOfObject(QVariant::fromValue(&borrowed)), 0);

    // The copy keeps the unsorted order b, none, o and holds the shared_ptr too, so clearing the
    // source leaves the payload alive. Deleting o at 2 drops its last holder.
    TStringList copy;
    copy.Assign(list);
    list.Clear();
    EXPECT_FALSE(watch.expired()); // the copy shares it
    copy.Delete(2);
    EXPECT_TRUE(watch.expired());
}

TEST(StringListTest, AssignKeepsTheTargetsOwnOrderRules)
{
    TStringList source;
    source.SetDelimiter(QLatin1Char('|'));
    source.AddStrings(QStringList{"b", "a", "b"});
    TStringList target;
    // Assign replaces the target's items, old included, and takes the source's delimiter, but
    // keeps the target's sorting, duplicate rule and tag.
    target.SetSorted(true);
    target.SetTag(42);
    target.Add(QStringLiteral("old"));
    target.Assign(source);
    EXPECT_EQ(target.ToStringList(), (QStringList{"a", "b"})); // sorted, duplicates ignored
    EXPECT_EQ(target.Delimiter(), QLatin1Char('|'));
    EXPECT_EQ(target.Tag(), 42);

    // In the sorted target every added item is a duplicate and is ignored, while the unsorted list
    // doubles.
    target.AddStrings(target); // adding a list to itself must not read freed items
    EXPECT_EQ(target.Count(), 2);
    TStringList plain;
    plain.AddStrings(QStringList{"x", "y"});
    plain.AddStrings(plain);
    EXPECT_EQ(plain.ToStringList(), (QStringList{"x", "y", "x", "y"}));
}

TEST(StringListTest, CustomSortOrdersAnUnsortedListOnly)
{
    TStringList list(QStringList{"10", "9", "100"});
    // Sorting compares the texts, so "100" comes before "9".
    list.Sort(); // as texts
    EXPECT_EQ(list.ToStringList(), (QStringList{"10", "100", "9"}));
    // The comparator returns a negative, zero or positive difference, like a three-way compare.
    auto byNumber = [](const TStringItem &a, const TStringItem &b) { return a.String.toInt() - b.String.toInt(); };
    list.CustomSort(byNumber);
    EXPECT_EQ(list.ToStringList(), (QStringList{"9", "10", "100"}));
    // Switching on sorting brings back the text order, and CustomSort then leaves a sorted list as
    // it is.
    list.SetSorted(true);
    list.CustomSort(byNumber);
    EXPECT_EQ(list.ToStringList(), (QStringList{"10", "100", "9"}));
}

TEST(StringListTest, FilesAreUtf8WithCrLf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    TStringList list(QStringList{QStringLiteral("模块=销售单"), QStringLiteral("b")});
    list.SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // UTF-8 without a byte order mark, with CR LF after every line, the last included.
    EXPECT_EQ(file.readAll(), QStringLiteral("模块=销售单\r\nb\r\n").toUtf8());
    file.close();

    TStringList back;
    back.LoadFromFile(path);
    EXPECT_TRUE(back.Equals(list));

    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A UTF-8 byte order mark is skipped on loading, and bare LF breaks are split as well.
    file.write("\xEF\xBB\xBF" "x\ny");
    file.close();
    back.LoadFromFile(path);
    EXPECT_EQ(back.ToStringList(), (QStringList{"x", "y"}));

    // A missing file or folder raises EAppError both on loading and on saving.
    EXPECT_THROW(back.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))), EAppError);
    EXPECT_THROW(list.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/x.txt"))), EAppError);
}
