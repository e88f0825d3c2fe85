/*
 * Holds the one set of replaceable hooks that the search and control routines call, plus two
 * helpers that apply a hook when one is installed and a built-in fallback otherwise.
 */
#include "shell/search/moduleformseams.h"

#include "platform/widgets/ownerlist.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"

#include <QWidget>

TModuleFormSeams &ModuleFormSeams()
{
    // A function-local static is built on first call, and every caller shares it, so hooks
    // installed at start-up stay in force.
    static TModuleFormSeams seams;
    return seams;
}

TAppContext *AppContextOfControl(const QObject *control)
{
    // An installed hook replaces the walk entirely, including a null answer.
    if (const auto &hook = ModuleFormSeams().AppContextOf)
        return hook(control);
    // The owner first (run-time controls are owned by their screen), then the parents.
    for (const QObject *o = control; o; o = o->parent()) {
        if (auto *form = qobject_cast<const TModuleForm *>(o))
            return &form->Context();
        if (auto *form = qobject_cast<const TModuleForm *>(ComponentOwner(o)))
            return &form->Context();
        // The main window's own controls (its module menu).
        if (auto *main = qobject_cast<const TfrmMain *>(o))
            return &main->Context();
        if (auto *main = qobject_cast<const TfrmMain *>(ComponentOwner(o)))
            return &main->Context();
    }
    return nullptr;
}

TModuleScreenKind ModuleScreenKindOf(QWidget *form)
{
    if (const auto &hook = ModuleFormSeams().ScreenKindOf)
        return hook(form);
    return TModuleScreenKind::None;
}
