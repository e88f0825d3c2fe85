/*
 * Runs the metadata build in its one order and connects the foundation's module lookup and the
 * call context's hint lookups to the finished metadata. InitModules builds, wires, then loads the
 * interface hints; FreeModules undoes it, unwiring before clearing. Every lookup closure holds md
 * by reference, so md has to stay alive until FreeModules resets them.
 */
#include "metadata/metadatabootstrap.h"

#include "foundation/modulelookup.h"
#include "metadata/core/datasettable.h"
#include "metadata/core/featureswitches.h"
#include "metadata/core/metadatabuilder.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/clientdataset.h"
#include "server/interfacehints.h"
#include "server/servercallcontext.h"

#include <exception>

namespace {
// A null packet, or one whose conversion throws, yields an empty table, so a missing or unreadable
// system table reads as empty instead of stopping the build.
TMetaTable tableOf(const TPacketVariant &packet)
{
    try {
        return packet ? MetaTableFromPacket(*packet) : TMetaTable();
    } catch (const std::exception &) {
        return {};
    }
}
} // namespace

void BuildModuleMetadata(TModuleMetadata &md, TSystemDataCache &sd,
                         const std::function<void(TMetaTable &)> &adjustModuleRows)
{
    md.Clear();
    sd.SystemDataEditCount = sd.ReadSystemDataEditCount();
    sd.InitSystemDataList();
    sd.LoadSystemData(-1, md);
    LoadModules(md, tableOf(sd.GetSystemData(QStringLiteral("frmModule"))), adjustModuleRows);
    // Base-data codes can only be appended once the modules exist, so the system data is loaded a
    // second time to fetch the tables just added.
    sd.AddSystemBaseDataToList(md.Modules);
    sd.LoadSystemData(-1, md);
    // The later steps fetch each system table by code through the cache, getting an empty table
    // when it cannot be read.
    BuildModuleMetadataAfterModules(md, [&sd](const QString &code) { return tableOf(sd.GetSystemData(code)); });
}

void WireMetadataLookups(const TModuleMetadata &md, TServerCallContext &context)
{
    TModuleLookup &lookup = ModuleLookup();
    lookup.moduleExists = [&md](int no) { return md.Modules.GetModuleByNo(no) != nullptr; };
    lookup.moduleImageIndex = [&md](int no) {
        const TModuleClass *m = md.Modules.GetModuleByNo(no);
        return m ? m->ImageIndex : -1;
    };
    lookup.moduleName = [&md](int no) {
        const TModuleClass *m = md.Modules.GetModuleByNo(no);
        return m ? m->ModuleName : QString();
    };
    lookup.moduleFields = [&md](int no, int table) {
        std::vector<TModuleFieldRef> out;
        for (const TModuleFieldClass *f : md.Fields.TableFields(no, table))
            out.push_back({f->ModuleNo, f->TableNo, f->FieldName, f->FieldCaption});
        return out;
    };
    THintLookups &hints = context.HintLookups;
    hints.moduleName = lookup.moduleName;
    hints.isBaseDataModule = [&md](int no) {
        const TModuleClass *m = md.Modules.GetModuleByNo(no);
        return m && IsBaseDataModule(*m);
    };
    hints.primaryCodeField = [&md](int no) {
        const TModuleClass *m = md.Modules.GetModuleByNo(no);
        return m ? m->PrimaryCodeField : QString();
    };
    hints.nameField = [&md](int no) {
        const TModuleClass *m = md.Modules.GetModuleByNo(no);
        return m ? GetModuleNameField(*m) : QString();
    };
    // Captions are looked up only in table 1 of the module.
    hints.fieldCaption = [&md](int no, const QString &name) -> std::optional<QString> {
        const TModuleFieldClass *f = md.Fields.GetModuleField(no, 1, name);
        return f ? std::optional<QString>(f->FieldCaption) : std::nullopt;
    };
}

void InitModules(TModuleMetadata &md, TSystemDataCache &sd, TServerCallContext &context,
                 const std::function<void(TMetaTable &)> &adjustModuleRows)
{
    BuildModuleMetadata(md, sd, adjustModuleRows);
    WireMetadataLookups(md, context);
    // Hints load only when the hint module exists and its packet is non-empty; a throw while
    // reading them leaves them unloaded, and the init still completes.
    if (const TModuleClass *hint = md.Modules.GetModuleByCode(QStringLiteral("frmInterfaceHint"))) {
        const TPacketVariant packet = sd.GetSystemData(hint->ModuleCode);
        if (packet && !packet->isEmpty()) {
            try {
                TClientDataSet table;
                table.SetData(*packet);
                LoadInterfaceHints(context, hint->ModuleNo, table, hint->PrimaryKeyField, hint->PrimaryCodeField,
                                   hint->PrimaryNameField);
            } catch (const std::exception &) {
                // Without the hint table result numbers read as unknown errors.
            }
        }
    }
}

void FreeModules(TModuleMetadata &md, TSystemDataCache &sd, TServerCallContext &context)
{
    // Lookups are reset before the data is cleared, so no closure still points at metadata that is
    // being emptied.
    ModuleLookup() = TModuleLookup();
    context.HintLookups = THintLookups();
    sd.Clear();
    md.Clear();
}
