#pragma once
// A button edit bound to a field (see datasource.h). Its text is never typed: the value
// changes only through its button, whose handler writes the field; so the edit is always
// read-only as text, and a read-only link disables the whole control while the button
// stays visible.
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/datasource.h"

class TDBButtonEdit : public TButtonEdit {
    Q_OBJECT
public:
    explicit TDBButtonEdit(QWidget *parent = nullptr);

    TFieldDataLink *dataLink() const { return m_link; }
    void setDataSource(TDataSource *source) { m_link->setDataSource(source); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    QString dataField() const { return m_link->fieldName(); }
    // The field holds a colour (an integer): the box shows it as its own colour, without the
    // number; a Null value shows the plain box.
    void setShowsColour(bool on);
    bool showsColour() const { return m_showsColour; }

private:
    void showValue();
    TFieldDataLink *m_link;
    bool m_showsColour = false;
};
