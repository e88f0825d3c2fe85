#pragma once
// Pictures of text drawn at test time for the OCR service: black lines of text in the CJK
// font on white, large enough to be read reliably. Header only: it needs Qt GUI, which
// only the tests that draw link.
#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>

// The picture's file bytes in the format ("PNG", "JPG", "BMP").
inline QByteArray DrawTextPicture(const QStringList &lines, const char *format = "PNG", int pixelSize = 44)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString &line : lines)
        width = qMax(width, metrics.horizontalAdvance(line));
    const int lineHeight = metrics.height() * 2; // generous spacing keeps lines apart
    QImage image(width + 2 * pixelSize, lineHeight * int(lines.size()) + 2 * pixelSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        int y = pixelSize + metrics.ascent();
        for (const QString &line : lines) {
            painter.drawText(pixelSize, y, line);
            y += lineHeight;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}
