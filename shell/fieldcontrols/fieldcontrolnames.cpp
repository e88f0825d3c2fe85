/*
 * Builds the input and caption names of a module field by the rule in fieldcontrolnames.h; the
 * second and caption names are all derived from the input name.
 */
#include "shell/fieldcontrols/fieldcontrolnames.h"

#include "metadata/core/modulefieldclass.h"

QString GetModuleFieldControlName(const TModuleFieldClass &field, const QString &prefix)
{
    // Example: prefix "S" and a detail field (TableNo 2) named "a.Qty" give
    // "dynamicS_Detail_a.Qty"; any other TableNo leaves out "_Detail_".
    return QStringLiteral("dynamic") + prefix + (field.TableNo == 2 ? QStringLiteral("_Detail_") : QString()) +
           field.FieldName;
}

QString GetModuleFieldSecondControlName(const TModuleFieldClass &field, const QString &prefix)
{
    return GetModuleFieldControlName(field, prefix) + QStringLiteral("_2");
}

QString GetModuleFieldCaptionName(const TModuleFieldClass &field, const QString &prefix)
{
    return QStringLiteral("Label_") + GetModuleFieldControlName(field, prefix);
}

QString GetModuleFieldSecondCaptionName(const TModuleFieldClass &field, const QString &prefix)
{
    return GetModuleFieldCaptionName(field, prefix) + QStringLiteral("_2");
}
