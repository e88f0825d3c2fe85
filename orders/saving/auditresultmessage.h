#pragma once
// What an audit changed, told to the user: the server answers an audit with one row per
// changed amount (which field of which module, and by how much); each becomes a line of
// module name, field caption, sign and amount. A module with a payment module of its own
// also points the user to it.
#include "foundation/packing.h"

#include <QString>

struct TModuleClass;
class TModuleMetadata;

// Lines joined with CR LF; empty when the audit changed nothing shown and the module has no
// payment module to point to. Rows naming an unknown module, or a field that is not in that
// module's master table, are left out; a packet that cannot be read counts as no rows.
void BuildAuditResultMessage(const TModuleMetadata &md, const TModuleClass &module,
                             const TPacketVariant &changedField, QString &text);
