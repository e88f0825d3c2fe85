/*
 * Derives links between modules from their fields and parents once all modules are loaded.
 * LinkAllModuleRelations runs LinkModuleRelations over the registry, which writes onto each parent
 * its sub-module list and its payment, invoice and return modules, and records two well-known
 * modules on the metadata. BuildModulePaths turns the map-detail rows into a chain of map numbers
 * for each shown module. BuildSyncRefModuleNoLists gathers, through GetRefModuleChain, the
 * business modules that a module's main and detail tables refer to.
 */
#include "metadata/core/modulelinks.h"

#include "metadata/core/commalist.h"
#include "metadata/core/metatable.h"
#include "metadata/core/modulelookups.h"
#include "metadata/core/moduletypes.h"

#include <QHash>
#include <QSet>
#include <vector>

void LinkModuleRelations(TModuleMetadata &md, TModuleClass &m)
{
    m.SubModuleNoList.clear();
    bool pay = false;
    if (TModuleClass *p = md.Modules.GetModuleByNo(m.ParentModuleNo)) {
        AppendCommaItem(p->SubModuleNoList, QString::number(m.ModuleNo));
        if (m.IsPrimarySubModule)
            p->PrimarySubModuleNo = m.ModuleNo;
        if (m.UpdateAccountFlag != 0) {
            p->PaymentModuleNo = m.ModuleNo;
            p->PayOnTrade = true;
            pay = true;
        }
        if (m.ModuleUseTypeCode == u"Invoice")
            p->InvoiceModuleNo = m.ModuleNo;
        // A return module moves inventory the opposite way to its parent with the same use type.
        // For example, a parent flag of 1 and a child flag of -1 make the child its return module,
        // unless the child's PrefFieldName is "Finish".
        if (m.UpdateInventoryFlag != 0 && p->UpdateInventoryFlag == -m.UpdateInventoryFlag &&
            p->ModuleUseTypeCode == m.ModuleUseTypeCode && m.PrefFieldName != u"Finish") {
            p->ReturnModuleNo = m.ModuleNo;
            m.IsReturnModule = true;
        }
    }
    // A module also pays on trade when its account flag is nonzero and equals its deposit flag,
    // even without a parent.
    if (m.UpdateAccountFlag != 0 && m.UpdateAccountFlag == m.UpdateCustomerDepositAmountFlag)
        pay = true;
    m.PayOnTrade = pay;
    if (m.ModuleCode == u"frmCustomerPointsExchangeGiftOrder")
        m.ModuleDetailUseGift = true;
    else if (m.ModuleCode == u"frmPayToSupplierOrder")
        md.PayToSupplierOrderModule = &m;
    else if (m.ModuleCode == u"frmCustomerPayOrder")
        md.CustomerPayOrderModule = &m;
}

void LinkAllModuleRelations(TModuleMetadata &md)
{
    // Cleared first, so both stay null when no module in this set has the matching code.
    md.PayToSupplierOrderModule = nullptr;
    md.CustomerPayOrderModule = nullptr;
    for (const auto &m : md.Modules.Items())
        LinkModuleRelations(md, *m);
}

void PropagateFinishRequirement(TModuleMetadata &md)
{
    for (const auto &m : md.Modules.Items()) {
        // Only modules with a positive UnfinishedParentReportModuleNo mark their parent; a module
        // whose parent number finds no module changes nothing.
        if (m->UnfinishedParentReportModuleNo <= 0)
            continue;
        if (TModuleClass *p = md.Modules.GetModuleByNo(m->ParentModuleNo))
            p->QuantityNeedToBeFinished = true;
    }
}

void BuildModulePaths(TModuleMetadata &md, const TMetaTable &mapRows)
{
    std::vector<int32_t> maps;              // in order of first appearance
    QSet<int32_t> knownMaps;
    QHash<int32_t, int32_t> parentMap;      // map item → the map showing it
    std::vector<std::pair<int32_t, int32_t>> shownOn; // (item, map), first row per item
    QSet<int32_t> placed;

    for (int r = 0; r < mapRows.rowCount(); ++r) {
        const TMetaTable::TRecord row = mapRows.record(r);
        const int32_t a = row.intValue(u"ModuleNo");
        const int32_t b = row.intValue(u"SubModuleNo");
        // Each map number is kept once, in order of first appearance, even when its item row is
        // then skipped.
        if (!knownMaps.contains(a)) {
            knownMaps.insert(a);
            maps.push_back(a);
        }
        const TModuleClass *item = md.Modules.GetModuleByNo(b);
        if (!item)
            continue;
        const TModuleClass *map = md.Modules.GetModuleByNo(a);
        if (map && map->ModuleCode == u"frmMapSupplyChainManagement" &&
            (item->ModuleCode == u"frmSalePlanOrder" || item->ModuleCode == u"frmSaleOrder"))
            continue;
        // A map shown inside another map records only the first map that shows it as its parent.
        // Any other item keeps only the first map it appears on.
        if (IsMapModule(*item)) {
            if (!parentMap.contains(b))
                parentMap.insert(b, a);
        } else if (!placed.contains(b)) {
            placed.insert(b);
            shownOn.emplace_back(b, a);
        }
    }

    // Ancestors of each map, the top-level map first. The map tree comes from data, so the
    // upward walk stops at a map already on its way rather than trusting it to be a tree.
    QHash<int32_t, QString> ancestors;
    // For example, if map 30 is shown on map 20 and map 20 on map 10, map 30's ancestors are 10
    // then 20, and an item on map 30 gets the path 10, 20, 30.
    for (int32_t map : maps) {
        std::vector<int32_t> chain;
        QSet<int32_t> seen{map};
        int32_t at = map;
        while (parentMap.contains(at)) {
            const int32_t up = parentMap.value(at);
            if (seen.contains(up))
                break;
            seen.insert(up);
            chain.insert(chain.begin(), up);
            at = up;
        }
        QString text;
        for (int32_t no : chain)
            AppendCommaItem(text, QString::number(no));
        ancestors.insert(map, text);
    }

    for (const auto &[b, a] : shownOn) {
        TModuleClass *item = md.Modules.GetModuleByNo(b);
        QString path = ancestors.value(a);
        AppendCommaItem(path, QString::number(a));
        item->ModulePath = path;
        // The item's report module takes the same path only when it has none yet, so the first
        // item processed wins.
        if (TModuleClass *report = md.Modules.GetModuleByNo(item->ReportModuleNo)) {
            if (report->ModulePath.isEmpty())
                report->ModulePath = path;
        }
    }
}

void BuildSyncRefModuleNoLists(TModuleMetadata &md)
{
    for (const auto &m : md.Modules.Items()) {
        QStringList list;
        GetRefModuleChain(md, m->ModuleNo, 1, list);
        // The detail table (2) is walked only when the module has SQL for it. Both walks share one
        // list, so a number found in either is added only once.
        if (md.SQLs.GetModuleSQL(m->ModuleNo, 2))
            GetRefModuleChain(md, m->ModuleNo, 2, list);
        m->SyncRefModuleNoList.clear();
        for (const QString &text : list) {
            const int32_t no = text.toInt();
            // The module itself, system modules and numbers already added are left out of the
            // list.
            if (no != m->ModuleNo && !IsSystemModuleNo(no) && !m->SyncRefModuleNoList.contains(no))
                m->SyncRefModuleNoList.append(no);
        }
    }
}
