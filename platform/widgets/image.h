#pragma once
// A picture that can be clicked: shows its pixmap from the top left corner, unscaled, or
// centred or stretched when asked.
#include "platform/widgets/clicktracker.h"
#include <QPixmap>
#include <QWidget>

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);

    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    // Loads the picture from file bytes (PNG, JPEG, BMP) and keeps the bytes, so that the
    // picture can be passed on in its own format; false when they are no picture.
    bool setPictureData(const QByteArray &bytes);
    QByteArray pictureData() const { return m_data; }
    void setCentered(bool on);
    void setStretched(bool on);
    // A stretched picture keeps its width-to-height ratio: scaled to fit, centred.
    void setProportional(bool on);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
    QByteArray m_data;
    bool m_centered = false;
    bool m_stretched = false;
    bool m_proportional = false;
    TClickTracker m_click;
};
