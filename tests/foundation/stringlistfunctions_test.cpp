/*
 * Checks helpers over TStringList: splitting text into items, adds and deletes that skip
 * duplicates, name=value lookups, joins of names or values, list comparison and the objects
 * attached to items. Duplicate checks and lookups by text follow the list's own case rule, which
 * ignores case until SetCaseSensitive is called, while lookups by value compare exactly. Attached
 * objects are shared pointers, so the last test tracks a nested list through several holders to
 * see when it is freed.
 */
#include "foundation/stringlistfunctions.h"

#include <gtest/gtest.h>

namespace {

// Builds a list from UTF-8 literals, one item each, in the given order.
TStringList listOf(std::initializer_list<const char *> items)
{
    TStringList list;
    for (const char *s : items)
        list.Add(QString::fromUtf8(s));
    return list;
}

TEST(StringListFunctions, SplitTextToListKeepsATrailingEmptyItem)
{
    const struct {
        QString text;
        QStringList items;
    } cases[] = {
        {QStringLiteral("a,,b,"), {QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}},
        {QStringLiteral("a,b,"), {QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {QStringLiteral("5001,5002"), {QStringLiteral("5001"), QStringLiteral("5002")}},
        {QString(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Starting from a list holding "old" shows that SplitTextToList replaces the contents. In
        // these cases it returns true exactly when items come out, and an empty item after the
        // last delimiter is kept.
        TStringList list = listOf({"old"});
        EXPECT_EQ(SplitTextToList(c.text, QStringLiteral(","), list), !c.items.isEmpty());
        EXPECT_EQ(list.ToStringList(), c.items);
    }
}

TEST(StringListFunctions, UniqueAddsFollowTheListsCaseRule)
{
    TStringList list = listOf({"Apple"});
    EXPECT_FALSE(AddUniqueText(list, QStringLiteral("apple"))); // case-insensitive by default
    int index = -1;
    // The index receives the new row, 1, when the text is added, or the row of the existing match,
    // 0, when it is refused.
    EXPECT_TRUE(AddUniqueTextIndex(list, QStringLiteral("Pear"), index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(AddUniqueTextIndex(list, QStringLiteral("APPLE"), index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(ListContainsText(QStringLiteral("pear"), list));
    EXPECT_TRUE(DeleteListText(list, QStringLiteral("PEAR")));
    EXPECT_FALSE(DeleteListText(list, QStringLiteral("Pear")));

    // After switching to case-sensitive, "apple" no longer matches "Apple" and is added.
    list.SetCaseSensitive(true);
    EXPECT_TRUE(AddUniqueText(list, QStringLiteral("apple")));
    EXPECT_EQ(list.Count(), 2);
}

TEST(StringListFunctions, NameValueItems)
{
    TStringList list = listOf({"1=Integer", "2=Text", "3=Integer"});
    // Name 2 already exists, so nothing is added and its value stays Text.
    EXPECT_FALSE(AddNameValueIfMissing(list, QStringLiteral("2"), QStringLiteral("X")));
    EXPECT_TRUE(AddNameValueIfMissing(list, QStringLiteral("4"), QStringLiteral("Date")));
    QString value = QStringLiteral("untouched");
    // A miss leaves the output value as it was.
    EXPECT_FALSE(TryGetListValue(list, QStringLiteral("9"), value));
    EXPECT_EQ(value, QStringLiteral("untouched"));
    EXPECT_TRUE(TryGetListValue(list, QStringLiteral("4"), value));
    EXPECT_EQ(value, QStringLiteral("Date"));

    // Rows 0 and 2 both hold Integer; the first match is returned.
    EXPECT_EQ(IndexOfListValue(list, QStringLiteral("Integer")), 0);
    EXPECT_EQ(IndexOfListValue(list, QStringLiteral("integer")), -1); // values compare exactly
    EXPECT_EQ(GetListNameByValue(list, QStringLiteral("Text")), QStringLiteral("2"));
    EXPECT_EQ(GetListNameByValue(list, QStringLiteral("None")), QString());

    SetListValueAt(list, 1, QStringLiteral("Memo"));
    EXPECT_EQ(list.Strings(1), QStringLiteral("2=Memo"));

    TStringList swapped = listOf({"stale"});
    // SwapNameValue clears the target first, so "stale" is gone, then writes value=name for each
    // of the four items.
    SwapNameValue(list, swapped);
    EXPECT_EQ(swapped.Strings(0), QStringLiteral("Integer=1"));
    EXPECT_EQ(swapped.Count(), 4);
}

TEST(StringListFunctions, Joins)
{
    const TStringList list = listOf({"a=1", "b=", "c=3"});
    EXPECT_EQ(JoinListText(list, QStringLiteral(";")), QStringLiteral("a=1;b=;c=3"));
    EXPECT_EQ(JoinListValues(list, QStringLiteral(",")), QStringLiteral("1,,3"));
    EXPECT_EQ(JoinListNames(list, QStringLiteral(",")), QStringLiteral("a,b,c"));
    EXPECT_EQ(JoinListNamesWithPrefix(list, QStringLiteral("t."), QStringLiteral(",")),
              QStringLiteral("t.a,t.b,t.c"));
    // JoinNameValues writes the value, the separator and then the name, so the empty value of b
    // leaves " as b".
    EXPECT_EQ(JoinNameValues(list, QStringLiteral(","), QStringLiteral(" as ")),
              QStringLiteral("1 as a, as b,3 as c"));
    // Empty items before the first non-empty one vanish.
    EXPECT_EQ(JoinListValues(listOf({"a=", "b=2"}), QStringLiteral(",")), QStringLiteral("2"));
}

TEST(StringListFunctions, CompareCopyAndPayloads)
{
    EXPECT_TRUE(SameListText(listOf({"a", "b"}), listOf({"a", "b"})));
    EXPECT_FALSE(SameListText(listOf({"a", "b"}), listOf({"a", "B"})));
    EXPECT_FALSE(SameListText(listOf({"a"}), listOf({"a", "b"})));

    TStringList source;
    auto owned = std::make_shared<TStringList>();
    std::weak_ptr<TStringList> watch = owned;
    // After owned is reset the lists are the only holders, so watch expires only when every list
    // holding the object lets it go.
    source.AddObject(QStringLiteral("x"), owned);
    owned.reset();
    TStringList target = listOf({"first"});
    AppendList(target, source);
    EXPECT_EQ(target.Count(), 2);
    // AppendList gives the target the same object the source holds, and GetListObject finds it by
    // name ignoring case.
    EXPECT_EQ(target.ObjectAs<TStringList>(1), source.ObjectAs<TStringList>(0));
    EXPECT_TRUE(GetListObject(target, QStringLiteral("X")).isValid());
    EXPECT_FALSE(GetListObject(target, QStringLiteral("none")).isValid());

    // Releasing every holder frees the nested list.
    FreeListObjects(&source);
    // Target still holds the object, so releasing the source's references does not free it.
    EXPECT_FALSE(watch.expired());
    auto holder = std::make_unique<TStringList>();
    AppendList(*holder, target);
    FreeListObjects(&target);
    // FreeNestedLists frees the holder and sets the pointer to null; with target already released,
    // no holder remains.
    FreeNestedLists(holder);
    EXPECT_EQ(holder, nullptr);
    EXPECT_TRUE(watch.expired());
    FreeListObjects(nullptr); // nothing happens for no list
}

} // namespace
