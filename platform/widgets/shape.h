#pragma once
// A plain geometric shape (the red badge behind a count, frames around groups).
#include <QColor>
#include <QWidget>

enum class TShapeKind { Rectangle, Square, RoundRect, Ellipse, Circle };

class TShape : public QWidget {
    Q_OBJECT
public:
    explicit TShape(QWidget *parent = nullptr);

    TShapeKind shape() const { return m_shape; }
    void setShape(TShapeKind kind);
    // An invalid colour means no pen or no brush.
    QColor penColor() const { return m_pen; }
    void setPenColor(const QColor &c);
    QColor brushColor() const { return m_brush; }
    void setBrushColor(const QColor &c);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TShapeKind m_shape = TShapeKind::Rectangle;
    QColor m_pen = Qt::black;
    QColor m_brush = Qt::white;
};
