#pragma once
// A line edit showing one field of the current record and writing the user's edits back
// (see datasource.h for the data-link rules). It shows the field's display text while it
// does not have the focus and its plain value while it is being edited.
#include "platform/widgets/datasource.h"

#include <QLineEdit>

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    TFieldDataLink *dataLink() const { return m_link; }
    void setDataSource(TDataSource *source) { m_link->setDataSource(source); }
    TDataSource *dataSource() const { return m_link->dataSource(); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    QString dataField() const { return m_link->fieldName(); }
    // Read-only by request; the edit is also read-only while the field cannot be written.
    void setLinkReadOnly(bool on) { m_link->setReadOnly(on); }
    bool linkReadOnly() const { return m_link->isReadOnly(); }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showValue();
    TFieldDataLink *m_link;
};
