/*
 * Builds and caches icon pixmaps by index. Indexes come in groups of four sharing a base symbol:
 * an embedded PNG looked up by number, a drawn check mark for OkIcon, or a coloured tile when
 * neither exists. The remainder then gives a brightened (1), greyed (2) or unchanged form. Large
 * pixmaps are made on first request, and small ones are scaled from them. BaseIcons hands out one
 * shared table and empties its caches as the application quits and when its object is destroyed.
 */
#include "platform/widgets/icontable.h"

#include "platform/widgets/iconimages.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

const TEmbeddedIcon *findEmbedded(int base)
{
    const TEmbeddedIcon *begin = EmbeddedIcons;
    const TEmbeddedIcon *end = EmbeddedIcons + EmbeddedIconCount;
    const TEmbeddedIcon *it =
        std::lower_bound(begin, end, base, [](const TEmbeddedIcon &e, int n) { return e.number < n; });
    return (it != end && it->number == base) ? it : nullptr;
}

constexpr int OkIcon = 16;

QPixmap blank()
{
    QPixmap pm(TIconTable::IconSize, TIconTable::IconSize);
    pm.fill(Qt::transparent);
    return pm;
}

// The OK check mark: a green tick with a darker edge.
QPixmap drawCheckMark()
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tick;
    tick.moveTo(5, 17);
    tick.lineTo(13, 25);
    tick.lineTo(27, 8);
    p.setPen(QPen(QColor(46, 110, 20), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.setPen(QPen(QColor(115, 210, 22), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    return pm;
}

// A tile for numbers without a symbol of their own: a rounded square whose colour
// follows the number, holding a small sheet with lines, read as "an item".
QPixmap drawTile(int base)
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Every four indexes share a hue, stepping 47 degrees per group; base 20 is group 5, hue 235.
    const int hue = (base / 4 * 47) % 360;
    QLinearGradient g(0, 2, 0, 30);
    g.setColorAt(0, QColor::fromHsv(hue, 150, 200));
    g.setColorAt(1, QColor::fromHsv(hue, 190, 140));
    p.setPen(QPen(QColor::fromHsv(hue, 200, 110), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2.5, 2.5, 27, 27), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(9, 7, 14, 18), 2, 2);
    p.setPen(QPen(QColor::fromHsv(hue, 160, 150), 1.5));
    for (int y : {12, 16, 20})
        p.drawLine(QPointF(12, y), QPointF(20, y));
    return pm;
}

QPixmap hotForm(const QPixmap &src)
{
    QImage img = src.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            // Moves each colour channel a quarter of the way to white and keeps alpha; 100 becomes
            // 100 + 155/4 = 138.
            auto up = [](int v) { return v + (255 - v) / 4; };
            line[x] = qRgba(up(qRed(c)), up(qGreen(c)), up(qBlue(c)), qAlpha(c));
        }
    }
    return QPixmap::fromImage(img);
}

QPixmap disabledForm(const QPixmap &src)
{
    QImage img = src.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            // Maps grey 0..255 to 96..223 and halves opacity.
            const int grey = 96 + qGray(c) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(c) / 2);
        }
    }
    return QPixmap::fromImage(img);
}

} // namespace

TIconTable::TIconTable() = default;

bool TIconTable::hasSymbol(int n) const
{
    if (!isValidIndex(n))
        return false;
    // Base of the group of four; n 18 gives base 16, the check mark.
    const int base = n - n % 4;
    return base == OkIcon || findEmbedded(base) != nullptr;
}

QPixmap TIconTable::make(int n) const
{
    const int base = n - n % 4;
    QPixmap symbol;
    if (base == OkIcon) {
        symbol = drawCheckMark();
    } else if (const TEmbeddedIcon *e = findEmbedded(base)) {
        symbol.loadFromData(e->png, e->size, "PNG");
        // Images of another size are stretched to the square, ignoring aspect ratio.
        if (symbol.size() != QSize(IconSize, IconSize))
            symbol = symbol.scaled(IconSize, IconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // A PNG that fails to load also leaves symbol null and falls back to the tile.
    if (symbol.isNull())
        symbol = drawTile(base);
    // Remainder 3 reaches the default and returns the plain symbol.
    switch (n % 4) {
    case 1: return hotForm(symbol);
    case 2: return disabledForm(symbol);
    default: return symbol;
    }
}

QPixmap TIconTable::pixmap(int n) const
{
    if (!isValidIndex(n))
        return {};
    // Vectors are sized on first use and again after clearCache.
    if (m_large.empty())
        m_large.resize(IconCount);
    QPixmap &slot = m_large[size_t(n)];
    if (slot.isNull())
        slot = make(n);
    return slot;
}

QPixmap TIconTable::smallPixmap(int n) const
{
    if (!isValidIndex(n))
        return {};
    if (m_small.empty())
        m_small.resize(IconCount);
    QPixmap &slot = m_small[size_t(n)];
    if (slot.isNull())
        slot = pixmap(n).scaled(SmallIconSize, SmallIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return slot;
}

QIcon TIconTable::icon(int n) const
{
    QIcon out;
    if (!isValidIndex(n))
        return out;
    out.addPixmap(pixmap(n));
    // Both sizes go into one QIcon so Qt can pick by requested size.
    out.addPixmap(smallPixmap(n));
    return out;
}

void TIconTable::clearCache()
{
    // Only destroys: a pixmap may not be made (not even an empty one) once the application
    // object is gone, and this also runs then. The slots come back on the next request.
    m_large.clear();
    m_small.clear();
}

TIconTable &BaseIcons()
{
    static TIconTable table;
    // Pictures must not outlive the application object: they are dropped when its loop has
    // ended, and whatever was made after that when the object goes.
    static bool hooked = false;
    // Hooks are added only once an application object exists; a later call after one appears adds
    // them.
    if (!hooked && QCoreApplication::instance()) {
        hooked = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { table.clearCache(); });
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
            table.clearCache();
            // Resetting the flag lets a later application object get its own connections.
            hooked = false;
        });
    }
    return table;
}

QPixmap DrawTesmoraLogo()
{
    // A 64×32 canvas: the emblem on the left, the word mark in the right 36 px.
    QPixmap pm(64, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Emblem: a teal disc with a white "T" whose bar sweeps into a leaf.
    QLinearGradient g(0, 2, 0, 30);
    g.setColorAt(0, QColor(38, 166, 154));
    g.setColorAt(1, QColor(0, 105, 92));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(1, 3, 26, 26));
    p.setBrush(Qt::white);
    QPainterPath bar;
    bar.moveTo(7, 10);
    bar.cubicTo(11, 7, 17, 7, 21, 10);
    bar.lineTo(21, 13);
    bar.cubicTo(17, 11, 11, 11, 7, 13);
    bar.closeSubpath();
    p.drawPath(bar);
    p.drawRoundedRect(QRectF(12.5, 11, 3, 13), 1.2, 1.2);
    // Word mark.
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 105, 92));
    p.drawText(QRectF(28, 4, 36, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TES"));
    p.setPen(QColor(90, 90, 90));
    f.setPixelSize(9);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(28, 16, 36, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("mora"));
    return pm;
}
