#include "shell/mainwindow/generalformobject.h"

#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/translation.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/ownerlist.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

QWidget *FindMainForm()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMain"))
            return w;
    return nullptr;
}

bool InitGeneralForm(QWidget *form)
{
    if (!form)
        return true;
    TranslateForm(form);
    InstallFormKeyPreview(form);
    CentreGeneralForm(form);
    AssignBaseImages(form);
    return true;
}

void CentreGeneralForm(QWidget *form)
{
    if (!form)
        return;
    // Centred on the main window (on the screen before it shows), never off the screen: a
    // small main window near a screen edge would otherwise push a larger form out of reach.
    QPoint centre;
    QWidget *main = FindMainForm();
    if (main && main != form && main->isVisible()) {
        centre = main->frameGeometry().center();
        // A main window asked to fill the screen does so with a window manager; without one
        // nothing maximises it and it stays small in a corner. The form goes where the
        // maximised window's centre would be: the centre of its screen's work area.
        if (main->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            if (QScreen *screen = main->screen())
                centre = screen->availableGeometry().center();
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        centre = screen->availableGeometry().center();
    }
    PlaceFormCentredAt(form, centre.x(), centre.y());
}

bool InitTransparentForm(QWidget *form)
{
    if (!form)
        return true;
    form->setWindowFlags(form->windowFlags() | Qt::FramelessWindowHint);
    form->setAutoFillBackground(true);
    QPalette p = form->palette();
    p.setColor(QPalette::Window, Qt::white);
    form->setPalette(p);
    InstallFormKeyPreview(form);
    form->resize(800, form->height());
    return true;
}

void CloseFormMainTab(TAppContext &context, QWidget *control)
{
    if (!control)
        return;
    const QString name = HelpKeyword(control);
    if (name.isEmpty())
        return;
    SetHelpKeyword(control, QString());
    if (context.MainWindow)
        context.MainWindow->CloseMainFormTagSheet(name);
}

void TGeneralFormObject::ClickToCloseForm(QObject *sender)
{
    QObject *owner = ComponentOwner(sender);
    auto *form = qobject_cast<QWidget *>(owner);
    if (!form)
        if (auto *w = qobject_cast<QWidget *>(sender))
            form = w->window();
    CloseForm(form);
}

void TGeneralFormObject::ClickToOpenModuleFormByTag(TAppContext &context, QObject *sender)
{
    if (!sender)
        return;
    context.Forms->OpenModuleFormByNo(int(Tag(sender)), HelpKeyword(sender));
}
