/*
 * Builds and fills a payment panel on an order screen: two read-only grids, one listing the
 * partner's audited goods orders and one listing the partner's other payments, above a row of
 * amounts that reads goods = other payments + this payment, followed by the difference. Every part
 * gets a fixed object name when CreatePaymentPanel builds it, and later functions find it again by
 * that name, so the panel must be built before any refresh can fill it. RefreshPaymentPanel
 * reloads both grids and sums them. It stores the unpaid amount in a hidden label, and
 * RefreshPaymentDifference compares that amount with the payment on the master row. Further
 * functions check the payment against the parent order's total before saving, open a payment
 * screen after an audit, add an account row with an amount typed on a keypad, and start a new
 * payment order for a given partner.
 */
#include "orders/editing/clientpaymentorder.h"

#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "foundation/numberfunctions.h"
#include "foundation/objectpool.h"
#include "foundation/sqlfunctions.h"
#include "foundation/stringfunctions.h"
#include "foundation/widgets/controlfactory.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/recordview.h"
#include "foundation/fieldfunctions.h"
#include "orders/screen/baseorderform.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "basedata/basedatapicker.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/grids/gridfunctionkeys.h"
#include "shell/grids/modulegrid.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/search/dependentfields.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/shelltext.h"
#include "shell/smalldialogs/inputnumberform.h"

#include <QPalette>
#include <algorithm>

namespace {

// Every part of the panel is named with this prefix. Creation and lookup both use the constants
// below, so a name is changed in one place only.
const QString NamePrefix = QStringLiteral("PaymentComponentNameHead_");
const QString PanelName = NamePrefix + QStringLiteral("Panel");
const QString GoodsGridName = NamePrefix + QStringLiteral("DBGrid1_GoodsDetail");
const QString OtherPaymentGridName = NamePrefix + QStringLiteral("DBGrid1_OtherPayment");
// CreatePaymentValueLabel names a label ValueLabelPrefix plus the suffix it is given. The suffixes
// passed in CreatePaymentPanel must therefore equal the endings of the five label names that
// follow.
const QString ValueLabelPrefix = NamePrefix + QStringLiteral("LabelValue");
const QString GoodsAmountLabelName = ValueLabelPrefix + QStringLiteral("GoodsAmount");
const QString UnPaidAmountLabelName = ValueLabelPrefix + QStringLiteral("UnPaidAmount");
const QString OtherPaymentAmountLabelName = ValueLabelPrefix + QStringLiteral("OtherPaymentAmount");
const QString ThisOrderPaymentAmountLabelName = ValueLabelPrefix + QStringLiteral("ThisOrderPaymentAmount");
const QString DiffAmountLabelName = ValueLabelPrefix + QStringLiteral("DiffAmount");
const QString EqualToLabelName = NamePrefix + QStringLiteral("LabelCaption_GoodsAmount_EqualTo");
const QString PlusLabelName = NamePrefix + QStringLiteral("LabelCaption_OtherPayment_Plus");
// Added to the payment module's code to name the one payment screen that
// GotoPaymentOrderAfterAudit builds. A later call finds that screen again under this name.
const QString GotoPayFormSuffix = QStringLiteral("_OrderGotoPay");
const QString OrderNoField = QStringLiteral("OrderNo");
const QString OrderDateField = QStringLiteral("OrderDate");
const QString ModuleNoField = QStringLiteral("ModuleNo");
const QString ModuleNameField = QStringLiteral("ModuleName");
// The field names of this module name the goods table's quantity, amount and remark columns.
// Orders of every other module are copied into those columns.
const QString PurchaseOrderCode = QStringLiteral("frmPurchaseOrder");
const QString AccountUseType = QStringLiteral("Account");

// The room below the grids that the amount row takes.
constexpr int AmountRowHeight = 44;
constexpr int GridGap = 16;
constexpr int GridFontSize = 8;
constexpr int ValueLabelWidth = 216;
constexpr int ValueLabelGap = 16;
constexpr int ValueLabelFontSize = 12;
constexpr int SignLabelWidth = 16;
constexpr int SignLabelFontSize = 16;
// Advance after a sign label: 16 for the label itself plus 16 of gap. Traced from left 8: goods
// 8→240, "=" 240→272, other 272→504, "+" 504→536, this payment 536→768, the extra advance 768→800,
// and the difference at 800.
constexpr int SignLabelAdvance = 32;
constexpr int AmountRowLeft = 8;
// The unpaid amount is kept in a label the user never sees: far outside the panel.
constexpr int OutOfSightOffset = 1000;
constexpr int GridWidthMargin = 32;

// These helpers work on the raw integer of TCurrency, so sums and differences of amounts stay
// exact.
TCurrency Minus(TCurrency a, TCurrency b) { return TCurrency::fromRaw(a.raw - b.raw); }
TCurrency Plus(TCurrency a, TCurrency b) { return TCurrency::fromRaw(a.raw + b.raw); }
TCurrency Negated(TCurrency a) { return TCurrency::fromRaw(-a.raw); }

// findChild searches all descendants by object name and returns null when no widget of type T has
// that name. Every caller therefore checks for null, and a part that was never built is simply
// skipped.
template <class T> T *Part(const TfrmBaseOrder &screen, const QString &name)
{
    return screen.findChild<T *>(name);
}

// The panel when it exists and is switched on (whichever page of the screen is in front).
TPanel *ShownPanel(const TfrmBaseOrder &screen)
{
    TPanel *panel = Part<TPanel>(screen, PanelName);
    // isHidden looks only at the panel's own hidden flag, not at its parents. A panel on a page
    // that is not in front still counts as shown.
    return panel && !panel->isHidden() ? panel : nullptr;
}

void ShowAmount(TLabel *label, TCurrency amount)
{
    // Each value label is created with a caption ending in " (0)". SetParenSuffix puts the amount
    // into that tail of the caption.
    if (label)
        label->setText(SetParenSuffix(label->text(), amount.toString()));
}

// The set holds a current row: a loaded one, or a new one still being inserted (not counted
// among the records until it is posted).
bool HasCurrentRow(const TClientDataSet &master)
{
    return master.Active() && (master.State() == TDataSetState::Insert || !master.IsEmpty());
}

TCurrency FieldAmount(const TClientDataSet &dataSet, const QString &fieldName)
{
    // An empty name, a missing field and a null value all give zero. An amount field the module
    // does not configure therefore adds nothing and causes no error.
    const TField *field = fieldName.isEmpty() ? nullptr : dataSet.FindField(fieldName);
    return field && !field->IsNull() ? field->AsCurrency() : TCurrency{};
}

qint64 FieldInt64(const TClientDataSet &dataSet, const QString &fieldName)
{
    const TField *field = fieldName.isEmpty() ? nullptr : dataSet.FindField(fieldName);
    // The value goes through the field's text. A missing or null field gives 0, and the loaders
    // treat a partner number of 0 or less as "no partner".
    return field && !field->IsNull() ? StrToInt64Zero(field->AsString()) : 0;
}

TBaseDataCache *CacheOf(TfrmBaseOrder &screen)
{
    // This can be null. Every caller checks it and skips its server queries when it is.
    return BaseFormCacheOf(screen.Context());
}

// The grid's own data set, created with its data source on the screen.
TClientDataSet *GridTable(TDBGridEh &grid)
{
    return grid.dataSet();
}

// The alias of a module's master table in the server's statements.
const QString MasterAlias = QStringLiteral("a");

// Rows of an order module's master table for the field list and condition; false when no
// answer came. The statement joins the referenced tables, whose columns often share the
// names asked for (Remark, ModuleNo ...): every column is asked of the master table.
bool QueryMaster(TBaseDataCache &cache, TClientDataSet &target, int moduleNo, const QString &where,
                 const QString &fieldList)
{
    // Succeeds only when the query reports a result and the target set is open afterwards. Called
    // with the condition "0=1", it returns no rows and only gives the set its columns.
    return TModuleDataLoader(cache).QueryModuleDataWithResult(target, moduleNo, 1, where, QString(),
                                                              BuildSelectList(MasterAlias, fieldList), QString()) &&
           target.Active();
}

// "a.<audit flag>=1 and a.<partner key>=<number>"
QString AuditedPartnerCondition(const TModuleClass &module, const QString &partnerKeyField, qint64 partnerNo)
{
    // For example, with an audit flag field Audited, key field ClientNo and partner 42, this gives
    // "a.Audited=1 and a.ClientNo=42".
    return MasterAlias + u'.' + module.AuditFlagField + QStringLiteral("=1 and ") +
           AppendIntText(MasterAlias + u'.' + partnerKeyField + u'=', partnerNo);
}

void MakeReadOnlyGrid(TDBGridEh &grid)
{
    grid.setReadOnly(true);
    if (QWidget *parent = grid.parentWidget()) {
        QPalette pal = grid.palette();
        // The cell background takes the parent's window colour, so the grid reads as part of the
        // panel rather than as an input.
        pal.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
        grid.setPalette(pal);
    }
}

TLabel *CreateSignLabel(TfrmBaseOrder &screen, TPanel &panel, int &left, int top, const QString &caption,
                        const QString &name)
{
    // The label is 16 wide, but left moves on by SignLabelAdvance (32). That leaves a 16-pixel gap
    // before the next label.
    TLabel *label = CreateLabel(&screen, &panel, left, top, SignLabelWidth, AmountRowHeight, caption, QString(),
                                Qt::AlignRight, TNotifyEvent(), false);
    label->setObjectName(name);
    label->setWordWrap(false);
    SetFontSize(label, SignLabelFontSize);
    left += SignLabelAdvance;
    return label;
}

// The partner's module number of an order module and its partner field's key; false when
// the module has no partner field.
bool PartnerOf(const TModuleMetadata &md, const TModuleClass &module, TModuleClass *&partnerModule,
               QString &keyField)
{
    TModuleFieldClass *field = nullptr;
    bool customerSide = false;
    QString fieldName;
    // The customer-side flag and the field name that GetPartnerFieldModule reports are not needed
    // here. The call must succeed and also return a field.
    if (!GetPartnerFieldModule(md, module, field, partnerModule, customerSide, fieldName) || !field)
        return false;
    keyField = field->KeyFieldName;
    return true;
}

} // namespace

// ---- building the panel ----------------------------------------------------------------------

TLabel *CreatePaymentValueLabel(TfrmBaseOrder &screen, TPanel &panel, int &left, TColor background, bool bold,
                                const QString &caption, const QString &nameSuffix, int gap, int height, int width,
                                int top)
{
    // The translated caption gets " (0)" appended, which gives ShowAmount a tail to replace. Left
    // moves by width plus gap, so consecutive calls line up in a row.
    TLabel *label = CreateLabel(&screen, &panel, left, top, width, height,
                                TranslateText(caption) + QStringLiteral(" (0)"), QString(), Qt::AlignHCenter,
                                TNotifyEvent(), bold);
    label->setObjectName(ValueLabelPrefix + nameSuffix);
    label->setWordWrap(false);
    SetFontSize(label, ValueLabelFontSize);
    label->setFontColor(ToQColor(TColors::White));
    label->setBackgroundColor(ToQColor(background));
    label->setOpaque(true);
    left += width + gap;
    return label;
}

void SetupPaymentGridColumns(const TModuleClass &module, TDBGridEh &grid, const QString &fieldList,
                             const QString &band)
{
    // The grids of the panel live on an order screen, whose account set holds the fields.
    const TfrmBaseOrder *screen = OrderFormOf(&grid);
    // Without an order screen above the grid, its columns are left unchanged.
    if (!screen)
        return;
    const TModuleFieldRegistry &fields = screen->Context().Metadata.Fields;
    ClearGridColumns(&grid);
    // Names are trimmed and empty names are dropped. Names the field registry does not know for
    // the module are skipped, so the grid may show fewer columns than were listed.
    for (const QString &name : fieldList.split(u',', Qt::SkipEmptyParts))
        if (TModuleFieldClass *field = fields.GetModuleField(module.ModuleNo, 1, name.trimmed()))
            AddGridColumnForField(&grid, field, false);
    for (int i = 0; i < grid.gridColumnCount(); ++i) {
        TColumnEh &column = grid.column(i);
        // Every column title gets the band text and "|" in front of it. All columns of one grid
        // share that band, e.g. the other-payment grid's "【module name】" plus its paid-amount
        // caption.
        column.title = band + u'|' + column.title;
        column.readOnly = true;
    }
    grid.applyColumns();
    // The grid's width shrinks or grows to the right edge of its last column plus 32, and its
    // height is kept.
    grid.resize(GetGridColumnsRight(&grid) + GridWidthMargin, grid.height());
    SetHelpContext(&grid, module.ModuleNo);
    MakeReadOnlyGrid(grid);
}

void CreatePaymentPanel(TfrmBaseOrder &screen, TPanel &panel)
{
    // Without a payment module, no grid or label is built. A later refresh finds no parts by name
    // and has nothing to fill.
    if (!screen.MP)
        return;
    TAppContext &context = screen.Context();
    TModuleMetadata &md = context.Metadata;
    const TModuleClass &payment = *screen.MP;
    const TModuleClass *purchase = md.Modules.GetModuleByCode(PurchaseOrderCode);
    // The goods grid's visible columns are described with the fields of the purchase module's
    // report module. Without either module, that grid gets no columns.
    const TModuleClass *report = purchase ? md.Modules.GetModuleByNo(purchase->ReportModuleNo) : nullptr;
    // The grids take the panel's height less the amount row, e.g. 300 − 44 = 256. The height is
    // clamped at 0 when the panel is shorter than the row.
    const int gridHeight = std::max(panel.height() - AmountRowHeight, 0);

    // 1. The partner's audited goods orders.
    TDataSource *goodsSource = nullptr;
    TClientDataSet *goods = nullptr;
    CreateClientDataSetWithSource(&screen, goodsSource, goods);
    // The goods grid starts at half the panel's width. SetupPaymentGridColumns may resize it to
    // fit its columns.
    TDBGridEh *goodsGrid = CreateDBGridEh(&screen, &panel, 0, 0, panel.width() / 2, gridHeight, goodsSource);
    goodsGrid->setObjectName(GoodsGridName);
    SetFontSize(goodsGrid, GridFontSize);
    // The grid serves as the context object, so the handler is tied to the grid's lifetime. A
    // double-click opens the order behind the clicked row.
    connectGuarded(goodsGrid, &QAbstractItemView::doubleClicked, goodsGrid,
                   [goodsGrid](const QModelIndex &) { TClientPaymentOrderClass::DBGridGoodOnDblClick(goodsGrid); });
    if (purchase && report) {
        SetupPaymentGridColumns(*report, *goodsGrid,
                                QStringList{ModuleNameField, OrderNoField, OrderDateField, purchase->QuantityField,
                                            purchase->AmountField, purchase->RemarkField}
                                    .join(u','),
                                Tx(u"商品金额"));
        // The table's structure: the report's columns for the module number and the five order
        // columns (with the module name the report shows beside the number).
        if (TBaseDataCache *cache = CacheOf(screen))
            QueryMaster(*cache, *goods, report->ModuleNo, QStringLiteral("0=1"),
                        QStringList{ModuleNoField, OrderNoField, OrderDateField, purchase->QuantityField,
                                    purchase->AmountField, purchase->RemarkField}
                            .join(u','));
    }

    // 2. The partner's other payments of this module.
    TDataSource *otherSource = nullptr;
    TClientDataSet *other = nullptr;
    CreateClientDataSetWithSource(&screen, otherSource, other);
    // The other-payments grid is placed 16 pixels right of the goods grid's final width, which is
    // the width after any column-fit resize.
    TDBGridEh *otherGrid = CreateDBGridEh(&screen, &panel, goodsGrid->x() + goodsGrid->width() + GridGap, 0,
                                          panel.width() / 2, gridHeight, otherSource);
    otherGrid->setObjectName(OtherPaymentGridName);
    SetFontSize(otherGrid, GridFontSize);
    // Nothing opens this grid's set here. LoadOtherPaymentOrders opens it with its first query and
    // only empties it when it is already open.
    SetupPaymentGridColumns(payment, *otherGrid,
                            QStringList{OrderNoField, OrderDateField, payment.SumAccountPaymentAmountField,
                                        payment.RemarkField}
                                .join(u','),
                            QStringLiteral("【") + TranslateText(payment.ModuleName) + QStringLiteral("】") +
                                Tx(u"已支付金额"));

    // 3. The amount row: goods = other payments + this payment, and the difference.
    const int top = goodsGrid->y() + goodsGrid->height();
    int left = AmountRowLeft;
    TLabel *goodsLabel = CreatePaymentValueLabel(screen, panel, left, TColors::Purple, false, QStringLiteral("商品金额"),
                                                 QStringLiteral("GoodsAmount"), ValueLabelGap, AmountRowHeight,
                                                 ValueLabelWidth, top);
    // The help keyword holds the name of the goods amount column. RefreshPaymentPanel reads it
    // back to know which column to sum.
    SetHelpKeyword(goodsLabel, purchase ? purchase->AmountField : QString());
    CreateSignLabel(screen, panel, left, top, QStringLiteral("="), EqualToLabelName);
    // The unpaid amount is read back by the difference and the keypad; it takes no place in
    // the row.
    int unseenLeft = left - OutOfSightOffset;
    CreatePaymentValueLabel(screen, panel, unseenLeft, TColors::Green, true, QStringLiteral("未支付金额"),
                            QStringLiteral("UnPaidAmount"), ValueLabelGap, AmountRowHeight, ValueLabelWidth,
                            top - OutOfSightOffset);
    CreatePaymentValueLabel(screen, panel, left, TColors::Maroon, false, QStringLiteral("已支付金额"),
                            QStringLiteral("OtherPaymentAmount"), ValueLabelGap, AmountRowHeight, ValueLabelWidth, top);
    CreateSignLabel(screen, panel, left, top, QStringLiteral("+"), PlusLabelName);
    CreatePaymentValueLabel(screen, panel, left, TColors::Green, true, QStringLiteral("本单据支付金额"),
                            QStringLiteral("ThisOrderPaymentAmount"), ValueLabelGap, AmountRowHeight, ValueLabelWidth,
                            top);
    // The extra advance leaves a sign-wide gap between this order's payment and the difference.
    left += SignLabelAdvance;
    CreatePaymentValueLabel(screen, panel, left, TColors::Red, true, QStringLiteral("差额"),
                            QStringLiteral("DiffAmount"), ValueLabelGap, AmountRowHeight, ValueLabelWidth, top);
}

// ---- the two tables --------------------------------------------------------------------------

void TClientPaymentOrderClass::DBGridGoodOnDblClick(QObject *sender)
{
    // The goods table mixes orders of several modules. Each row's ModuleNo picks the module to
    // open, and its OrderNo picks the order.
    auto *grid = qobject_cast<TDBGridEh *>(sender);
    TfrmBaseOrder *screen = OrderFormOf(sender);
    TClientDataSet *rows = grid ? grid->dataSet() : nullptr;
    // A double-click on an empty table, or with no order screen above the grid, does nothing.
    if (!screen || !rows || !rows->Active() || rows->IsEmpty())
        return;
    TAppContext &context = screen->Context();
    const TModuleClass *module =
        context.Metadata.Modules.GetModuleByNo(int32_t(FieldInt64(*rows, ModuleNoField)));
    if (!module || !context.Forms)
        return;
    const TField *orderNo = rows->FindField(OrderNoField);
    context.Forms->OpenModule(*module, orderNo ? orderNo->AsString() : QString());
}

void LoadPaymentGoodsOrders(TfrmBaseOrder &screen, const TModuleClass &paymentModule, qint64 partnerNo,
                            TDBGridEh &goodsGrid)
{
    TClientDataSet *goods = GridTable(goodsGrid);
    // This set only exists as an open table after the structure query in CreatePaymentPanel has
    // run.
    if (!goods || !goods->Active())
        return;
    // CheckBrowseMode ends any pending edit, then the sort is dropped and all rows are removed. A
    // partner number of 0 or less therefore leaves an empty grid.
    goods->CheckBrowseMode();
    ClearDataSetSort(*goods);
    goods->EmptyDataSet();
    if (partnerNo <= 0)
        return;
    TAppContext &context = screen.Context();
    const TModuleMetadata &md = context.Metadata;
    TBaseDataCache *cache = CacheOf(screen);
    const TModuleClass *purchase = md.Modules.GetModuleByCode(PurchaseOrderCode);
    TModuleClass *partnerModule = nullptr;
    QString paymentKey;
    // The payment module's partner module is the one that every goods module below must share.
    if (!cache || !purchase || !PartnerOf(md, paymentModule, partnerModule, paymentKey))
        return;
    // The goods table's columns that each order column goes into.
    const QStringList goodsColumns{OrderNoField, OrderDateField, purchase->QuantityField, purchase->AmountField,
                                   purchase->RemarkField};
    // A single pooled set is reused to receive each module's query in turn.
    TPooled<TClientDataSet> fetched = GetPooledClientDataSetHandle();
    // The quiet scope lasts until the function returns, so it also covers the appends, the sort
    // and the move to the last row.
    TQuietScope quiet(*goods);
    for (const std::unique_ptr<TModuleClass> &m : md.Modules.Items()) {
        // Modules are skipped if they do not update inventory, are paid at trade, or have no total
        // amount field.
        if (!m || m->UpdateInventoryFlag == 0 || m->PayOnTrade || m->OrderTotalAmountField.isEmpty())
            continue;
        TModuleClass *ownPartner = nullptr;
        QString ownKey;
        // Only modules whose partner field refers to the same partner module as the payment module
        // are kept.
        if (!PartnerOf(md, *m, ownPartner, ownKey) || ownPartner != partnerModule)
            continue;
        // These names pair with goodsColumns by index: the module's sum quantity goes into the
        // purchase quantity column and its total into the purchase amount column. An empty name
        // keeps its place, so the pairs never shift.
        const QStringList orderColumns{OrderNoField, OrderDateField, m->SumQuantityField, m->OrderTotalAmountField,
                                       m->RemarkField};
        QStringList asked;
        for (const QString &c : orderColumns)
            if (!c.isEmpty())
                asked << c;
        // A module whose query fails contributes no rows, and the loop moves on to the next
        // module.
        if (!QueryMaster(*cache, *fetched, m->ModuleNo, AuditedPartnerCondition(*m, ownKey, partnerNo),
                         asked.join(u',')))
            continue;
        for (fetched->First(); !fetched->Eof(); fetched->Next()) {
            goods->Append();
            for (int i = 0; i < orderColumns.size(); ++i) {
                const TField *from = orderColumns[i].isEmpty() ? nullptr : fetched->FindField(orderColumns[i]);
                TField *to = goodsColumns[i].isEmpty() ? nullptr : goods->FindField(goodsColumns[i]);
                if (from && to)
                    to->SetAsVariant(from->AsVariant());
            }
            // Each order counts in its own direction: a return takes back goods of the
            // partner's orders, so it lessens what is owed, as the server's open amount does.
            // A return payment settles returned goods, which turns every row round once more.
            if (m->IsReturnModule != paymentModule.IsReturnModule)
                for (const QString &name : {purchase->QuantityField, purchase->AmountField})
                    if (TField *f = name.isEmpty() ? nullptr : goods->FindField(name); f && !f->IsNull())
                        f->SetAsCurrency(Negated(f->AsCurrency()));
            if (TField *no = goods->FindField(ModuleNoField))
                no->SetAsInteger(m->ModuleNo);
            if (TField *name = goods->FindField(ModuleNameField))
                name->SetAsString(TranslateText(m->ModuleName));
            goods->Post();
        }
    }
    // Rows are sorted oldest first, and the cursor rests on the latest order.
    SortDataSet(*goods, QStringLiteral("OrderDate ASC"));
    goods->Last();
}

void LoadOtherPaymentOrders(TfrmBaseOrder &screen, const TModuleClass &paymentModule, qint64 partnerNo,
                            TDBGridEh &otherPaymentGrid)
{
    TClientDataSet *other = GridTable(otherPaymentGrid);
    if (!other)
        return;
    if (other->Active()) {
        other->CheckBrowseMode();
        other->EmptyDataSet();
    }
    QString partnerKey;
    TBaseDataCache *cache = CacheOf(screen);
    // If there is no partner, no cache or no partner field, the set stays emptied (or unopened)
    // and the grid is blank.
    if (partnerNo <= 0 || !cache || !GetPartnerField(paymentModule, partnerKey))
        return;
    const QString fields = QStringList{OrderNoField, OrderDateField, paymentModule.SumAccountPaymentAmountField,
                                       paymentModule.RemarkField}
                               .join(u',');
    // The cursor moves to the last row only when the query succeeded.
    if (QueryMaster(*cache, *other, paymentModule.ModuleNo,
                    AuditedPartnerCondition(paymentModule, partnerKey, partnerNo), fields))
        other->Last();
}

// ---- the amounts -----------------------------------------------------------------------------

void RefreshPaymentPanel(TfrmBaseOrder &screen, const TModuleClass &paymentModule, TClientDataSet &master)
{
    // Without a built, unhidden panel, nothing is queried or changed.
    if (!ShownPanel(screen))
        return;
    QString partnerField;
    GetPartnerField(paymentModule, partnerField);
    const bool hasRow = HasCurrentRow(master);
    // Without a current row, the partner is 0, both loaders leave their grids empty, and every
    // amount shows 0.
    const qint64 partnerNo = hasRow ? FieldInt64(master, partnerField) : 0;

    // Goods amount.
    TCurrency goodsAmount;
    auto *goodsLabel = Part<TLabel>(screen, GoodsAmountLabelName);
    if (auto *goodsGrid = Part<TDBGridEh>(screen, GoodsGridName)) {
        LoadPaymentGoodsOrders(screen, paymentModule, partnerNo, *goodsGrid);
        TClientDataSet *goods = GridTable(*goodsGrid);
        // The column to sum is the goods label's help keyword, which CreatePaymentPanel set to the
        // purchase amount field.
        const QString column = goodsLabel ? HelpKeyword(goodsLabel) : QString();
        if (goods && goods->Active() && !column.isEmpty() && goods->FindField(column))
            goodsAmount = SumField(*goods, column);
    }
    ShowAmount(goodsLabel, goodsAmount);

    // Other payments of the partner: every audited one but this order's own. A new order has
    // no number yet and excludes nothing (no order is numbered 0).
    TCurrency otherAmount;
    if (auto *otherGrid = Part<TDBGridEh>(screen, OtherPaymentGridName)) {
        LoadOtherPaymentOrders(screen, paymentModule, partnerNo, *otherGrid);
        TClientDataSet *other = GridTable(*otherGrid);
        const QString column = paymentModule.SumAccountPaymentAmountField;
        if (other && other->Active() && !column.isEmpty() && other->FindField(column) && other->FindField(OrderNoField))
            otherAmount = SumFieldFiltered(*other, column,
                                           AppendIntText(QStringLiteral("OrderNo<>"),
                                                         hasRow ? FieldInt64(master, OrderNoField) : 0));
    }
    auto *otherLabel = Part<TLabel>(screen, OtherPaymentAmountLabelName);
    ShowAmount(otherLabel, otherAmount);
    // With no other payments, the label and its plus sign are hidden, and the row reads goods =
    // this payment.
    const bool anyOther = otherAmount.raw != 0;
    if (otherLabel)
        otherLabel->setVisible(anyOther);
    if (auto *plus = Part<TLabel>(screen, PlusLabelName))
        plus->setVisible(anyOther);

    if (auto *unpaid = Part<TLabel>(screen, UnPaidAmountLabelName))
        unpaid->setText(Minus(goodsAmount, otherAmount).toString());
    // This must run after the unpaid amount is written, because the difference reads that amount
    // back from the label.
    RefreshPaymentDifference(screen, paymentModule, master);
}

void RefreshPaymentDifference(TfrmBaseOrder &screen, const TModuleClass &paymentModule, TClientDataSet &master)
{
    if (!ShownPanel(screen))
        return;
    const bool hasRow = HasCurrentRow(master);
    // The payment is the master row's account payment sum plus the customer deposit when the
    // module has one, e.g. 600 + 100 = 700.
    TCurrency payment = hasRow ? FieldAmount(master, paymentModule.SumAccountPaymentAmountField) : TCurrency{};
    if (hasRow && !paymentModule.CustomerDepositAmountField.isEmpty())
        payment = Plus(payment, FieldAmount(master, paymentModule.CustomerDepositAmountField));
    ShowAmount(Part<TLabel>(screen, ThisOrderPaymentAmountLabelName), payment);

    // With unpaid 700 and payment 700, the difference is 0: its label is hidden and the sign shows
    // "=" in green. With payment 600, the label shows 100 and the sign turns to a red "≠".
    const TCurrency difference = Minus(GetPaymentUnpaidAmount(screen), payment);
    const bool differs = difference.raw != 0;
    if (auto *label = Part<TLabel>(screen, DiffAmountLabelName)) {
        ShowAmount(label, difference);
        label->setVisible(differs);
    }
    if (auto *sign = Part<TLabel>(screen, EqualToLabelName)) {
        sign->setText(differs ? QStringLiteral("≠") : QStringLiteral("="));
        sign->setFontColor(ToQColor(differs ? TColors::Red : TColors::Green));
    }
}

TCurrency GetPaymentUnpaidAmount(TfrmBaseOrder &screen)
{
    const auto *label = Part<TLabel>(screen, UnPaidAmountLabelName);
    if (!label)
        return {};
    // Text that fromString cannot read gives zero, as does a missing label.
    return TCurrency::fromString(label->text().trimmed()).value_or(TCurrency{});
}

// ---- the payment grid and the save check -----------------------------------------------------

void FormatPaymentGrid(const TModuleClass &module, TDBGridEh &detailGrid)
{
    // Columns that fill less than half the grid are doubled. For example, columns ending at 300 in
    // an 800-wide grid each become twice as wide.
    if (GetGridColumnsRight(&detailGrid) < detailGrid.width() / 2) {
        for (int i = 0; i < detailGrid.gridColumnCount(); ++i) {
            TColumnEh &column = detailGrid.column(i);
            const int field = detailGrid.fieldIndexOfColumn(i);
            // A column bound to a field doubles the grid's width for that field. A column without
            // a field doubles its own width.
            column.width = 2 * (field >= 0 ? detailGrid.columnWidth(field) : column.width);
        }
        // The columns widen to use the room; the font and rows stay those of every other
        // grid of the program (a 16-point grid on one screen reads as a different program).
        detailGrid.applyColumns();
    }
    const QString amountField = module.AccountPaymentAmountField;
    const int column = amountField.isEmpty() ? -1 : detailGrid.findColumn(amountField);
    if (column < 0 || !detailGrid.columns()[column].visible)
        return;
    // The amount paid stands out in bold; the grid's own painting is kept.
    TGridCellPaintHandler painter = detailGrid.cellPaintHandler();
    detailGrid.setCellPaintHandler(
        [painter, amountField](TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint) {
            if (painter)
                painter(grid, cell, paint);
            // The cell's column index is range-checked, and the field name is matched
            // case-insensitively against the amount field.
            if (cell.column >= 0 && cell.column < grid->gridColumnCount() &&
                grid->columns()[cell.column].fieldName.compare(amountField, Qt::CaseInsensitive) == 0)
                paint.bold = true;
        });
}

bool CheckPaymentAgainstOrderTotal(TfrmBaseOrder &screen, int rule, QString &error)
{
    error.clear();
    const TModuleClass *module = screen.MP;
    TClientDataSet *master = screen.dtsMain;
    // With no module or no open master set, there is nothing to check, and saving is allowed.
    if (!module || !master || !master->Active())
        return true;
    const TField *paid = module->SumAccountPaymentAmountField.isEmpty()
                             ? nullptr
                             : master->FindField(module->SumAccountPaymentAmountField);
    const TModuleClass *parent = screen.Context().Metadata.Modules.GetModuleByNo(module->ParentModuleNo);
    // The total is read under the parent module's field name but from this screen's master set. A
    // missing field lets the save through.
    const TField *total =
        parent && !parent->OrderTotalAmountField.isEmpty() ? master->FindField(parent->OrderTotalAmountField) : nullptr;
    if (!paid || !parent || !total)
        return true;
    TCurrency pay = paid->AsCurrency();
    if (const TField *deposit = module->CustomerDepositAmountField.isEmpty()
                                    ? nullptr
                                    : master->FindField(module->CustomerDepositAmountField))
        pay = Plus(pay, deposit->AsCurrency());
    const TCurrency goods = total->AsCurrency();
    QString word;
    // A positive rule forbids paying more than the total, zero demands equality, and a negative
    // rule forbids paying less. For example, with rule 1, a payment of 1200 against 1000 gives
    // ">".
    if (rule > 0 && pay > goods)
        word = QStringLiteral(">");
    else if (rule == 0 && pay != goods)
        word = QStringLiteral("<>");
    else if (rule < 0 && pay < goods)
        word = QStringLiteral("<");
    if (word.isEmpty())
        return true;
    const QString payCaption = Tx(u"支付金额");
    const QString goodsCaption = Tx(u"商品金额");
    // The message gives two lines with the payment and goods amounts, a blank line, and then the
    // failed relation, such as "payment > goods" in the translated captions.
    error = payCaption + QStringLiteral("：【") + pay.toString() + QStringLiteral("】") + LineSeparator + goodsCaption +
            QStringLiteral("：【") + goods.toString() + QStringLiteral("】") + LineSeparator + LineSeparator +
            payCaption + u' ' + word + u' ' + goodsCaption;
    return false;
}

// ---- the payment dialog after an audit -----------------------------------------------------

bool GotoPaymentOrderAfterAudit(TfrmBaseOrder &screen)
{
    if (!screen.MP || !screen.dtsMain)
        return false;
    TAppContext &context = screen.Context();
    // The payment module comes from this screen's module's PaymentModuleNo.
    const TModuleClass *payment = context.Metadata.Modules.GetModuleByNo(screen.MP->PaymentModuleNo);
    if (!payment || !context.Forms)
        return false;
    const QString formName = payment->ModuleCode + GotoPayFormSuffix;
    auto *form = qobject_cast<TfrmBaseOrder *>(context.Forms->FindFormByName(formName));
    if (!form) {
        TModuleForm *made = nullptr;
        if (!context.Forms->CreateModuleForm(made, payment->ModuleCode))
            return false;
        form = qobject_cast<TfrmBaseOrder *>(made);
        if (!form) {
            // A created form that is not an order screen is freed, and the call returns false.
            delete made;
            return false;
        }
        // The first showing builds the screen for its module; it then serves as a dialog of
        // one order. That showing is hidden from the user: it must not start editing whatever
        // order the screen opens by default.
        form->ShowingToBuild = true;
        form->show();
        form->ShowingToBuild = false;
        form->SwitchToOneOrderPage();
        if (form->btnSwitchToListOrDetail)
            form->btnSwitchToListOrDetail->hide();
        // The screen is closed after building and renamed, so FindFormByName returns it on every
        // later call.
        form->close();
        form->setObjectName(formName);
    }
    // Whether built just now or found, the screen is closed before it is given the order to show.
    form->close();
    // The number is that of this screen's current row, or empty when the screen has no row.
    const QString orderNo =
        HasCurrentRow(*screen.dtsMain) ? QString::number(FieldInt64(*screen.dtsMain, OrderNoField)) : QString();
    form->strBasePrivateKeyFieldValue = orderNo;
    // The screen is built already: the order it is to show is opened before it appears.
    form->SwitchPageAndOpenOrderNo(orderNo);
    context.Forms->ActivateModuleForm(formName, QString(), true);
    // If activating the screen left it on another order, the requested order is opened again.
    if (form->strBasePrivateKeyFieldValue != orderNo)
        form->SwitchPageAndOpenOrderNo(orderNo);
    const TClientDataSet *master = form->dtsMain;
    const TField *audited = master && master->Active() && !master->IsEmpty() && !payment->AuditFlagField.isEmpty()
                                ? master->FindField(payment->AuditFlagField)
                                : nullptr;
    // The result is true only when the payment screen holds a row whose audit flag reads as true.
    // It is false with no row or no flag field.
    return audited && !audited->IsNull() && RecordValue::toBool(audited->DataType(), audited->AsVariant());
}

// ---- the account row and the payment amount --------------------------------------------------

bool AppendPaymentAccountRow(TfrmBaseOrder &screen)
{
    const TModuleClass *module = screen.MP;
    TClientDataSet *detail = screen.dtsDetail;
    if (!module || !detail || !detail->Active() || !screen.dbgOrderDetail)
        return false;
    // A row is added only in account-type modules, and only when the detail set has no current
    // row: it must be empty and not already inserting.
    if (module->ModuleUseTypeCode != AccountUseType || HasCurrentRow(*detail))
        return false;
    const TModuleFieldRegistry &fields = screen.Context().Metadata.Fields;
    TModuleFieldClass *account = nullptr;
    if (!fields.FindModuleFieldByKeyFieldName(module->ModuleNo, 2, module->AccountNoField, account) || !account)
        return false;
    // The new row is appended, the account column is selected, and the base data picker opens. The
    // result is that picker's result.
    detail->Append();
    SelectGridColumnByField(screen.dbgOrderDetail, account->FieldName);
    return SelectBaseDataForGridColumn(screen.Context(), *screen.dbgOrderDetail);
}

bool InputPaymentAmount(TfrmBaseOrder &screen)
{
    const TModuleClass *module = screen.MP;
    TClientDataSet *detail = screen.dtsDetail;
    if (!module || !detail || !detail->Active() || module->AccountPaymentAmountField.isEmpty())
        return false;
    TField *amountField = detail->FindField(module->AccountPaymentAmountField);
    if (!amountField)
        return false;
    TAppContext &context = screen.Context();
    const TModuleFieldClass *field =
        context.Metadata.Fields.GetModuleField(module->ModuleNo, 2, module->AccountPaymentAmountField);
    const QString caption = TranslateText(field ? field->FieldCaption : module->AccountPaymentAmountField);
    const bool paymentOrder = IsPaymentOrderModule(context.Metadata, *module);
    // Payment orders offer the unpaid amount as a reference on the keypad. Other modules pass
    // zero.
    const TCurrency reference = paymentOrder ? GetPaymentUnpaidAmount(screen) : TCurrency{};
    TCurrency amount = amountField->IsNull() ? TCurrency{} : amountField->AsCurrency();
    // Cancelling the dialog leaves the row and its amount untouched.
    if (!ShowInputNumberDialog(paymentOrder, caption, amount, reference))
        return false;
    // Edit must come before the assignment, because the field can only be set while the set is in
    // an edit state.
    detail->Edit();
    amountField->SetAsCurrency(amount);
    // The amount's own change rule stamps and posts the row.
    PostIfEditing(*detail);
    return true;
}

bool AddPaymentAccountRow(TfrmBaseOrder &screen)
{
    // The amount is asked for only after an account row has been appended and its account picked.
    return AppendPaymentAccountRow(screen) && InputPaymentAmount(screen);
}

// ---- a payment order for a partner -----------------------------------------------------------

bool AddPaymentOrderForPartner(TAppContext &context, const TModuleClass &paymentModule, qint64 partnerNo)
{
    if (!context.Forms)
        return false;
    TModuleForm *form = nullptr;
    if (!context.Forms->OpenModule(paymentModule, QString(), &form))
        return false;
    auto *screen = qobject_cast<TfrmBaseOrder *>(form);
    // The call stops when the screen reports that it is editing, so a pending order is never
    // replaced.
    if (!screen || screen->ShowHint_IfInEditing())
        return false;
    // A new order is started before any partner value is filled in.
    screen->btnAddClick();
    TModuleFieldClass *field = nullptr;
    TModuleClass *partnerModule = nullptr;
    bool customerSide = false;
    QString fieldName;
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!cache || !GetPartnerFieldModule(context.Metadata, paymentModule, field, partnerModule, customerSide,
                                         fieldName))
        return true;
    QWidget *control = FindModuleFieldControl(screen, *field);
    TBaseDataRecordSet *partners = nullptr;
    // The partner record is looked up in the cache by its number as text. The field's control and
    // its dependent fields are filled only when both the control and the record are found.
    if (control && cache->LocateCachedRecord(partnerModule->ModuleNo, partners, QString::number(partnerNo)) &&
        partners)
        FillDependentFieldValues(context.Metadata.Modules, context.Metadata.Fields, *cache, control, *field, true,
                                 partners);
    return true;
}
