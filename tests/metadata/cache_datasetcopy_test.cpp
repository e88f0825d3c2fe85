// Copying the rows of a dataset into another, as the cache and the list screens copy whole
// tables: the rows of the source's view in view order, every value as it stands (null and
// empty texts apart), no change log, whatever shape the source is in.
#include "metadata/cache/datasetcopy.h"
#include "tests/metadata/cache_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace CacheFixture;

namespace {

std::vector<TCol> copyCols()
{
    return {{"No", TFieldType::Integer},          {"Big", TFieldType::Largeint},
            {"Name", TFieldType::WideString, 20}, {"Code", TFieldType::String, 10},
            {"Price", TFieldType::Currency},      {"Rate", TFieldType::FMTBcd, 4},
            {"Flag", TFieldType::Boolean},        {"At", TFieldType::DateTime},
            {"Secret", TFieldType::WideString, 10}};
}

std::vector<QVariantList> copyRows()
{
    const QVariant null;
    return {{1, 10, "可乐", "A", "3.5", "0.1250", true, at(8), "s1"},
            {2, null, "", null, null, null, false, null, "s2"},
            {3, -7, "薯片", "", "6", "12.5000", null, at(9, 30), null},
            {4, 40, null, "D", "0", "-1.0001", true, at(23, 59, 59), "s4"}};
}

// 60,000 rows made of the four, which are copied column by column on several threads.
std::vector<QVariantList> manyCopyRows()
{
    std::vector<QVariantList> many;
    for (int k = 0; k < 15000; ++k)
        for (QVariantList row : copyRows()) {
            row[0] = row[0].toInt() + 10 * k;
            many.push_back(row);
        }
    return many;
}

// A column the target has and the source not.
TFieldDef extraDef()
{
    TFieldDef extra;
    extra.Name = QStringLiteral("Extra");
    extra.DataType = TFieldType::WideString;
    extra.Size = 20;
    return extra;
}

struct TShapeCase {
    const char *name;
    std::function<void(TClientDataSet &)> shape;
};

std::vector<TShapeCase> shapeCases()
{
    return {
        {"a table as loaded", [](TClientDataSet &) {}},
        {"sorted by name", [](TClientDataSet &d) { d.SetIndexFieldNames(QStringLiteral("Name")); }},
        {"filtered", [](TClientDataSet &d) { d.SetFilter(QStringLiteral("No > 1")); d.SetFiltered(true); }},
        {"a row deleted", [](TClientDataSet &d) { d.SetRecNo(2); d.Delete(); }},
        {"texts replaced",
         [](TClientDataSet &d) {
             for (int n = 1; n <= d.RecordCount(); ++n) {
                 d.SetRecNo(n);
                 d.Edit();
                 d.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("新") + QString::number(n));
                 d.Post();
             }
         }},
        {"a row appended",
         [](TClientDataSet &d) {
             d.Append();
             d.FieldByName(QStringLiteral("No")).SetAsInteger(5);
             d.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("雪碧"));
             d.Post();
         }},
        {"a row inserted before the first",
         [](TClientDataSet &d) {
             d.First();
             d.Insert();
             d.FieldByName(QStringLiteral("No")).SetAsInteger(0);
             d.Post();
         }},
    };
}

TEST(DataSetCopy, CopiesTheViewOfEverySourceShapeAsItStands)
{
    using TCase = TShapeCase;
    const std::vector<TCase> cases = shapeCases();
    // The four rows, and 60,000 rows made of them, which are copied column by column on
    // several threads.
    const std::vector<QVariantList> few = copyRows();
    std::vector<QVariantList> many;
    for (int k = 0; k < 15000; ++k)
        for (QVariantList row : copyRows()) {
            row[0] = row[0].toInt() + 10 * k;
            many.push_back(row);
        }
    const std::vector<QVariantList> &manyRows = many;
    for (const std::vector<QVariantList> *rows : {&few, &manyRows})
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(rows->size());
        TClientDataSet source;
        source.SetData(packet(copyCols(), *rows));
        c.shape(source);
        TFieldDef extra;
        extra.Name = QStringLiteral("Extra");
        extra.DataType = TFieldType::WideString;
        extra.Size = 20;
        TClientDataSet target;
        int opened = 0;
        target.AfterOpen = [&](TClientDataSet &) { ++opened; };
        CopyRowsInto(source, target, {extra}, {QStringLiteral("secret")});
        EXPECT_EQ(opened, 1);

        QStringList names = source.FieldNames();
        names.removeAll(QStringLiteral("Secret"));
        EXPECT_EQ(target.FieldNames(), names + QStringList({"Extra"}));
        ASSERT_EQ(target.ViewCount(), source.ViewCount());
        EXPECT_EQ(target.ChangeCount(), 0);
        for (int p = 0; p < target.ViewCount(); ++p) {
            EXPECT_EQ(target.UpdateStatusAt(p), TUpdateStatus::Unmodified);
            for (int f = 0; f < names.size(); ++f) {
                SCOPED_TRACE(names[f].toStdString() + " of row " + std::to_string(p));
                const int s = source.FieldDefs().IndexOf(names[f]);
                EXPECT_EQ(target.IsNullAt(p, f), source.IsNullAt(p, s));
                EXPECT_EQ(target.ValueAt(p, f), source.ValueAt(p, s));
            }
            EXPECT_TRUE(target.IsNullAt(p, names.size()));
        }
        // The copy stands on its own: changing it leaves the source as it was.
        const QByteArray before = source.Data();
        target.First();
        target.Edit();
        target.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("改"));
        target.FieldByName(QStringLiteral("Rate")).Clear();
        target.Post();
        EXPECT_EQ(source.Data(), before);
    }
}

// A source that is done with gives its rows up: the target holds what a copy holds, the
// source is closed, and the target stands on its own.
TEST(DataSetCopy, TakingTheRowsOfEverySourceShapeGivesWhatACopyGives)
{
    const std::vector<QVariantList> many = manyCopyRows();
    const TFieldDef extra = extraDef();
    for (const std::vector<QVariantList> &rows : {copyRows(), many})
        for (const TShapeCase &c : shapeCases()) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(rows.size());
            TClientDataSet copied, taken, copy, take;
            for (TClientDataSet *source : {&copied, &taken}) {
                source->SetData(packet(copyCols(), rows));
                c.shape(*source);
            }
            CopyRowsInto(copied, copy, {extra}, {QStringLiteral("secret")});
            int opened = 0;
            take.AfterOpen = [&](TClientDataSet &) { ++opened; };
            MoveRowsInto(taken, take, {extra}, {QStringLiteral("secret")});
            EXPECT_EQ(opened, 1);
            EXPECT_FALSE(taken.Active());
            EXPECT_EQ(take.FieldNames(), copy.FieldNames());
            EXPECT_EQ(take.ChangeCount(), 0);
            EXPECT_EQ(take.Data(), copy.Data());
            // The taken rows are the target's own: editing them works as on a copy.
            take.First();
            take.Edit();
            take.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("改"));
            take.Post();
            copy.First();
            copy.Edit();
            copy.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("改"));
            copy.Post();
            EXPECT_EQ(take.Data(), copy.Data());
        }
}

// A list made from a cached table keeps the table's rows where they are: it shows what a
// copy shows, in the same order also once its own sort is cleared, saves the same packet,
// and stands on its own; when every row of the source is listed (the source only ordered
// otherwise than it was loaded) the columns are shared with the source, not gathered cell
// by cell.
TEST(DataSetCopy, SharingTheRowsInPlaceGivesWhatACopyGives)
{
    const std::vector<QVariantList> many = manyCopyRows();
    const TFieldDef extra = extraDef();
    // The shapes in which every row is in the view and no column holds replaced texts: in
    // their loaded places, and (what a copy gathers cell by cell) ordered otherwise.
    const QStringList sharedShapes = {QStringLiteral("a table as loaded"), QStringLiteral("a row appended"),
                                      QStringLiteral("sorted by name"), QStringLiteral("a row inserted before the first")};
    for (const std::vector<QVariantList> &rows : {copyRows(), many})
        for (const TShapeCase &c : shapeCases()) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(rows.size());
            TClientDataSet source;
            source.SetData(packet(copyCols(), rows));
            c.shape(source);
            const QByteArray sourceBefore = source.Data();
            TClientDataSet copy, shared;
            CopyRowsInto(source, copy, {extra}, {QStringLiteral("secret")});
            int opened = 0;
            shared.AfterOpen = [&](TClientDataSet &) { ++opened; };
            ShareRowsInto(source, shared, {extra}, {QStringLiteral("secret")});
            EXPECT_EQ(opened, 1);
            EXPECT_TRUE(source.Active());
            EXPECT_EQ(shared.FieldNames(), copy.FieldNames());
            EXPECT_EQ(shared.ChangeCount(), 0);
            ASSERT_EQ(shared.ViewCount(), copy.ViewCount());
            for (int p = 0; p < shared.ViewCount(); ++p)
                for (int f = 0; f < copy.FieldDefs().Count(); ++f) {
                    SCOPED_TRACE(std::to_string(f) + " of row " + std::to_string(p));
                    EXPECT_EQ(shared.IsNullAt(p, f), copy.IsNullAt(p, f));
                    EXPECT_EQ(shared.ValueAt(p, f), copy.ValueAt(p, f));
                }
            EXPECT_EQ(shared.Data(), copy.Data());
            const int name = source.FieldDefs().IndexOf(QStringLiteral("Name"));
            const int sharedName = shared.FieldDefs().IndexOf(QStringLiteral("Name"));
            EXPECT_EQ(shared.Storage().columns[size_t(sharedName)].sharesBuffersWith(source.Storage().columns[size_t(name)]),
                      sharedShapes.contains(QLatin1String(c.name)));
            // Sorted and unsorted again, edited, a row appended: as on a copy, the source untouched.
            for (TClientDataSet *d : {&copy, &shared}) {
                d->SetIndexFieldNames(QStringLiteral("No"));
                d->SetIndexFieldNames(QString());
                d->First();
                d->Edit();
                d->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("改"));
                d->FieldByName(QStringLiteral("Extra")).SetAsString(QStringLiteral("加"));
                d->Post();
                d->Append();
                d->FieldByName(QStringLiteral("No")).SetAsInteger(-1);
                d->Post();
            }
            EXPECT_EQ(shared.Data(), copy.Data());
            EXPECT_EQ(source.Data(), sourceBefore);
        }
}

} // namespace
