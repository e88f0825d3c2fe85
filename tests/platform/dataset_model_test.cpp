// The table model over a dataset: what it shows, that it follows changes, that it
// stays still while controls are disabled, and that a reload of the same fields
// keeps the views' columns; how a reload is told to the dataset's listeners.
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetmodel.h"

#include "platform/dataset/datasetlistener.h"

#include <gtest/gtest.h>

namespace {

// Rows named by the model's dataChanged signals (QtTest is not linked here).
struct TChangedRows {
    explicit TChangedRows(TDataSetModel &m)
    {
        QObject::connect(&m, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &topLeft, const QModelIndex &) { rows.push_back(topLeft.row()); });
    }
    std::vector<int> rows;
};

class DataSetModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.FieldDefs().Add("Name", TFieldType::WideString, 10).DisplayLabel = QStringLiteral("名称");
        ds.FieldDefs().Add("Amount", TFieldType::Currency);
        ds.CreateDataSet();
        for (int i = 1; i <= 3; ++i) {
            ds.Append();
            ds.FieldByName("Name").SetAsString(QStringLiteral("n%1").arg(i));
            ds.FieldByName("Amount").SetAsInteger(i * 1000);
            ds.Post();
        }
        ds.First();
        ds.FieldByName("Amount").SetDisplayFormat("#,##0.00");
        model.setDataSet(&ds);
    }
    TClientDataSet ds;
    TDataSetModel model;
};

TEST_F(DataSetModel, ShowsCellsHeadersAndRawValues)
{
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Amount");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "2,000.00");
    EXPECT_EQ(model.data(model.index(1, 1), Qt::EditRole).toString(), "2000");
    EXPECT_EQ(model.data(model.index(1, 1), Qt::UserRole).value<TCurrency>().raw, 20000000);
    // Reading never moves the cursor.
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(DataSetModel, FollowsEditsInsertsDeletesSortAndFilter)
{
    TChangedRows changed(model);
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName("Name").SetAsString("edited");
    EXPECT_EQ(changed.rows, std::vector<int>{1});
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "edited");
    ds.Post();

    ds.Append();
    EXPECT_EQ(model.rowCount(), 4); // the new row shows while it is edited
    ds.Cancel();
    EXPECT_EQ(model.rowCount(), 3);
    ds.First();
    ds.Delete();
    EXPECT_EQ(model.rowCount(), 2);
    ds.SetSortText("Amount DESC");
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "n3");
    ds.SetFilter("Amount < 3000");
    ds.SetFiltered(true);
    EXPECT_EQ(model.rowCount(), 1);
    ds.Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

TEST_F(DataSetModel, DisabledControlsRefreshOnceAtTheFinalEnable)
{
    const int before = model.resetCount();
    TChangedRows changed(model);
    ds.DisableControls();
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        ds.FieldByName("Amount").SetAsInteger(1);
    }
    ds.Append();
    ds.Post();
    ds.EnableControls();
    EXPECT_EQ(model.resetCount(), before);
    ds.EnableControls();
    EXPECT_EQ(model.resetCount(), before + 1);
    EXPECT_TRUE(changed.rows.empty());
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(DataSetModel, PostsRepaintWithoutResetAndTellWhereTheCursorIs)
{
    std::vector<int> current;
    QObject::connect(&model, &TDataSetModel::currentRowChanged, [&](int row) { current.push_back(row); });
    TChangedRows changed(model);
    const int before = model.resetCount();
    ds.SetRecNo(3);
    ds.Edit();
    ds.FieldByName("Amount").SetAsInteger(1);
    ds.Post();
    ds.SetSortText("Amount"); // same rows, new order
    EXPECT_EQ(model.resetCount(), before);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "n3");
    EXPECT_FALSE(changed.rows.empty());
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.back(), 0); // the edited record moved to the top, the cursor with it
    ds.Append();
    EXPECT_EQ(model.resetCount(), before + 1);
}

TEST_F(DataSetModel, EditingThroughTheModelWritesTheRecord)
{
    model.setEditable(true);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    ds.FieldByName("Name").SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.setData(model.index(2, 1), "12.5"));
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    EXPECT_EQ(ds.RecNo(), 3);
    ds.Post();
    EXPECT_EQ(model.data(model.index(2, 1), Qt::EditRole).toString(), "12.5");
}

TEST_F(DataSetModel, ForgetsADataSetThatIsDestroyed)
{
    auto temp = std::make_unique<TClientDataSet>();
    temp->SetData(ds.Data());
    TDataSetModel m(temp.get());
    EXPECT_EQ(m.rowCount(), 3);
    temp.reset();
    EXPECT_EQ(m.dataSet(), nullptr);
    EXPECT_EQ(m.rowCount(), 0);
}

// A packet of the fixture's fields ("Name" labelled 名称, "Amount") with rows r1, r2, ...,
// changed as a case asks.
enum class TFieldChange { None, Label, Type, Hidden, AnotherField };

QByteArray reloadPacket(int rows, TFieldChange change = TFieldChange::None)
{
    TClientDataSet src;
    TFieldDef &name = src.FieldDefs().Add("Name", TFieldType::WideString, 10);
    name.DisplayLabel = change == TFieldChange::Label ? QStringLiteral("品名") : QStringLiteral("名称");
    name.Hidden = change == TFieldChange::Hidden;
    src.FieldDefs().Add("Amount", change == TFieldChange::Type ? TFieldType::Float : TFieldType::Currency);
    if (change == TFieldChange::AnotherField)
        src.FieldDefs().Add("Note", TFieldType::WideString, 10);
    src.CreateDataSet();
    for (int i = 1; i <= rows; ++i) {
        src.Append();
        src.FieldByName("Name").SetAsString(QStringLiteral("r%1").arg(i));
        src.FieldByName("Amount").SetAsInteger(i);
        src.Post();
    }
    return src.Data();
}

// What the model told its views: rows inserted and removed (first, last), the first rows of
// repaints, and resets; while it lives.
struct TModelSignals {
    explicit TModelSignals(TDataSetModel &m)
    {
        QObject::connect(&m, &QAbstractItemModel::rowsInserted, &context,
                         [this](const QModelIndex &, int first, int last) {
                             inserted.push_back({first, last});
                         });
        QObject::connect(&m, &QAbstractItemModel::rowsRemoved, &context,
                         [this](const QModelIndex &, int first, int last) {
                             removed.push_back({first, last});
                         });
        QObject::connect(
            &m, &QAbstractItemModel::dataChanged, &context,
            [this](const QModelIndex &topLeft, const QModelIndex &) { changed.push_back(topLeft.row()); });
        QObject::connect(&m, &QAbstractItemModel::modelReset, &context, [this] { ++resets; });
    }
    QObject context;
    std::vector<std::pair<int, int>> inserted, removed;
    std::vector<int> changed;
    int resets = 0;
};

} // namespace

// A reload that brings the fields the views know (the order screen reading another order)
// tells them which rows came or went and repaints the others: a grid keeps its column
// layout. Other fields, even only another label or visibility, reset the model.
TEST_F(DataSetModel, NewRowsOfTheSameFieldsAreRowsAddedOrRemovedNotAReset)
{
    using Rows = std::vector<std::pair<int, int>>;
    const struct Case {
        const char *what;
        int rows;
        TFieldChange change;
        Rows inserted, removed;
        int resets;
    } cases[] = {
        {"more rows", 5, TFieldChange::None, {{3, 4}}, {}, 0},
        {"fewer rows", 1, TFieldChange::None, {}, {{1, 2}}, 0},
        {"as many rows", 3, TFieldChange::None, {}, {}, 0},
        {"no rows", 0, TFieldChange::None, {}, {{0, 2}}, 0},
        {"another label", 3, TFieldChange::Label, {}, {}, 1},
        {"another type", 3, TFieldChange::Type, {}, {}, 1},
        {"a field hidden", 3, TFieldChange::Hidden, {}, {}, 1},
        {"another field", 3, TFieldChange::AnotherField, {}, {}, 1},
    };
    const QByteArray start = ds.Data(); // three rows n1..n3
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ds.SetData(start);
        TModelSignals told(model);
        ds.SetData(reloadPacket(c.rows, c.change));
        EXPECT_EQ(told.inserted, c.inserted);
        EXPECT_EQ(told.removed, c.removed);
        EXPECT_EQ(told.resets, c.resets);
        EXPECT_EQ(model.rowCount(), c.rows);
        if (c.resets == 0 && c.rows > 0) {
            // Every row shown is repainted: the kept ones hold other values now.
            EXPECT_EQ(told.changed, std::vector<int>{0});
            EXPECT_EQ(model.data(model.index(0, 0)).toString(), "r1");
            EXPECT_EQ(model.data(model.index(c.rows - 1, 0)).toString(), QStringLiteral("r%1").arg(c.rows));
        }
    }
}

// A listener that counts what it is told; `reopens` false leaves a reload to the default
// (structure, then rows).
struct TCountingListener final : TDataSetListener {
    explicit TCountingListener(bool reopens) : m_reopens(reopens) {}
    void dataSetChanged(TClientDataSet &) override { ++changed; }
    void structureChanged(TClientDataSet &) override { ++structure; }
    void dataSetReopened(TClientDataSet &ds) override
    {
        ++reopened;
        if (!m_reopens)
            TDataSetListener::dataSetReopened(ds);
    }
    int changed = 0, structure = 0, reopened = 0;

private:
    bool m_reopens;
};

// Reloading an open set is one step for its listeners, whether or not they tell a reload from
// a change; a storage whose columns do not match its fields is refused before the open data
// is touched.
TEST_F(DataSetModel, AReloadTellsEachListenerOnceAndABadStorageLeavesTheDataAsItWas)
{
    TCountingListener reloads(true), plain(false);
    ds.AddListener(&reloads);
    ds.AddListener(&plain);
    ds.SetData(reloadPacket(5));
    EXPECT_EQ(reloads.reopened, 1);
    EXPECT_EQ(reloads.structure + reloads.changed, 0) << "no close told before the open";
    EXPECT_EQ(plain.structure, 1);
    EXPECT_EQ(plain.changed, 1);

    ds.Close();
    reloads = TCountingListener(true);
    ds.SetData(reloadPacket(2)); // from closed: told once as well
    EXPECT_EQ(reloads.reopened, 1);
    EXPECT_EQ(reloads.structure + reloads.changed, 0);

    reloads = TCountingListener(true);
    TDataSetStorage bad;
    bad.defs.Add("Name", TFieldType::WideString, 10);
    bad.defs.Add("Amount", TFieldType::Currency);
    bad.createColumns();
    bad.columns.pop_back();
    EXPECT_ANY_THROW(ds.LoadStorage(std::move(bad)));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "r2");
    EXPECT_EQ(reloads.reopened + reloads.structure + reloads.changed, 0);
    ds.RemoveListener(&reloads);
    ds.RemoveListener(&plain);
}
