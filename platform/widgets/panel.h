#pragma once
// A panel: a container with an optional caption, a fill colour or a two-colour gradient,
// a raised edge, and a click. Panels nest; a click goes to the innermost panel under the
// pointer and not on to the panels around it.
#include "platform/widgets/clicktracker.h"
#include <QColor>
#include <QFrame>
#include <QString>

class TPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit TPanel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    Qt::Alignment captionAlignment() const { return m_alignment; }
    void setCaptionAlignment(Qt::Alignment horizontal);

    // Fill colour; an invalid colour shows the parent's background.
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor &color);
    // Left-to-right gradient in place of the fill colour; invalid stop clears it.
    void setGradient(const QColor &start, const QColor &stop);
    bool hasGradient() const { return m_gradientStop.isValid(); }
    QColor gradientStart() const { return m_gradientStart; }
    QColor gradientStop() const { return m_gradientStop; }
    void setBevel(bool raised);
    bool bevel() const { return m_bevel; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QColor m_color;
    QColor m_fontColor;
    QColor m_gradientStart;
    QColor m_gradientStop;
    bool m_bevel = true;
    TClickTracker m_click;
};
