#pragma once
// A pick list bound to a field: the field holds the key of the chosen entry (or its text
// when the entries carry no keys); choosing an entry writes it back (see datasource.h).
// A value that matches no entry shows nothing selected.
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/datasource.h"

class TDBComboBoxEh : public TComboBoxEh {
    Q_OBJECT
public:
    explicit TDBComboBoxEh(QWidget *parent = nullptr);

    TFieldDataLink *dataLink() const { return m_link; }
    void setDataSource(TDataSource *source) { m_link->setDataSource(source); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    QString dataField() const { return m_link->fieldName(); }
    void setLinkReadOnly(bool on) { m_link->setReadOnly(on); }
    // Shows the current record's value again (after the entries were refilled).
    void refreshValue() { m_link->refresh(); }

private:
    void showValue();
    TFieldDataLink *m_link;
};
