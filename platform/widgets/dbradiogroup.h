#pragma once
// A radio group bound to a field: item i stands for value i of the values list (or for the
// item's text when no values are given); choosing an item writes its value (see
// datasource.h). A value that matches no item selects nothing.
#include "platform/widgets/datasource.h"
#include "platform/widgets/radiogroup.h"

class TDBRadioGroup : public TRadioGroup {
    Q_OBJECT
public:
    explicit TDBRadioGroup(QWidget *parent = nullptr);

    TFieldDataLink *dataLink() const { return m_link; }
    void setDataSource(TDataSource *source) { m_link->setDataSource(source); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    QString dataField() const { return m_link->fieldName(); }
    QStringList values() const { return m_values; }
    void setValues(const QStringList &values);
    // The value of the selected item; empty when none is selected.
    QString value() const;

private:
    void showValue();
    QString valueAt(int index) const;
    TFieldDataLink *m_link;
    QStringList m_values;
    bool m_showing = false;
};
