#include "shell/mainwindow/moduleform.h"

#include "foundation/widgets/controlfactory.h"
#include "metadata/core/moduletypes.h"
#include "platform/widgets/label.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStackedWidget>

TModuleForm::TModuleForm(TAppContext &context, const QString &className, QWidget *parent)
    : QWidget(parent), m_context(context), m_className(className)
{
}

void TModuleForm::ShowForm()
{
    if (auto *stack = qobject_cast<QStackedWidget *>(parentWidget()))
        stack->setCurrentWidget(this);
    show();
    raise();
    // The screen's keys work from the moment it shows: its window comes to the front (a
    // screen opened from a map's own window shows in the main window, and the map window
    // hides) and the focus goes into the screen, unless a modal window waits for an answer.
    if (!QApplication::activeModalWidget()) {
        if (isWindow() || window()->isVisible()) {
            // Raised as well: without a window manager activating brings nothing forward,
            // and a window opened earlier (the pending approvals) would cover the screen.
            window()->raise();
            window()->activateWindow();
        }
        FocusIntoScreen(this);
    }
}

void FocusIntoScreen(QWidget *screen)
{
    if (!screen || !screen->isVisible())
        return;
    const QWidget *focus = screen->window()->focusWidget();
    if (focus && (focus == screen || screen->isAncestorOf(focus)) && focus->isVisible() && focus->isEnabled())
        return;
    // The control that last had the focus in the screen, else the first one the Tab key
    // reaches, else the screen itself (whose keys the key preview handles).
    QWidget *last = screen->focusWidget();
    if (last && last != screen && screen->isAncestorOf(last) && last->isVisible() && last->isEnabled()) {
        last->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget *w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain())
        if (screen->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    screen->setFocus(Qt::OtherFocusReason);
}

void TModuleForm::OpenRecord(const QString &)
{
}

void TModuleForm::closeEvent(QCloseEvent *event)
{
    CloseFormMainTab(m_context, this);
    QWidget::closeEvent(event);
}

TfrmPlaceholderScreen::TfrmPlaceholderScreen(TAppContext &context, const QString &className, QWidget *parent)
    : TModuleForm(context, className, parent)
{
    setAutoFillBackground(true);
    lblTitle = CreateLabel(this, this, 32, 32, 720, 40, QString(), QString(), Qt::AlignLeft, TNotifyEvent(), true);
    SetFontSize(lblTitle, 16);
    lblType = CreateLabel(this, this, 32, 80, 720, 24, QString(), QString(), Qt::AlignLeft, TNotifyEvent(), false);
    lblKeyValue = CreateLabel(this, this, 32, 112, 720, 24, QString(), QString(), Qt::AlignLeft, TNotifyEvent(), false);
}

void TfrmPlaceholderScreen::ShowForm()
{
    updateTitle();
    TModuleForm::ShowForm();
}

void TfrmPlaceholderScreen::OpenRecord(const QString &keyValue)
{
    LastKeyValue = keyValue;
    lblKeyValue->setText(keyValue.isEmpty() ? QString() : Tx(u"记录") + QStringLiteral("：") + keyValue);
}

void TfrmPlaceholderScreen::showEvent(QShowEvent *event)
{
    updateTitle();
    TModuleForm::showEvent(event);
}

void TfrmPlaceholderScreen::updateTitle()
{
    QString text = windowTitle();
    if (text.isEmpty())
        text = GetModuleCodeOfFormName(objectName());
    lblTitle->setText(text);
    lblType->setText(Tx(u"模块类型") + QStringLiteral("：") + ClassName());
}
