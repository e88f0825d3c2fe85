#pragma once
// The data link between a dataset and the controls that show it. A data source follows
// one dataset (opening, scrolling, edits, state) and passes what happens to every control
// linked to it; a field data link ties one control to one field of the data source.
//
// A linked control:
//  - shows the current record's value whenever the record or the value changes, without
//    that counting as a user edit;
//  - on a user edit puts the dataset in Edit (Insert on an empty dataset) and writes the
//    new value at once; a text that does not convert yet (half typed) is written when the
//    control is left, where a conversion error is reported and the text kept;
//  - is read-only while the field or the link is read-only or the dataset is closed;
//  - stays still while the dataset's controls are disabled and refreshes once when they
//    are enabled again.
#include "platform/dataset/datasetlistener.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class TClientDataSet;
class TField;

class TDataSource : public QObject, private TDataSetListener {
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr);
    explicit TDataSource(TClientDataSet *dataSet, QObject *parent = nullptr);
    ~TDataSource() override;

    TClientDataSet *dataSet() const { return m_dataSet; }
    void setDataSet(TClientDataSet *dataSet);
    // A disabled source tells its controls nothing, as if the dataset were closed.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    // The dataset is set, open and the source enabled.
    bool isActive() const;

signals:
    // Rows, values or structure changed, or the cursor moved: show the current record.
    void dataChanged();
    // Browse/Edit/Insert changed.
    void editingStateChanged();

private:
    void dataSetChanged(TClientDataSet &) override;
    void recordChanged(TClientDataSet &, int viewPos, int field) override;
    void structureChanged(TClientDataSet &) override;
    void dataSetReopened(TClientDataSet &) override;
    void scrolled(TClientDataSet &, int viewPos) override;
    void stateChanged(TClientDataSet &) override;
    void dataSetDestroyed(TClientDataSet &) override;

    TClientDataSet *m_dataSet = nullptr;
    bool m_enabled = true;
};

class TFieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject *control);

    TDataSource *dataSource() const { return m_source; }
    void setDataSource(TDataSource *source);
    const QString &fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

    // The linked field of the open dataset, nullptr when there is none.
    TField *field() const;
    // A value can be written: active source, field found, neither read-only.
    bool canModify() const;
    // Puts the dataset in Edit (or Insert when empty) unless it is already editing;
    // false when the value cannot be written.
    bool edit();
    // Writes a text the user typed: true when written. With report false a conversion
    // error only marks the value as pending; with report true it propagates.
    bool writeText(const QString &text, bool report);
    bool writeValue(const QVariant &value);
    // A value typed but not yet written (it did not convert).
    bool hasPendingValue() const { return m_pending; }
    void markPending() { m_pending = true; }

    // Called to show the current value; the control must not treat it as an edit.
    std::function<void()> onDataChange;
    // Called when writability may have changed (state, read-only flags, source).
    std::function<void()> onEditingChange;

    // Shows the current value now (runs onDataChange).
    void refresh();

private:
    void connectSource();
    QPointer<TDataSource> m_source;
    QString m_fieldName;
    bool m_readOnly = false;
    bool m_pending = false;
    bool m_writing = false;
    QMetaObject::Connection m_dataConn, m_stateConn;
};
