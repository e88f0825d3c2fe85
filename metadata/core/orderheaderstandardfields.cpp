/*
 * Builds the header (table 1) of an order module: THeaderBuilder holds the metadata, the module
 * and its field rows, plus a running serial that every template-added or copied field advances.
 * AddOrderStandardFields calls its steps in a fixed order: base and role fields, parent-order and
 * warehouse fields, the module's own header rows, department and tracking fields, then the detail
 * table, and last the header fields derived from the detail. Many steps store the chosen column
 * name into a role member of the module (OrderDateField, SumAmountField and others), and later
 * steps read those roles, so the call order matters.
 */
#include "metadata/core/orderheaderstandardfields.h"

#include "metadata/core/basedatastandardfields.h"
#include "metadata/core/fieldtemplates.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulefieldloader.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/moduletypes.h"
#include "metadata/core/orderdetailstandardfields.h"
#include "metadata/core/rolefields.h"

namespace {

// Table number of the header; the detail table is read as table 2 in addSumFields.
constexpr int32_t kHeader = 1;

// Builder for one module's header; the references stay bound to the caller's objects for the whole
// AddOrderStandardFields call.
struct THeaderBuilder {
    TModuleMetadata &md;
    TModuleClass &m;
    const TFieldRowSet &rows;
    // Position counter passed by reference to each template add, to appendCopy and to
    // AddServerFieldRows, so fields land in the order the steps run.
    int serial = 0;

    // The module's field-name prefix; only some templates are added with it, others with no
    // prefix.
    QString p() const { return m.PrefFieldName; }
    // Null when ParentModuleNo names no module; every caller checks before use.
    TModuleClass *parent() const { return md.Modules.GetModuleByNo(m.ParentModuleNo); }
    // Indexes into rows.Table() of this module's own header rows.
    const std::vector<int> &mainRows() const { return rows.Rows(m.ModuleNo, kHeader); }

    TModuleFieldClass *fromTemplate(const QString &name, const QString &prefix = {})
    {
        // With the default empty prefix the template's name is used as it is.
        return AddFieldFromOrderTemplate(md, m.ModuleNo, kHeader, name, prefix, serial);
    }
    // The copy keeps the source's field name and then takes all of its properties.
    TModuleFieldClass *appendCopy(const TModuleFieldClass &source)
    {
        TModuleFieldClass *f = md.Fields.AppendModuleField(m.ModuleNo, kHeader, source.FieldName, serial);
        CopyModuleFieldProperties(md, source, *f);
        return f;
    }
    // A new field after the table's last one.
    TModuleFieldClass *insertAtEnd(const QString &name)
    {
        // Goes by position, not by serial, so serial is left unchanged.
        return md.Fields.InsertModuleFieldAfter(m.ModuleNo, kHeader, name, md.Fields.GetLastModuleField(m.ModuleNo, kHeader));
    }

    // Each name field gets KeyFieldName set to its number field, so a creator, editor or auditor
    // name follows the number chosen.
    void addBaseFields()
    {
        const bool otherWarehouse = IsOtherWarehouseOrder(m);
        fromTemplate(QStringLiteral("OrderNo"));
        m.OrderDateField = fromTemplate(QStringLiteral("OrderDate"))->FieldName;
        fromTemplate(QStringLiteral("UserOrderNo"));
        TModuleFieldClass *creator = fromTemplate(QStringLiteral("CreatorNo"), p());
        m.CreatorNoField = creator->FieldName;
        fromTemplate(QStringLiteral("CreatorName"))->KeyFieldName = creator->FieldName;
        fromTemplate(QStringLiteral("CreateDate"), p());
        TModuleFieldClass *editor = fromTemplate(QStringLiteral("EditorNo"), p());
        fromTemplate(QStringLiteral("EditorName"))->KeyFieldName = editor->FieldName;
        fromTemplate(QStringLiteral("EditDate"), p());
        TModuleFieldClass *audit = fromTemplate(QStringLiteral("AuditFlag"), p());
        // The module short name goes in front of the template caption, so each module's audit flag
        // reads as its own.
        audit->FieldCaption = m.ModuleShortName + audit->FieldCaption;
        TModuleFieldClass *auditor = fromTemplate(QStringLiteral("AuditorNo"), p());
        m.AuditorNoField = auditor->FieldName;
        TModuleFieldClass *auditorName = fromTemplate(QStringLiteral("AuditorName"));
        auditorName->KeyFieldName = auditor->FieldName;
        m.AuditorNameField = auditorName->FieldName;
        m.AuditDateField = fromTemplate(QStringLiteral("AuditDate"), p())->FieldName;
        // Parallel to the loop's list: the i-th template fills the i-th role member.
        QString *roles[] = {&m.TagNoField, &m.TagFlagField, &m.StateNoField};
        int i = 0;
        for (const QString &name : {QStringLiteral("TagNo"), QStringLiteral("TagFlag"), QStringLiteral("StateNo")}) {
            TModuleFieldClass *f = fromTemplate(name, p());
            *roles[i++] = f->FieldName;
            // Other-warehouse orders show tag and state in reports too.
            if (otherWarehouse)
                f->ReportVisibleFlag = true;
        }
    }

    // Two cases: an order made from an unfinished parent report gets the template field; a return
    // instead gets a copy of its parent's own parent-order field.
    void addParentOrderNoField()
    {
        TModuleClass *q = parent();
        if (m.UnfinishedParentReportModuleNo > 0) {
            TModuleFieldClass *f = fromTemplate(QStringLiteral("ParentOrderNo"));
            // Whether it is required comes from the module's flag; the caption is the parent
            // module's name when the parent exists.
            f->RequiredFlag = m.MustSelectFromUnfinishedParent;
            if (q)
                f->FieldCaption = q->ModuleName;
            SetMasterRoleFields(md, m);
            return;
        }
        // Only returns whose parent has a parent-order role field continue.
        if (!m.IsReturnModule || !q || q->ParentOrderNoField.isEmpty())
            return;
        // A return whose own rows name the column keeps its row (and the role the row gives):
        // a copy beside it would put the column into the module twice.
        if (rowsHaveField(q->ParentOrderNoField))
            return;
        if (const TModuleFieldClass *source = md.Fields.GetModuleField(q->ModuleNo, kHeader, q->ParentOrderNoField)) {
            // The copy keeps the parent's column name but drops its use type, so it plays no role
            // here; it is read-only and never required.
            TModuleFieldClass *f = appendCopy(*source);
            ClearModuleFieldUseType(*f);
            f->ReadOnlyFlag = true;
            f->RequiredFlag = false;
        }
    }

    // A return is made from an order of its parent module: the field that names that order
    // carries the parent-order picker, as the parent-order field of an order made from an
    // unfinished parent does. A read-only copy of the parent's field stays as it is.
    void giveReturnParentOrderPicker()
    {
        // Runs after SetMasterRoleFields, since it reads the module's ParentOrderNoField role.
        if (!m.IsReturnModule || m.ParentOrderNoField.isEmpty() || !parent())
            return;
        TModuleFieldClass *f = md.Fields.GetModuleField(m.ModuleNo, kHeader, m.ParentOrderNoField);
        // Only an editable plain Text field with no reference module becomes a PopUpBox; the
        // read-only copy from addParentOrderNoField is skipped.
        if (f && !f->ReadOnlyFlag && f->RefModuleNo == 0 && f->ControlTypeCode == u"Text")
            f->ControlTypeCode = QStringLiteral("PopUpBox");
    }

    void addWarehouseFields()
    {
        QString productType = QStringLiteral("Goods");
        QString prefix = p();
        // A module whose use type is Goods stays on goods even when IsMaterialModule says
        // otherwise; materials get "Material" after the prefix.
        if (m.ModuleUseTypeCode != u"Goods" && IsMaterialModule(m)) {
            productType = QStringLiteral("Material");
            prefix += QStringLiteral("Material");
        }
        TModuleClass *w = nullptr;
        // w can stay null; the name field then has no reference module and no original field.
        GetWarehouseModule(md, productType, w);

        TModuleFieldClass *key = fromTemplate(QStringLiteral("WarehouseNo"), prefix);
        // When the module's own rows already carry the template key's use type, the template key
        // drops it so the role is not claimed twice.
        if (key->FieldUseTypeNo > 0 && rowsHaveUseTypeNo(key->FieldUseTypeNo))
            ClearModuleFieldUseType(*key);
        if (w) {
            // Caption is taken from the warehouse module's primary key field in its table 1.
            if (const TModuleFieldClass *wk = md.Fields.GetModuleField(w->ModuleNo, 1, w->PrimaryKeyField))
                key->FieldCaption = wk->FieldCaption;
        }
        TModuleFieldClass *name = fromTemplate(QStringLiteral("WarehouseName"), prefix);
        name->KeyFieldName = key->FieldName;
        name->RefModuleNo = w ? w->ModuleNo : 0;
        name->OriFieldName = w ? w->PrimaryNameField : QString();
        // Both copy-last-value flags are set, so a new order can start with the last warehouse
        // used.
        name->CopyLastValue = name->CopyLastValueByEmployee = true;
        QString caption;
        if (m.ModuleCode == u"frmAllocateOutOrder")
            caption = QStringLiteral("调出仓库");
        else if (m.ModuleCode == u"frmAllocateInOrder")
            caption = QStringLiteral("调入仓库");
        else if (m.ModuleCode == u"frmRetailOrder")
            caption = QStringLiteral("零售店");
        // Only the allocate and retail modules get a caption here; for the rest an empty caption
        // is passed.
        SetModuleFieldCaption(md, *name, caption);

        TModuleClass *q = parent();
        // Only the allocate-in order is linked, and only when its parent exists.
        if (m.ModuleCode == u"frmAllocateInOrder" && q)
            linkAllocateOut(*q, *key, *name);
        SetMasterRoleFields(md, m);
    }

    // The allocate-out order chooses the in-warehouse too: it gets copies of this module's
    // warehouse fields after its own warehouse, and this module shows the out-warehouse.
    void linkAllocateOut(TModuleClass &q, TModuleFieldClass &key, TModuleFieldClass &name)
    {
        // Without a name field keyed by the parent's warehouse key there is no place to insert the
        // copies, so this module's name is only made read-only.
        if (const TModuleFieldClass *qName = md.Fields.GetModuleFieldByKeyFieldName(q.ModuleNo, kHeader, q.WarehouseNoField)) {
            // Key copy then name copy go right after the parent's warehouse name, each without a
            // use type so they play no role in the parent.
            TModuleFieldClass *keyCopy = md.Fields.InsertModuleFieldAfter(q.ModuleNo, kHeader, key.FieldName, qName);
            CopyModuleFieldProperties(md, key, *keyCopy);
            ClearModuleFieldUseType(*keyCopy);
            TModuleFieldClass *nameCopy = md.Fields.InsertModuleFieldAfter(q.ModuleNo, kHeader, name.FieldName, keyCopy);
            CopyModuleFieldProperties(md, name, *nameCopy);
            ClearModuleFieldUseType(*nameCopy);
            name.ReadOnlyFlag = true;
            // Inserting into the parent moved this module's fields; find the key again.
            const TModuleFieldClass *ownKey = md.Fields.GetModuleField(m.ModuleNo, kHeader, key.FieldName);
            TModuleFieldClass *before = nullptr;
            // The out-warehouse name is put before this module's warehouse key; when the key is
            // the table's first field nothing is added.
            if (ownKey && md.Fields.GetPreviousModuleField(ownKey, before)) {
                // The name is captured before the insert below, which can move fields as the
                // earlier insert did.
                const QString qNameField = qName->FieldName;
                const TModuleFieldClass *source = md.Fields.GetModuleField(q.ModuleNo, kHeader, qNameField);
                TModuleFieldClass *copy = md.Fields.InsertModuleFieldAfter(m.ModuleNo, kHeader, qNameField, before);
                if (source)
                    CopyModuleFieldProperties(md, *source, *copy);
                ClearModuleFieldUseType(*copy);
                copy->ReadOnlyFlag = true;
            }
        } else {
            name.ReadOnlyFlag = true;
        }
    }

    // Compares the FieldName column case-insensitively.
    bool rowsHaveField(const QString &name) const
    {
        for (int r : mainRows()) {
            if (rows.Table().record(r).textValue(u"FieldName").compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    // Exact match on the FieldUseTypeNo column of the module's own rows.
    bool rowsHaveUseTypeNo(int32_t useTypeNo) const
    {
        for (int r : mainRows()) {
            if (rows.Table().record(r).intValue(u"FieldUseTypeNo") == useTypeNo)
                return true;
        }
        return false;
    }

    void addAccountingSubjectFields()
    {
        // Only modules with a nonzero UpdateAccountFlag get an accounting subject.
        if (m.UpdateAccountFlag == 0)
            return;
        // The template names are used as spelled.
        TModuleFieldClass *no = fromTemplate(QStringLiteral("AcountingSubjectNo"), p());
        fromTemplate(QStringLiteral("AcountingSubjectName"), p())->KeyFieldName = no->FieldName;
    }

    void addParentPartnerFields()
    {
        TModuleClass *q = parent();
        const QString &u = m.ModuleUseTypeCode;
        // Only account and invoice modules and returns that have a parent take its partner fields.
        if (!q || !(u == u"Account" || u == u"Invoice" || m.IsReturnModule))
            return;
        // References, not copies: the emptiness checks below read the module's current role
        // members.
        struct TRole {
            const QString &parentField;
            const QString &ownField;
            const char16_t *useType;
        } roles[] = {{q->SupplierNoField, m.SupplierNoField, u"SupplierNo"},
                     {q->CustomerNoField, m.CustomerNoField, u"CustomerNo"},
                     {q->WarehouseNoField, m.WarehouseNoField, u"WarehouseNo"}};
        // Names are collected first; the copies are made afterwards, per parent field.
        QStringList names;
        for (const TRole &r : roles) {
            // A role is taken from the parent only when the parent has it, this module lacks it
            // and no own row already carries that use type.
            if (!r.parentField.isEmpty() && r.ownField.isEmpty() &&
                !RowsHaveUseType(md, rows, mainRows(), QString::fromUtf16(r.useType)))
                names << r.parentField;
        }
        for (const QString &n : names) {
            for (const TModuleFieldClass *qf : md.Fields.TableFields(q->ModuleNo, kHeader)) {
                // The partner's key and the columns shown from the partner's record; a column
                // of the parent's own that is only filled from the partner (an order's
                // contact) stays the parent's: this module's table has no such column.
                if (qf->FieldName != n && (qf->KeyFieldName != n || qf->RefModuleNo <= 0))
                    continue;
                TModuleFieldClass *f = appendCopy(*qf);
                // The copies only show the parent's values: read-only and never required.
                f->ReadOnlyFlag = true;
                f->RequiredFlag = false;
            }
        }
    }

    void addForeignOrderFields()
    {
        // Read-only, since the parent order is fixed by the parent link.
        if (parent())
            fromTemplate(QStringLiteral("ParentOrderNo"))->ReadOnlyFlag = true;
        // With the "Foreign" prefix the order number and audit flag become separate editable
        // columns with no use type, so they take over no role.
        TModuleFieldClass *no = fromTemplate(QStringLiteral("OrderNo"), QStringLiteral("Foreign"));
        no->FieldCaption = QStringLiteral("外来单据编号");
        ClearModuleFieldUseType(*no);
        no->EditFlag = true;
        TModuleFieldClass *flag = fromTemplate(QStringLiteral("AuditFlag"), QStringLiteral("Foreign"));
        flag->FieldCaption = QStringLiteral("外来审核标志");
        ClearModuleFieldUseType(*flag);
        flag->ControlTypeCode = QStringLiteral("CheckBox");
        flag->EditFlag = true;
        // The foreign audit flag is a checkbox left out of search.
        flag->SearchFlag = false;
    }

    void addManufactureProductFields()
    {
        // A manufacture order adds its own product key, code and name from the detail key module.
        if (m.IsManufactureOrder) {
            TTripletOptions o;
            o.codeGrouped = false;
            o.fieldPrefix = p() + QStringLiteral("ManufactureProduct");
            o.captionPrefix = QStringLiteral("生产品");
            TModuleFieldClass *name = AddReferenceFieldTriplet(md, m.ModuleNo, kHeader, m.DetailUseKeyModuleNo, serial, o);
            // No triplet was added, so there is nothing to mark.
            if (!name)
                return;
            if (TModuleFieldClass *key = md.Fields.GetModuleField(m.ModuleNo, kHeader, name->KeyFieldName)) {
                ClearModuleFieldUseType(*key);
                // The key loses its use type but becomes the module's product role.
                m.ManufactureProductNoField = key->FieldName;
            }
            // Every field keyed by the product key is read-only, editable, shown in reports and
            // not searchable.
            for (TModuleFieldClass *f : md.Fields.TableFields(m.ModuleNo, kHeader)) {
                if (f->KeyFieldName != name->KeyFieldName)
                    continue;
                f->ReadOnlyFlag = f->EditFlag = f->ReportVisibleFlag = true;
                f->SearchFlag = false;
            }
            return;
        }
        const TModuleClass *q = parent();
        // Otherwise only a child that shares the manufacture parent's table shows the parent's
        // product fields.
        if (!q || !q->IsManufactureOrder || m.TableName != q->TableName)
            return;
        for (const TModuleFieldClass *qf : md.Fields.TableFields(q->ModuleNo, kHeader)) {
            if (qf->KeyFieldName != q->ManufactureProductNoField)
                continue;
            TModuleFieldClass *f = appendCopy(*qf);
            f->ReadOnlyFlag = f->EditFlag = f->ReportVisibleFlag = f->SearchFlag = true;
            // Set on every copy, so the role ends as the key of the last field copied.
            m.ManufactureProductNoField = f->KeyFieldName;
        }
    }

    void addDepartmentEmployeeFields()
    {
        // Department then employee, each a number with a prefix and an unprefixed name linked to
        // it.
        for (const auto &[key, name] : {std::pair{QStringLiteral("DepartmentNo"), QStringLiteral("DepartmentName")},
                                        std::pair{QStringLiteral("EmployeeNo"), QStringLiteral("EmployeeName")}}) {
            TModuleFieldClass *k = fromTemplate(key, p());
            TModuleFieldClass *n = fromTemplate(name);
            n->KeyFieldName = k->FieldName;
            n->CopyLastValue = n->CopyLastValueByEmployee = true;
        }
    }

    void addScanFields()
    {
        TModuleFieldClass *need = fromTemplate(QStringLiteral("NeedScanFlag"), p());
        // 1 means stock in, -1 stock out; any other value keeps the template caption.
        if (m.UpdateInventoryFlag == 1)
            need->FieldCaption = QStringLiteral("需要扫描入库");
        else if (m.UpdateInventoryFlag == -1)
            need->FieldCaption = QStringLiteral("需要扫描出库");
        m.NeedScanFlagField = need->FieldName;
        TModuleFieldClass *scanner = fromTemplate(QStringLiteral("ScannerNo"), p());
        m.ScannerNoField = scanner->FieldName;
        fromTemplate(QStringLiteral("ScannerName"))->KeyFieldName = scanner->FieldName;
        m.ScanFlagField = fromTemplate(QStringLiteral("ScanFlag"), p())->FieldName;
    }

    void addFinishTrackingFields()
    {
        // The planned finish date is searchable; the four tracking fields follow it in this order.
        fromTemplate(QStringLiteral("PlanFinishDate"), p())->SearchFlag = true;
        for (const QString &name : {QStringLiteral("QuantityFinishFlag"), QStringLiteral("SumTimelyFinishQuantity"),
                                    QStringLiteral("AvgTimelyFinishQuantityRate"),
                                    QStringLiteral("QuantityAbandonFinishFlag")})
            fromTemplate(name, p());
    }

    // One read-only header total per summed, non-temporary detail field, in detail order after the
    // header's last field. Example: detail Quantity and Amount with SumFlag give two totals,
    // stored in SumQuantityField and SumAmountField.
    void addSumFields()
    {
        TModuleFieldClass *after = md.Fields.GetLastModuleField(m.ModuleNo, kHeader);
        for (const TModuleFieldClass *d : md.Fields.TableFields(m.ModuleNo, 2)) {
            if (!d->SumFlag || d->IsTempField)
                continue;
            // Read into locals before the insert, because inserting can move field records.
            const QString detailName = d->FieldName, caption = d->FieldCaption, type = d->FieldDataTypeCode,
                          useType = d->FieldUseTypeCode;
            const bool finance = d->FinanceFieldFlag;
            // The name comes from MakeSumFieldName on the detail name, so each header total is
            // tied to the detail field it sums.
            TModuleFieldClass *f = md.Fields.InsertModuleFieldAfter(m.ModuleNo, kHeader, MakeSumFieldName(detailName), after);
            f->FieldCaption = caption;
            f->FieldDataTypeCode = type;
            f->FinanceFieldFlag = finance;
            f->VisibleFlag = true;
            f->ReportVisibleFlag = false;
            f->ReadOnlyFlag = true;
            f->EditFlag = f->RequiredFlag = f->PrintFlag = false;
            f->SumFlag = true;
            ClearModuleFieldUseType(*f);
            f->ColumnWidth = 56;
            if (useType == u"Quantity")
                m.SumQuantityField = f->FieldName;
            else if (useType == u"Amount")
                m.SumAmountField = f->FieldName;
            else if (useType == u"AccountPaymentAmount")
                m.SumAccountPaymentAmountField = f->FieldName;
            else if (useType == u"InvoiceAmount")
                m.SumInvoiceAmountField = f->FieldName;
            // Moving after forward keeps the totals in detail order.
            after = f;
        }
    }

    // Inserted right after the given field; visible, editable, a main-table field and shown as
    // Text.
    TModuleFieldClass *addTextField(const TModuleFieldClass *after, const QString &name, const QString &caption,
                                    const QString &type, const QString &useType, int width)
    {
        TModuleFieldClass *f = md.Fields.InsertModuleFieldAfter(m.ModuleNo, kHeader, name, after);
        f->FieldCaption = caption;
        f->FieldDataTypeCode = type;
        SetModuleFieldUseTypeCode(md, *f, useType);
        f->ColumnWidth = width;
        f->VisibleFlag = f->EditFlag = f->IsMainTableField = true;
        f->ControlTypeCode = QStringLiteral("Text");
        return f;
    }

    void addSumDiscountFields()
    {
        // Needs the sum-amount role from addSumFields and that field still present.
        if (m.SumAmountField.isEmpty() || !md.Fields.ModuleFieldExists(m.ModuleNo, kHeader, m.SumAmountField))
            return;
        TModuleFieldClass *rate = addTextField(md.Fields.GetLastModuleField(m.ModuleNo, kHeader),
                                               p() + QStringLiteral("SumAmountDiscountRate"),
                                               QStringLiteral("整单扣减率(%)"), QStringLiteral("tinyint"),
                                               QStringLiteral("SumAmountDiscountRate"), 48);
        m.SumAmountDiscountRateField = rate->FieldName;
        TModuleFieldClass *pct = addTextField(rate, p() + QStringLiteral("SumAmountPricePercentage"),
                                              QStringLiteral("整单价格百分比(%)"), QStringLiteral("tinyint"),
                                              QStringLiteral("SumAmountPricePercentage"), 48);
        // The percentage is a temporary field; the rate is the stored one.
        pct->IsTempField = true;
        m.SumAmountPricePercentageField = pct->FieldName;
    }

    void addOtherExpenseAndTotalFields()
    {
        // Expense after the header's last field, total right after the expense.
        TModuleFieldClass *expense = addTextField(md.Fields.GetLastModuleField(m.ModuleNo, kHeader),
                                                  p() + QStringLiteral("OtherExpense"), QStringLiteral("其它费用"),
                                                  QStringLiteral("numeric(18,2)"), QStringLiteral("OtherExpense"), 80);
        expense->ReportVisibleFlag = expense->PrintFlag = true;
        m.OrderOtherExpenseField = expense->FieldName;
        TModuleFieldClass *total = addTextField(expense, p() + QStringLiteral("TotalAmount"), QStringLiteral("总金额"),
                                                QStringLiteral("numeric(18,2)"), QStringLiteral("OrderTotalAmount"), 80);
        total->ReportVisibleFlag = total->PrintFlag = total->ReadOnlyFlag = true;
        m.OrderTotalAmountField = total->FieldName;
        // A stock-in's total and its expenses are purchase costs like its detail amounts:
        // beside a masked sum they would give the sum away.
        expense->FinanceFieldFlag = total->FinanceFieldFlag = IsStockInModule(m);
    }

    void setTradeFlags()
    {
        // Only modules that move stock and have a partner field count as trade.
        if (m.UpdateInventoryFlag == 0 || !HasPartnerField(m))
            return;
        // This module code is no trade and gets neither expense nor total.
        if (m.ModuleCode == u"frmGoodsManufactureOrderQCQualified") {
            m.IsTrade = false;
            return;
        }
        addOtherExpenseAndTotalFields();
        m.IsTrade = true;
        // Retail orders trade without delivery.
        if (!IsRetailOrderModuleCode(m.ModuleCode))
            m.NeedDelivery = true;
    }

    void addParentBalanceFields()
    {
        const TModuleClass *q = parent();
        // Only invoices with a parent copy its payment sum, deposit and points fields; any the
        // parent lacks is skipped.
        if (m.ModuleUseTypeCode != u"Invoice" || !q)
            return;
        for (const QString *name :
             {&q->SumAccountPaymentAmountField, &q->CustomerDepositAmountField, &q->CustomerConsumptionPointsField}) {
            const TModuleFieldClass *source = md.Fields.GetModuleField(q->ModuleNo, kHeader, *name);
            if (!source)
                continue;
            TModuleFieldClass *f = insertAtEnd(source->FieldName);
            CopyModuleFieldProperties(md, *source, *f);
            // Shown bold and read-only so the balances are seen but not changed here.
            f->ReadOnlyFlag = f->VisibleFlag = f->EditFlag = f->BoldFlag = f->ReportVisibleFlag = true;
        }
    }

    void addHeaderRemarkFields()
    {
        // Remark first, then printed count right after it, both at the table's end.
        TModuleFieldClass *remark =
            InsertFieldFromOrderTemplate(md, m.ModuleNo, kHeader, QStringLiteral("Remark"), p(),
                                         md.Fields.GetLastModuleField(m.ModuleNo, kHeader));
        // Remark is read-only when the module cannot be edited.
        if (!m.CanEdit)
            remark->ReadOnlyFlag = true;
        InsertFieldFromOrderTemplate(md, m.ModuleNo, kHeader, QStringLiteral("PrintedCount"), p(), remark);
    }
};

} // namespace

// Any nonzero flag means the module moves stock; addScanFields reads 1 as in and -1 as out.
bool UpdatesInventory(const TModuleClass &module)
{
    return module.UpdateInventoryFlag != 0;
}

bool AddOrderStandardFields(TModuleMetadata &md, TModuleClass &m, const TFieldRowSet &rows)
{
    // The serial starts at 0 for each module.
    THeaderBuilder b{md, m, rows};
    b.addBaseFields();
    b.addParentOrderNoField();
    bool stock = UpdatesInventory(m);
    // A module that does not move stock itself but tracks finished quantities takes the flag from
    // its primary sub-module, when one exists.
    if (!stock && m.QuantityNeedToBeFinished) {
        if (const TModuleClass *sub = md.Modules.GetModuleByNo(m.PrimarySubModuleNo))
            stock = UpdatesInventory(*sub);
    }
    if (stock)
        b.addWarehouseFields();
    b.addAccountingSubjectFields();
    b.addParentPartnerFields();
    if (m.IsForeign)
        b.addForeignOrderFields();
    // The module's own header rows follow the standard fields added so far, on the same serial.
    AddServerFieldRows(md, b.serial, rows, b.mainRows());
    b.addManufactureProductFields();
    b.addDepartmentEmployeeFields();
    if (m.ScanDetailEnabled)
        b.addScanFields();
    if (m.QuantityNeedToBeFinished)
        b.addFinishTrackingFields();
    // Roles are set after all earlier header fields exist and before the picker step, which reads
    // ParentOrderNoField.
    SetMasterRoleFields(md, m);
    b.giveReturnParentOrderPicker();
    // The detail must exist before addSumFields reads table 2; its result is not checked.
    AddOrderDetailStandardFields(md, m, rows);
    b.addSumFields();
    // After addSumFields, which sets the SumAmountField this step needs.
    b.addSumDiscountFields();
    b.setTradeFlags();
    b.addParentBalanceFields();
    b.addHeaderRemarkFields();
    // Always true.
    return true;
}
