#pragma once
// A picture bound to a blob field holding an image (PNG, JPEG, BMP): shows the current
// record's picture scaled into the control, nothing for a null or unreadable value.
#include "platform/widgets/datasource.h"
#include "platform/widgets/image.h"

class TDBImage : public TImage {
    Q_OBJECT
public:
    explicit TDBImage(QWidget *parent = nullptr);

    TFieldDataLink *dataLink() const { return m_link; }
    void setDataSource(TDataSource *source) { m_link->setDataSource(source); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    QString dataField() const { return m_link->fieldName(); }
    // Writes the picture into the field in PNG form.
    bool storePicture(const QPixmap &picture);

private:
    void showValue();
    TFieldDataLink *m_link;
};
