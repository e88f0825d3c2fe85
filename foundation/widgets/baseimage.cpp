#include "foundation/widgets/baseimage.h"

#include "platform/widgets/button.h"
#include "platform/widgets/icontable.h"
#include "platform/widgets/image.h"

#include <QPainter>
#include <QWidget>

QPixmap GetBaseImage(int n)
{
    return BaseIcons().smallPixmap(n);
}

bool DrawImageListBitmap(int n, QPixmap &bitmap, int size)
{
    const QPixmap icon = BaseIcons().pixmap(n);
    if (size == TIconTable::IconSize) {
        bitmap = icon;
        return true;
    }
    bitmap = QPixmap(size, size);
    bitmap.fill(Qt::transparent);
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!icon.isNull())
        p.drawPixmap(QRect(0, 0, size, size), icon);
    return true;
}

bool LoadIconToImage(TImage *image, int n)
{
    if (n < 0 || !image)
        return false;
    image->setPicture(BaseIcons().pixmap(n));
    return true;
}

void AssignBaseImages(QWidget *form)
{
    if (!form)
        return;
    for (TButton *b : form->findChildren<TButton *>())
        if (b->imageIndex() >= 0)
            b->setUsesBaseImages(true);
}

QPixmap ImageTesmora()
{
    return DrawTesmoraLogo();
}
