#pragma once
// A Qt table model over a dataset's view, for grids. It reads through the
// dataset's cursor-free accessors (showing data never moves the cursor or fires
// AfterScroll), follows every change the dataset announces, and stays still
// while the dataset's controls are disabled: the final EnableControls refreshes
// it once.
//
// Columns are the dataset's fields in order (hidden ones included: views hide
// columns themselves). DisplayRole gives the field's display text, EditRole the
// value as text, Qt::UserRole the raw value (AsVariant), and the header its
// display label. A change that keeps the number of rows repaints the cells and
// keeps the view's current cell; one that changes it resets the model. A reload
// that brings the same fields (names, types, sizes, labels, visibility) tells the
// views which rows came or went and repaints the rest, so they keep their column
// layout; new fields reset the model. After every change currentRowChanged tells
// views where the cursor is. Editing (when enabled) moves the cursor to the row, puts the
// dataset in Edit and writes the text; moving away posts, as on a form.
#include "platform/dataset/datasetlistener.h"
#include "platform/dataset/fielddefs.h"

#include <QAbstractTableModel>
#include <vector>

class TClientDataSet;

class TDataSetModel : public QAbstractTableModel, private TDataSetListener {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject *parent = nullptr);
    explicit TDataSetModel(TClientDataSet *dataSet, QObject *parent = nullptr);
    ~TDataSetModel() override;

    TClientDataSet *dataSet() const { return m_dataSet; }
    void setDataSet(TClientDataSet *dataSet);
    bool isEditable() const { return m_editable; }
    void setEditable(bool on) { m_editable = on; }
    // How many resets this model made (for tests of refresh behaviour).
    int resetCount() const { return m_resets; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // The dataset's cursor moved to this row (-1: none); views may follow it.
    void currentRowChanged(int row);

private:
    void dataSetChanged(TClientDataSet &) override;
    void recordChanged(TClientDataSet &, int viewPos, int field) override;
    void structureChanged(TClientDataSet &) override;
    void dataSetReopened(TClientDataSet &) override;
    void scrolled(TClientDataSet &, int viewPos) override;
    void stateChanged(TClientDataSet &) override;
    void dataSetDestroyed(TClientDataSet &) override;
    void reset();
    // The fields as last announced to views differ from the dataset's now.
    bool fieldsChanged() const;
    void keepFields();

    TClientDataSet *m_dataSet = nullptr;
    bool m_editable = false;
    int m_resets = 0;
    int m_rows = 0; // shape as last announced to views
    int m_columns = 0;
    std::vector<TFieldDef> m_fields; // the fields as last announced (empty while closed)
};
