#pragma once
// The column header of the grids: titles split at "|" into levels ("商品金额|单价" shows
// "单价" under a "商品金额" cell that spans every neighbouring column whose title starts with
// the same "商品金额|"). A title with fewer levels than the others fills the rows below its
// last part. Titles wrap onto several lines inside their cells.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPair>
#include <QHeaderView>
#include <QStringList>
#include <functional>

// How a column's own title cell looks: font weight, text colour (invalid: the palette's),
// tool tip and sort marker (0 none, 1 ascending, 2 descending).
struct TGridTitleStyle {
    bool bold = false;
    QColor color;
    QString hint;
    int sortMarker = 0;
};

class TGridTitleHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridTitleHeader(QWidget *parent = nullptr);

    // Where titles come from: logical column -> title text (with "|" for levels).
    void setTitleProvider(std::function<QString(int logical)> provider);
    QString titleOf(int logical) const;
    void setStyleProvider(std::function<TGridTitleStyle(int logical)> provider);
    TGridTitleStyle styleOf(int logical) const;
    // The parts of a title, one per level.
    static QStringList splitTitle(const QString &title);
    // How many levels the visible titles use (at least 1).
    int levelCount() const;
    // Height of one level; the header is levelCount() times as high unless a title
    // height is set.
    int levelHeight() const;
    void setTitleHeight(int height); // 0: from the font
    int titleHeight() const { return m_titleHeight; }
    // A blank strip of this height under the titles, for controls laid over the header (a
    // check box per column) that must not hide a caption; the header grows by it.
    void setControlStrip(int height);
    int controlStrip() const { return m_controlStrip; }

    // The rectangle (in header coordinates) of the cell of `logical` at `level`: the span of
    // the neighbouring visible columns sharing the title's parts up to that level.
    QRect cellRect(int logical, int level) const;

    // The rectangle a cell's text is drawn in.
    static QRect TextRectOf(const QRect &cell) { return cell.adjusted(3, 1, -3, -1); }
    // The narrowest section whose title text wraps into at most `lines` lines.
    int widthForLines(const QString &text, int lines) const;
    // The height every visible title needs to show whole at the sections' widths (at least
    // the title height set).
    int titleHeightNeeded() const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logical) const override;
    bool viewportEvent(QEvent *event) override;
    // A section's size from its text is measured once per text: Qt measures the sections
    // again after every reset of the model and every change of a section, which on an order
    // screen happens at each opening, and the texts are the same from one opening to the next.
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    bool sameUpTo(int a, int b, int level) const;
    // The left and right edges (viewport) of the cell of `logical` at `level`.
    QPair<int, int> spanOf(int logical, int level) const;
    // The sizes measured, by the model's header text; valid for the font, the style and the
    // sort indicator setting they were measured with.
    struct TMeasuredSections {
        QFont font;
        const QStyle *style = nullptr;
        bool sortIndicator = false;
        QHash<QString, QSize> sizes;
    };
    mutable TMeasuredSections m_measured;
    // Wrapped text heights by (text, width), for the font of m_wrapFont.
    mutable QHash<QPair<QString, int>, QSize> m_wrapped;
    mutable QString m_wrapFont;
    QSize wrappedSize(const QString &text, int width) const;
    std::function<QString(int)> m_titles;
    std::function<TGridTitleStyle(int)> m_styles;
    int m_titleHeight = 0;
    int m_controlStrip = 0;
};

// The row header of the grids, whose labels are the row numbers. Qt sizes a header from the
// labels of up to two hundred sections, measured again after every reset of the rows: on a
// list of a million rows, some milliseconds of each search. Row numbers are widest where
// they have the most digits, so this one measures the first rows and the last ones only,
// and again only when the rows, their model or the font change.
class TGridRowHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridRowHeader(QWidget *parent = nullptr);
    QSize sizeHint() const override;

    // The sections measured at each end.
    static constexpr int MeasuredAtStart = 4;
    static constexpr int MeasuredAtEnd = 16;

private:
    struct TMeasured {
        const QAbstractItemModel *model = nullptr;
        int count = -1;
        QString fontKey;
        QString lastLabel;
        QSize hint;
    };
    mutable TMeasured m_measured;
};
