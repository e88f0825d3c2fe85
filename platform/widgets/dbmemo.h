#pragma once
// A multi-line text showing one field of the current record (memo fields, long texts)
// and writing the user's edits back (see datasource.h).
#include "platform/widgets/datasource.h"

#include <QPlainTextEdit>

class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);

    TFieldDataLink *dataLink() const { return m_link; }
    void setDataSource(TDataSource *source) { m_link->setDataSource(source); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    QString dataField() const { return m_link->fieldName(); }
    void setLinkReadOnly(bool on) { m_link->setReadOnly(on); }

private:
    void showValue();
    TFieldDataLink *m_link;
    bool m_showing = false;
};
