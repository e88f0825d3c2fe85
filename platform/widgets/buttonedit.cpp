/*
 * Builds the trailing buttons of a button edit as QLineEdit actions. The constructor adds the
 * ellipsis as entry 0, the main button, and each addButton call appends another one. The
 * main-button helpers all act on entry 0, and clickButton goes through QAction::trigger, so a
 * press made by code reaches the same signals as a mouse click.
 */
#include "platform/widgets/buttonedit.h"

#include <QPainter>

QPixmap EllipsisGlyph()
{
    // The pixmap starts transparent so that only the three dots show over the edit's background.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    for (int x : {3, 8, 13})
        p.drawEllipse(QPointF(x, 11), 1.4, 1.4);
    return pm;
}

TButtonEdit::TButtonEdit(QWidget *parent) : QLineEdit(parent)
{
    // Added first so that m_buttons[0] is the main button that button() returns.
    addButton(EllipsisGlyph(), QString());
}

QAction *TButtonEdit::addButton(const QPixmap &glyph, const QString &hint)
{
    auto *action = addAction(QIcon(glyph), QLineEdit::TrailingPosition);
    action->setToolTip(hint);
    // The index is the button's position at the time it is added, captured by value, so later
    // additions do not renumber earlier buttons.
    const int index = int(m_buttons.size());
    m_buttons.append(action);
    connect(action, &QAction::triggered, this, [this, index] {
        emit buttonTriggered(index);
        // Button 0 emits buttonTriggered(0) and then buttonClicked, so listeners of either signal
        // see a main-button press.
        if (index == 0)
            emit buttonClicked();
    });
    return action;
}

void TButtonEdit::setButtonGlyph(const QPixmap &glyph)
{
    button()->setIcon(QIcon(glyph));
}

void TButtonEdit::setButtonVisible(bool on)
{
    button()->setVisible(on);
}

bool TButtonEdit::buttonVisible() const
{
    return button()->isVisible();
}

void TButtonEdit::clickButton()
{
    // A hidden or disabled main button ignores the call, just as it could not be clicked.
    if (button()->isVisible() && button()->isEnabled())
        button()->trigger();
}
