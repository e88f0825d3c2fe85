#pragma once
// A label that can be clicked (captions that act as links or shortcuts) and that keeps
// its text vertically centred.
#include "platform/widgets/clicktracker.h"
#include <QLabel>

class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget *parent = nullptr);
    explicit TLabel(const QString &text, QWidget *parent = nullptr);

    // An opaque label paints its background colour.
    void setOpaque(bool on);
    void setBackgroundColor(const QColor &color);
    void setFontColor(const QColor &color);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TClickTracker m_click;
};
