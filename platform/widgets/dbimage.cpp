/*
 * Shows a blob field's bytes as a picture on each data change the link reports, and stores pixmaps
 * as PNG bytes through the same link before displaying them.
 */
#include "platform/widgets/dbimage.h"

#include "platform/dataset/field.h"

#include <QBuffer>

TDBImage::TDBImage(QWidget *parent) : TImage(parent), m_link(new TFieldDataLink(this))
{
    setStretched(true);
    m_link->onDataChange = [this] { showValue(); };
}

void TDBImage::showValue()
{
    const TField *f = m_link->field();
    // Any of the three cases leaves the control empty.
    if (!f || f->IsNull() || !setPictureData(f->AsBytes()))
        setPicture(QPixmap());
}

bool TDBImage::storePicture(const QPixmap &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // When the link refuses the write, the shown picture is left as it was.
    if (!m_link->writeValue(bytes))
        return false;
    setPictureData(bytes);
    return true;
}
