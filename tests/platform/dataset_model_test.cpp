// The table model over a dataset: what it shows, that it follows changes, and
// that it stays still while controls are disabled.
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetmodel.h"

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

} // namespace
