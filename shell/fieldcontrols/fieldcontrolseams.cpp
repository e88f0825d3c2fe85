/*
 * Keeps a single seam table in a function-local static and wraps a seam member as a handler that
 * reads the table when it fires.
 */
#include "shell/fieldcontrols/fieldcontrolseams.h"

TModuleFieldControlSeams &ModuleFieldControlSeams()
{
    static TModuleFieldControlSeams seams;
    return seams;
}

TNotifyEvent SeamHandler(TNotifyEvent TModuleFieldControlSeams::*member)
{
    return [member](QObject *sender) {
        if (const TNotifyEvent &handler = ModuleFieldControlSeams().*member)
            handler(sender);
    };
}
