#pragma once
// A line edit with buttons inside its right end: the main button (an ellipsis unless
// given a glyph) and any number of extra ones. A read-only button edit still offers its
// buttons: its value then changes only through them. The key (a number chosen through the
// button, such as a record number) rides beside the text.
#include <QAction>
#include <QLineEdit>
#include <QList>
#include <QPixmap>

class TButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TButtonEdit(QWidget *parent = nullptr);

    // The main button, and extra buttons added after it (nearest the text last).
    QAction *button() const { return m_buttons.value(0); }
    QAction *addButton(const QPixmap &glyph, const QString &hint);
    QList<QAction *> buttons() const { return m_buttons; }
    void setButtonGlyph(const QPixmap &glyph);
    void setButtonVisible(bool on);
    bool buttonVisible() const;
    // Width reserved for the alternate button: kept for callers that size it.
    int altButtonWidth() const { return m_altButtonWidth; }
    void setAltButtonWidth(int w) { m_altButtonWidth = w; }

    // Presses the main button as a click would.
    void clickButton();

signals:
    // The main button was pressed.
    void buttonClicked();
    // Button i (0 = main) was pressed.
    void buttonTriggered(int index);

private:
    QList<QAction *> m_buttons;
    int m_altButtonWidth = 0;
};

// The ellipsis glyph of a plain button edit.
QPixmap EllipsisGlyph();
