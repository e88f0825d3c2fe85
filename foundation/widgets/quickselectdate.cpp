/*
 * A floating black window of tiles for filling a pair of TDateTimeEditEh controls with a date
 * range. ClickToQuickSelectDatetime makes or reuses the one form, stores the clicked control on
 * every tile and shows the form at the mouse. A tile's tag holds a range index or a day count; its
 * click hands that and the stored control to the applier set with SetDateRangeAppliers, or to the
 * default one, then closes the form. The defaults write the end into the control and the begin
 * into the control held as its tag object.
 */
#include "foundation/widgets/quickselectdate.h"

#include "foundation/daterange.h"
#include "foundation/programclock.h"
#include "foundation/widgets/colorpalette.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/translation.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

namespace {

// An empty member makes the matching tile click fall back to the default routine below.
struct TAppliers {
    TApplyDatetimeRange range;
    TApplyLastDaysRange days;
};

TAppliers &appliers()
{
    static TAppliers a;
    return a;
}

// A QPointer, so a deleted form reads as null and QuickSelectDateForm(true) makes another.
QPointer<TfrmQuickSelectDate> &instance()
{
    static QPointer<TfrmQuickSelectDate> form;
    return form;
}

constexpr int TileWidth = 80;
constexpr int TileHeight = 32;
constexpr int Gap = 12;

QDateTime toQDateTime(TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

// to must be a TDateTimeEditEh, else a system error box is shown and neither control changes. The
// begin control is to's tag object; with none, only the end is written.
bool applyValues(QWidget *toControl, TDateTime begin, TDateTime end)
{
    auto *to = qobject_cast<TDateTimeEditEh *>(toControl);
    if (!to) {
        ShowSystemError(QStringLiteral("[Proc Datetime Range] Error"));
        return false;
    }
    if (auto *from = qobject_cast<TDateTimeEditEh *>(TagObject<QWidget>(to)))
        from->setValue(toQDateTime(begin));
    to->setValue(toQDateTime(end));
    return true;
}

} // namespace

// An index outside DatetimeRangeTypeList returns false and touches nothing; otherwise both ends
// come from the same server time.
bool ApplyDatetimeRangeDefault(QWidget *toControl, int rangeIndex)
{
    const auto &ranges = DatetimeRangeTypeList();
    if (rangeIndex < 0 || rangeIndex >= int(ranges.size()))
        return false;
    const TDatetimeRangeType &r = ranges[size_t(rangeIndex)];
    const TDateTime now = ServerDateTime();
    return applyValues(toControl, r.RangeBeginFunction(now), r.RangeEndFunction(now));
}

bool ApplyLastDaysRangeDefault(QWidget *toControl, int days)
{
    const TDateTime now = ServerDateTime();
    // Begin is the server time less days; end is the end of the server's current day.
    return applyValues(toControl, now - days, EndOfDay(now));
}

void SetDateRangeAppliers(TApplyDatetimeRange range, TApplyLastDaysRange days)
{
    appliers().range = std::move(range);
    appliers().days = std::move(days);
}

// One tile: its range code and the ranges drawn inside it.
struct TfrmQuickSelectDate::TLevel {
    QString code;
    QList<TLevel> inner;
};

TfrmQuickSelectDate::TfrmQuickSelectDate(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmQuickSelectDate"));
    FormCreate();
}

TfrmQuickSelectDate *QuickSelectDateForm(bool create)
{
    if (!instance() && create)
        instance() = new TfrmQuickSelectDate();
    return instance();
}

void TfrmQuickSelectDate::FormCreate()
{
    setWindowTitle(TranslateText(QStringLiteral("时间段")));
    setWindowOpacity(224.0 / 255.0);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    // The form starts empty; each builder places its block at y, advances y and widens the form to
    // fit, and 8 pixels are added below the last block.
    resize(0, 0);
    int y = 0;
    buildNamedRanges(y);
    buildPastDays(y);
    resize(width(), y + 8);
    // The general form preparation: translation (the tiles' captions are translated as they
    // are made, so only the form's own texts remain), the shared key handler.
    InstallFormKeyPreview(this);
}

void TfrmQuickSelectDate::buildLevel(TPanel *parent, const QList<TLevel> &entries)
{
    // A parent with a caption starts its row at TileWidth, leaving room for the caption on its
    // left.
    int x = parent->caption().isEmpty() ? 0 : TileWidth;
    TPanel *last = nullptr;
    QList<TPanel *> level;
    // Entries are laid from the list's end, left to right, TileWidth + Gap apart. Worked: at the
    // top level x starts at 0, so "LastYear" lands at 12 and "ThisYear" at 104.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        TPanel *tile = CreatePanel(this, parent, x + Gap, Gap, TileWidth, TileHeight, TAlign::None);
        PastDaysPeriodControlList.append(tile);
        // The colour index is the tile's place in PastDaysPeriodControlList, so colours run
        // through all levels in creation order, depth first.
        tile->setColor(ToQColor(DarkenColor(GetPaletteColor(int(PastDaysPeriodControlList.size()) - 1))));
        tile->setBevel(false);
        tile->setFontColor(Qt::white);
        TDatetimeRangeType range;
        FindDateRangeByCode(it->code, range);
        // The tag is the found range's Index, which a click passes on as the range index.
        SetTag(tile, range.Index);
        SetOnClick(tile, &TfrmQuickSelectDate::ClickToProcDatetimeRange);
        if (!it->inner.isEmpty()) {
            tile->setCaption(QStringLiteral("    ") + range.Caption);
            tile->setCaptionAlignment(Qt::AlignLeft);
            // The recursive call resizes this tile to hold its children, which is why its caption
            // is indented and left-aligned.
            buildLevel(tile, it->inner);
        } else {
            tile->setCaption(range.Caption);
            tile->setCaptionAlignment(Qt::AlignHCenter);
        }
        x += TileWidth + Gap;
        level.append(tile);
        last = tile;
    }
    if (!last)
        return;
    // Every tile of the row takes the last laid tile's height, which is the nested one in each
    // list here, and the parent grows to hold the row with Gap around it.
    for (TPanel *t : std::as_const(level))
        t->resize(t->width(), last->height());
    parent->resize(last->x() + last->width() + Gap, last->height() + 2 * Gap);
}

void TfrmQuickSelectDate::buildNamedRanges(int &y)
{
    TPanel *outer = CreatePanel(this, this, 0, y, 10, 10, TAlign::None);
    outer->setBevel(false);
    outer->setColor(Qt::black);
    // Each list names the "this" range first; tiles are laid from the list's end, so the
    // "last" range sits on the left and the "this" range holds the finer pair.
    const QList<TLevel> levels = {
        {QStringLiteral("ThisYear"),
         {{QStringLiteral("ThisQuarter"),
           {{QStringLiteral("ThisMonth"),
             {{QStringLiteral("ThisWeek"), {{QStringLiteral("Today"), {}}, {QStringLiteral("Yesterday"), {}}}},
              {QStringLiteral("LastWeek"), {}}}},
            {QStringLiteral("LastMonth"), {}}}},
          {QStringLiteral("LastQuarter"), {}}}},
        {QStringLiteral("LastYear"), {}},
    };
    buildLevel(outer, levels);
    // The close label sits 8 pixels right of the ranges block, level with its top.
    m_close = CreateLabel(this, this, outer->x() + outer->width() + 8, outer->y(), 24, 24, QStringLiteral("X"),
                          QString(), Qt::AlignHCenter, [this](QObject *) { close(); }, false);
    m_close->setFontColor(Qt::white);
    resize(std::max(width(), m_close->x() + m_close->width() + 8), height());
    y += outer->height();
}

void TfrmQuickSelectDate::buildPastDays(int &y)
{
    static const int counts[] = {1, 2, 3, 7, 15, 30, 90, 365};
    QWidget *parent = this;
    int j = 0;
    // Each tile is made inside the one before: 365 days outermost, then 90, down to 1 day
    // innermost, each at (104, Gap) in its parent.
    for (int i = int(std::size(counts)) - 1; i >= 0; --i, ++j) {
        const int n = counts[i];
        TPanel *tile = CreatePanel(this, parent, 104, Gap, TileWidth, TileHeight, TAlign::None);
        const QString caption = TranslateText(QStringLiteral("过去")) + QStringLiteral("【%1】").arg(n) +
                                TranslateText(QStringLiteral("天"));
        tile->setColor(ToQColor(DarkenColor(GetPaletteColor(j))));
        tile->setBevel(false);
        tile->setFontColor(Qt::white);
        SetTag(tile, n);
        SetOnClick(tile, &TfrmQuickSelectDate::ClickToProcPastDaysRange);
        // Only the innermost tile centres its caption; the others left-align it in the strip left
        // of their child.
        if (i > 0) {
            tile->setCaption(QStringLiteral("      ") + caption);
            tile->setCaptionAlignment(Qt::AlignLeft);
        } else {
            tile->setCaption(caption);
            tile->setCaptionAlignment(Qt::AlignHCenter);
        }
        PastDaysControlList.append(tile);
        parent = tile;
    }
    // Resized from the inside out, because each outer tile's size needs its child's final size: it
    // reaches Gap past the child's right and bottom edges.
    for (int k = int(PastDaysControlList.size()) - 1; k > 0; --k) {
        TPanel *child = PastDaysControlList[k];
        TPanel *outer = PastDaysControlList[k - 1];
        outer->resize(child->x() + child->width() + Gap, child->y() + child->height() + Gap);
    }
    TPanel *outermost = PastDaysControlList.first();
    // The nest goes at x 24, one Gap below the ranges block; y then points past its bottom.
    outermost->move(24, y + Gap);
    y = outermost->y() + outermost->height();
    resize(std::max(width(), outermost->x() + outermost->width() + Gap), height());
}

TPanel *TfrmQuickSelectDate::rangeTile(const QString &code) const
{
    TDatetimeRangeType range;
    // Matched by tag against the range's Index; null when no tile carries it.
    FindDateRangeByCode(code, range);
    for (TPanel *t : PastDaysPeriodControlList)
        if (Tag(t) == range.Index)
            return t;
    return nullptr;
}

TPanel *TfrmQuickSelectDate::daysTile(int days) const
{
    for (TPanel *t : PastDaysControlList)
        if (Tag(t) == days)
            return t;
    return nullptr;
}

void TfrmQuickSelectDate::ClickToQuickSelectDatetime(QObject *sender)
{
    TfrmQuickSelectDate *form = QuickSelectDateForm(true);
    auto *control = qobject_cast<QWidget *>(sender);
    // Each tile stores the clicked control, replacing the previous caller's, so the one form fills
    // whichever control opened it last.
    for (TPanel *t : std::as_const(form->PastDaysPeriodControlList))
        SetHelpContextObject<QWidget>(t, control);
    for (TPanel *t : std::as_const(form->PastDaysControlList))
        SetHelpContextObject<QWidget>(t, control);
    form->show();
    const QPoint p = QCursor::pos();
    PlaceFormCentredAt(form, p.x(), p.y());
    form->raise();
}

void TfrmQuickSelectDate::DateTimeEditEh_ClickToQuickSelectDatetime(QObject *sender, bool &handled)
{
    ClickToQuickSelectDatetime(sender);
    handled = true;
}

void TfrmQuickSelectDate::ClickToProcDatetimeRange(QObject *sender)
{
    auto *tile = qobject_cast<TPanel *>(sender);
    // A sender that is not a TPanel is ignored and the form stays open.
    if (!tile)
        return;
    QWidget *control = HelpContextObject<QWidget>(tile);
    const int index = int(Tag(tile));
    if (appliers().range)
        appliers().range(control, index);
    else
        ApplyDatetimeRangeDefault(control, index);
    if (TfrmQuickSelectDate *form = QuickSelectDateForm(false))
        form->close();
}

void TfrmQuickSelectDate::ClickToProcPastDaysRange(QObject *sender)
{
    auto *tile = qobject_cast<TPanel *>(sender);
    if (!tile)
        return;
    QWidget *control = HelpContextObject<QWidget>(tile);
    const int days = int(Tag(tile));
    if (appliers().days)
        appliers().days(control, days);
    else
        ApplyLastDaysRangeDefault(control, days);
    if (TfrmQuickSelectDate *form = QuickSelectDateForm(false))
        form->close();
}

void TfrmQuickSelectDate::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left release inside the form's own rect closes it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        close();
}
