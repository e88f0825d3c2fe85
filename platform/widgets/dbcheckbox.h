#pragma once
// A check box showing a Boolean field of the current record; a click writes it back (see
// datasource.h). A null value shows unchecked.
#include "platform/widgets/datasource.h"

#include <QCheckBox>

class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget *parent = nullptr);

    TFieldDataLink *dataLink() const { return m_link; }
    void setDataSource(TDataSource *source) { m_link->setDataSource(source); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    QString dataField() const { return m_link->fieldName(); }
    void setLinkReadOnly(bool on) { m_link->setReadOnly(on); }
    bool linkReadOnly() const { return m_link->isReadOnly(); }

protected:
    void nextCheckState() override;

private:
    void showValue();
    TFieldDataLink *m_link;
};
