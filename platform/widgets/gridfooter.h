#pragma once
// The footer row under a grid: one cell per visible column, lined up with the title
// header and scrolled with it, showing a text per column (sums, counts, fixed texts).
#include <QHeaderView>
#include <QWidget>
#include <functional>

class TGridFooter : public QWidget {
    Q_OBJECT
public:
    TGridFooter(QHeaderView *header, QWidget *parent);

    // Where the texts come from: logical column -> text.
    void setTextProvider(std::function<QString(int logical)> provider);
    QString textOf(int logical) const;
    // The horizontal alignment of each column's text; left without a provider.
    void setAlignmentProvider(std::function<Qt::Alignment(int logical)> provider);
    Qt::Alignment alignmentOf(int logical) const;
    int rowHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHeaderView *m_header;
    std::function<QString(int)> m_texts;
    std::function<Qt::Alignment(int)> m_alignment;
};
