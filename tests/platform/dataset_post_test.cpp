// Where Post leaves a record in sorted and filtered views: a record whose key is
// unchanged keeps its record number; one whose key changes moves to where the key
// sorts; one that fails the filter leaves. The views hold over 64 records so the
// reverse map from rows to record numbers is in use, and every check also walks
// the bookmarks of all records to catch a stale map.
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

constexpr int Rows = 120;

struct TModelRow {
    QString name;
    double amount;
};

// Rows with Id i, Name one of "a".."d" (i mod 4), Amount i and an empty Note.
void fill(TClientDataSet &ds, std::vector<TModelRow> *model = nullptr)
{
    ds.FieldDefs().Add("Id", TFieldType::Integer);
    ds.FieldDefs().Add("Name", TFieldType::WideString, 10);
    ds.FieldDefs().Add("Amount", TFieldType::Float);
    ds.FieldDefs().Add("Note", TFieldType::WideString, 20);
    ds.CreateDataSet();
    for (int i = 0; i < Rows; ++i) {
        const TModelRow r{QString(QChar(u'a' + i % 4)), double(i)};
        ds.Append();
        ds.FieldByName("Id").SetAsInteger(i);
        ds.FieldByName("Name").SetAsString(r.name);
        ds.FieldByName("Amount").SetAsFloat(r.amount);
        ds.Post();
        if (model)
            model->push_back(r);
    }
    ds.MergeChangeLog();
    ds.First();
}

std::vector<int> viewIds(const TClientDataSet &ds)
{
    std::vector<int> out;
    for (int p = 0; p < ds.ViewCount(); ++p)
        out.push_back(ds.ValueAt(p, 0).toInt());
    return out;
}

// Every record's bookmark leads back to its record number (the reverse map
// agrees with the view); the cursor returns to where it was.
void expectMapMatchesView(TClientDataSet &ds)
{
    const int recNo = ds.RecNo();
    std::vector<TBookmark> marks;
    for (int n = 1; n <= ds.RecordCount(); ++n) {
        ds.SetRecNo(n);
        marks.push_back(ds.GetBookmark());
    }
    for (int n = int(marks.size()); n >= 1; --n) {
        ASSERT_TRUE(ds.BookmarkValid(marks[size_t(n - 1)])) << "record " << n;
        ds.GotoBookmark(marks[size_t(n - 1)]);
        ASSERT_EQ(ds.RecNo(), n);
    }
    if (recNo > 0)
        ds.SetRecNo(recNo);
}

enum class TViewKind { Natural, Sorted, Filtered, SortedFiltered };

void setView(TClientDataSet &ds, TViewKind kind)
{
    if (kind == TViewKind::Sorted || kind == TViewKind::SortedFiltered)
        ds.SetIndexFieldNames("Name;Amount");
    if (kind == TViewKind::Filtered || kind == TViewKind::SortedFiltered) {
        ds.SetFilter("Amount >= 20");
        ds.SetFiltered(true);
    }
}

TEST(DataSetPost, EditsThatKeepTheKeyKeepTheRecordNumber)
{
    const struct {
        const char *label;
        const char *field; // nullptr: Edit and Post without a change
        bool sameValue;    // write the value the record already has
    } edits[] = {
        {"no change", nullptr, false},
        {"other field", "Note", false},
        {"same name", "Name", true},
        {"same amount", "Amount", true},
    };
    const struct {
        const char *label;
        TViewKind kind;
    } views[] = {
        {"natural", TViewKind::Natural},
        {"sorted", TViewKind::Sorted},
        {"filtered", TViewKind::Filtered},
        {"sorted and filtered", TViewKind::SortedFiltered},
    };
    for (const auto &v : views) {
        SCOPED_TRACE(v.label);
        TClientDataSet ds;
        fill(ds);
        setView(ds, v.kind);
        const std::vector<int> before = viewIds(ds);
        ASSERT_GE(before.size(), 64u);
        expectMapMatchesView(ds);
        for (const auto &e : edits) {
            SCOPED_TRACE(e.label);
            // The first and last records and one inside a run of equal names.
            for (int recNo : {1, ds.RecordCount() / 2, ds.RecordCount()}) {
                SCOPED_TRACE(recNo);
                ds.SetRecNo(recNo);
                const int id = ds.FieldByName("Id").AsInteger();
                ds.Edit();
                if (e.field) {
                    TField &f = ds.FieldByName(e.field);
                    f.SetAsVariant(e.sameValue ? f.AsVariant() : QVariant(QStringLiteral("note %1").arg(id)));
                }
                ds.Post();
                EXPECT_EQ(ds.RecNo(), recNo);
                EXPECT_EQ(ds.FieldByName("Id").AsInteger(), id);
            }
            EXPECT_EQ(viewIds(ds), before);
        }
        expectMapMatchesView(ds);
    }
}

// Unique amounts make the sorted order fully determined, so the expected view
// is the model filtered and sorted afresh.
class DataSetPostSortedFiltered : public ::testing::Test {
protected:
    void SetUp() override
    {
        fill(ds, &model);
        setView(ds, TViewKind::SortedFiltered);
        expectMapMatchesView(ds); // builds the reverse map before the edits
    }

    std::vector<int> expectedIds(bool filtered) const
    {
        std::vector<int> ids;
        for (int i = 0; i < int(model.size()); ++i)
            if (!filtered || model[size_t(i)].amount >= 20)
                ids.push_back(i);
        std::sort(ids.begin(), ids.end(), [this](int a, int b) {
            const TModelRow &x = model[size_t(a)], &y = model[size_t(b)];
            return x.name != y.name ? x.name < y.name : x.amount < y.amount;
        });
        return ids;
    }

    int recNoOf(int id) const
    {
        const std::vector<int> ids = viewIds(ds);
        auto it = std::find(ids.begin(), ids.end(), id);
        return it == ids.end() ? 0 : int(it - ids.begin()) + 1;
    }

    TClientDataSet ds;
    std::vector<TModelRow> model;
};

TEST_F(DataSetPostSortedFiltered, EditsThatChangeTheKeyReplaceTheRecord)
{
    const struct {
        const char *label;
        int id;
        std::optional<const char *> name;
        std::optional<double> amount;
    } cases[] = {
        {"to the front by name", 57, "0", {}},
        {"to the end by name", 21, "z", {}},
        {"forward within its name", 24, {}, 118.5},
        {"backward within its name", 101, {}, 20.5},
        {"changed key, same place", 50, {}, 50.5},
        {"both fields, into another name", 33, "a", 33.5},
        {"the first record to the end", 57, "zz", {}},
        {"fails the filter", 66, {}, 3},
        {"the last record fails the filter", 57, {}, 1},
        {"moves after leaving neighbours", 35, "b", 19.75 + 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const int recNo = recNoOf(c.id);
        ASSERT_GT(recNo, 0);
        ds.SetRecNo(recNo);
        ds.Edit();
        TModelRow &m = model[size_t(c.id)];
        if (c.name) {
            m.name = QString::fromUtf8(*c.name);
            ds.FieldByName("Name").SetAsString(m.name);
        }
        if (c.amount) {
            m.amount = *c.amount;
            ds.FieldByName("Amount").SetAsFloat(m.amount);
        }
        ds.Post();

        const std::vector<int> expected = expectedIds(true);
        EXPECT_EQ(viewIds(ds), expected);
        EXPECT_EQ(ds.RecordCount(), int(expected.size()));
        auto it = std::find(expected.begin(), expected.end(), c.id);
        if (it != expected.end()) {
            // The cursor follows the record.
            EXPECT_EQ(ds.FieldByName("Id").AsInteger(), c.id);
            EXPECT_EQ(ds.RecNo(), int(it - expected.begin()) + 1);
        } else {
            // It stays at the record number, now the next record (or the last).
            EXPECT_EQ(ds.RecNo(), std::min(recNo, int(expected.size())));
        }
        expectMapMatchesView(ds);
    }
    // The order behind the filter was kept sorted as well.
    ds.SetFiltered(false);
    EXPECT_EQ(viewIds(ds), expectedIds(false));
}

TEST_F(DataSetPostSortedFiltered, EqualKeysKeepTheirPlaceUnlessTheKeyWasWritten)
{
    // 40 ("a", 40) gets the key of 44 ("a", 44): a changed key goes after every
    // record with an equal key.
    ds.SetRecNo(recNoOf(40));
    ds.Edit();
    ds.FieldByName("Amount").SetAsFloat(44);
    ds.Post();
    const int at44 = recNoOf(44);
    EXPECT_EQ(recNoOf(40), at44 + 1);
    EXPECT_EQ(ds.RecNo(), at44 + 1);

    // Editing 44 without changing its key leaves it in front of 40.
    ds.SetRecNo(at44);
    ds.Edit();
    ds.FieldByName("Note").SetAsString("x");
    ds.FieldByName("Amount").SetAsFloat(44);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), at44);
    EXPECT_EQ(recNoOf(44), at44);
    EXPECT_EQ(recNoOf(40), at44 + 1);

    // A case-only change of a case-sensitive key is a new key: "A" sorts first.
    ds.Edit();
    ds.FieldByName("Name").SetAsString("A");
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 44);
    expectMapMatchesView(ds);
}

TEST(DataSetPost, InsertsCancelsAndDeletesKeepRecordNumbersExact)
{
    for (TViewKind kind : {TViewKind::Natural, TViewKind::Filtered, TViewKind::SortedFiltered}) {
        SCOPED_TRACE(int(kind));
        TClientDataSet ds;
        fill(ds);
        setView(ds, kind);
        expectMapMatchesView(ds);
        const int count = ds.RecordCount();

        // A new record before the 30th one.
        ds.SetRecNo(30);
        const int beforeId = ds.FieldByName("Id").AsInteger();
        ds.Insert();
        EXPECT_EQ(ds.RecNo(), 30);
        ds.FieldByName("Id").SetAsInteger(500);
        ds.FieldByName("Name").SetAsString("b");
        ds.FieldByName("Amount").SetAsFloat(500);
        ds.Post();
        EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 500);
        EXPECT_EQ(ds.RecordCount(), count + 1);
        if (kind != TViewKind::SortedFiltered) {
            EXPECT_EQ(ds.RecNo(), 30);
        }
        expectMapMatchesView(ds);
        if (kind != TViewKind::SortedFiltered) {
            ds.SetRecNo(31);
            EXPECT_EQ(ds.FieldByName("Id").AsInteger(), beforeId);
        }

        // A cancelled insert leaves nothing behind.
        const std::vector<int> before = viewIds(ds);
        ds.SetRecNo(10);
        ds.Insert();
        ds.Cancel();
        EXPECT_EQ(viewIds(ds), before);
        EXPECT_EQ(ds.RecNo(), 10);
        expectMapMatchesView(ds);

        // Appended records, one of which the filter leaves out when filtering.
        for (int id : {501, 502}) {
            ds.Append();
            ds.FieldByName("Id").SetAsInteger(id);
            ds.FieldByName("Name").SetAsString("c");
            ds.FieldByName("Amount").SetAsFloat(id == 501 ? 1 : 600);
            ds.Post();
        }
        const bool filtered = kind != TViewKind::Natural;
        EXPECT_EQ(ds.RecordCount(), count + (filtered ? 2 : 3));
        EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 502);
        expectMapMatchesView(ds);

        // Deleting in the middle: the next record takes the number.
        ds.SetRecNo(40);
        ds.Next();
        const int nextId = ds.FieldByName("Id").AsInteger();
        ds.SetRecNo(40);
        ds.Delete();
        EXPECT_EQ(ds.RecNo(), 40);
        EXPECT_EQ(ds.FieldByName("Id").AsInteger(), nextId);
        expectMapMatchesView(ds);
    }
}

} // namespace

// Cancel puts back the values the record had when its edit began, however many edits
// (posted or cancelled, on other records, with long texts and nulls) came before it, and
// after the data set was opened again with other fields; a posted key change still moves
// the record in a sorted view.
TEST(DataSetPost, CancelRestoresTheRecordAfterManyEdits)
{
    TClientDataSet ds;
    fill(ds);
    ds.SetSortText(QStringLiteral("Name,Id"));
    const QString longNote(300, QChar(u'x'));
    // Every 119th round comes back to a record, so cancels also meet records that an
    // earlier round posted with a long note and no amount.
    for (int round = 0; round < 400; ++round) {
        ds.SetRecNo(1 + (round * 7) % (Rows - 1));
        const int id = ds.FieldByName("Id").AsInteger();
        const QString name = ds.FieldByName("Name").AsString();
        const QString note = ds.FieldByName("Note").AsString();
        const bool amountNull = ds.FieldByName("Amount").IsNull();
        ds.Edit();
        ds.FieldByName("Note").SetAsString(longNote + QString::number(round));
        ds.FieldByName("Amount").Clear();
        if (round % 3 == 0) {
            ds.Post(); // this record keeps the long note
            continue;
        }
        ds.Cancel();
        ASSERT_EQ(ds.FieldByName("Id").AsInteger(), id) << "round " << round;
        EXPECT_EQ(ds.FieldByName("Name").AsString(), name) << "round " << round;
        EXPECT_EQ(ds.FieldByName("Note").AsString(), note) << "round " << round;
        EXPECT_EQ(ds.FieldByName("Amount").IsNull(), amountNull) << "round " << round;
        if (!amountNull)
            EXPECT_EQ(ds.FieldByName("Amount").AsFloat(), double(id)) << "round " << round;
    }
    // A posted key change after all that moves the record to where its new key sorts.
    ds.First();
    ds.Edit();
    ds.FieldByName("Name").SetAsString(QStringLiteral("z"));
    ds.Post();
    ds.Last();
    EXPECT_EQ(ds.FieldByName("Name").AsString(), QStringLiteral("z"));

    // Opened again with other field kinds in the same places.
    ds.Close();
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add("Id", TFieldType::WideString, 10);
    ds.FieldDefs().Add("Price", TFieldType::Currency);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("Id").SetAsString(QStringLiteral("k1"));
    ds.FieldByName("Price").SetAsFloat(2.5);
    ds.Post();
    ds.Edit();
    ds.FieldByName("Id").SetAsString(QStringLiteral("k2"));
    ds.FieldByName("Price").SetAsFloat(7);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("Id").AsString(), QStringLiteral("k1"));
    EXPECT_EQ(ds.FieldByName("Price").AsFloat(), 2.5);
}

// An edit keeps a field's value as the edit found it just before it first writes that field:
// Cancel puts back exactly those values, and Post moves a record in a sorted view only when a
// key differs from its value at Edit, whoever wrote it (the caller or a field's OnChange) and
// however often. Sorted on Name alone, the "a" records are Id 0, 4, ..., 116 in their natural
// order, so Id 40 is record 11 of them; "b" holds Id 1, 5, ..., 117 (30 records).
TEST(DataSetPost, CancelAndPostJudgeEachFieldByItsValueWhenTheEditBegan)
{
    struct TCase {
        const char *name;
        std::function<void(TClientDataSet &)> edit; // between Edit and the end of the edit
        bool cancel;
        int recNoAfter;
        const char *nameAfter;
        double amountAfter;
        const char *noteAfter;
    };
    const std::vector<TCase> cases = {
        {"key written away and back: no move",
         [](TClientDataSet &ds) {
             ds.FieldByName("Name").SetAsString("z");
             ds.FieldByName("Name").SetAsString("a");
         },
         false, 11, "a", 40, ""},
        {"a handler writes the key: the record goes after every \"b\" (29 + 30 + 1)",
         [](TClientDataSet &ds) {
             ds.FieldByName("Note").OnChange = [](TField &f) {
                 f.DataSet().FieldByName("Name").SetAsString("b");
             };
             ds.FieldByName("Note").SetAsString("x");
         },
         false, 60, "b", 40, "x"},
        {"written twice, cancelled: the value before the first write",
         [](TClientDataSet &ds) {
             ds.FieldByName("Amount").SetAsFloat(7);
             ds.FieldByName("Amount").SetAsFloat(8);
             ds.FieldByName("Name").SetAsString("c");
             ds.FieldByName("Name").SetAsString("d");
         },
         true, 11, "a", 40, ""},
        {"a handler's write is cancelled with the caller's",
         [](TClientDataSet &ds) {
             ds.FieldByName("Note").OnChange = [](TField &f) { f.DataSet().FieldByName("Amount").Clear(); };
             ds.FieldByName("Note").SetAsString("y");
         },
         true, 11, "a", 40, ""},
        {"a refused write changes nothing, the edit posts as it stands",
         [](TClientDataSet &ds) {
             ds.FieldByName("Note").SetAsString("n");
             EXPECT_THROW(ds.FieldByName("Id").SetAsString("abc"), EDatabaseError);
         },
         false, 11, "a", 40, "n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet ds;
        fill(ds);
        ds.SetIndexFieldNames("Name");
        ASSERT_TRUE(ds.Locate("Id", 40));
        ASSERT_EQ(ds.RecNo(), 11);
        ds.Edit();
        c.edit(ds);
        ds.FieldByName("Note").OnChange = {};
        c.cancel ? ds.Cancel() : ds.Post();
        EXPECT_EQ(ds.RecNo(), c.recNoAfter);
        EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 40);
        EXPECT_EQ(ds.FieldByName("Name").AsString(), QString::fromUtf8(c.nameAfter));
        EXPECT_FALSE(ds.FieldByName("Amount").IsNull());
        EXPECT_EQ(ds.FieldByName("Amount").AsFloat(), c.amountAfter);
        EXPECT_EQ(ds.FieldByName("Note").AsString(), QString::fromUtf8(c.noteAfter));
        EXPECT_EQ(ds.UpdateStatus(), c.cancel ? TUpdateStatus::Unmodified : TUpdateStatus::Modified);
        expectMapMatchesView(ds);
    }
}
