#pragma once
// A date or date-time edit bound to a field (see datasource.h): empty text writes null,
// a text that reads as a date writes it; anything else is reported when the edit is left.
#include "platform/widgets/datasource.h"
#include "platform/widgets/datetimeediteh.h"

class TDBDateTimeEditEh : public TDateTimeEditEh {
    Q_OBJECT
public:
    explicit TDBDateTimeEditEh(QWidget *parent = nullptr);

    TFieldDataLink *dataLink() const { return m_link; }
    void setDataSource(TDataSource *source) { m_link->setDataSource(source); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    QString dataField() const { return m_link->fieldName(); }
    void setLinkReadOnly(bool on) { m_link->setReadOnly(on); }

private:
    void showValue();
    void write(bool report);
    TFieldDataLink *m_link;
};
