/*
 * Turns a stock report's suggestion rows into orders. FindSuggestion picks the report module's
 * order-suggestion row. InitOrderSuggestionButton then sets up the generate button and makes the
 * editable key columns pickable. SearchOrderSuggestion reads two day counts from the search panel
 * and fills the rows from the server. A click reaches CreateOrdersFromSuggestion, which maps
 * report fields to order fields. CreateOrdersFromSuggestionGroups groups the ticked rows by key
 * with GroupCheckedSuggestionRows and asks the user, then hands one master row and its detail rows
 * per group to the replaceable SuggestionOrderStep. The grid's order and current row are put back
 * afterwards.
 */
#include "reports/ordersuggestion.h"

#include "basedata/basedatapicker.h"
#include "foundation/datasetfunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/recentlog.h"
#include "foundation/recorditeration.h"
#include "foundation/stringfunctions.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulelookups.h"
#include "metadata/core/ordersuggestiontable.h"
#include "orders/screen/baseorderform.h"
#include "orders/saving/orderbusinesschecks.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/dbgrideh.h"
#include "server/planningcalls.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/search/searchcondition.h"
#include "shell/shelltext.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>

namespace {

// The tick column; a row counts only when it holds true.
const QString CheckedFlagField = QStringLiteral("CheckedFlag");

QString Bracketed(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

// The order-suggestion row of the report module; false for any other report.
bool FindSuggestion(const TAppContext &context, const TModuleClass &reportModule,
                    OrderSuggestion_Property &row)
{
    // Two rows, built from the registry of this context's metadata.
    TOrderSuggestionTable table;
    return table.FindOrderSuggestion(context.Metadata, reportModule.ModuleNo, row);
}

// A missing flag column or a null flag counts as not ticked.
bool IsTicked(const TClientDataSet &rows)
{
    const TField *flag = rows.FindField(CheckedFlagField);
    return flag && !flag->IsNull() && flag->AsBoolean();
}

// Only line edits and combo boxes give text; any other control reads as empty, and so as no day
// count.
QString ControlText(const QWidget *control)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    return {};
}

// The day count typed into the field's search control, 0 when it is no number. Above 0 it
// is kept as the field's recent value; otherwise the search is refused as any missing
// required input is: a box naming the field that stays until it is read (a box closing by
// itself went by unread while the grid stayed empty), then the field takes the focus.
int ReadDaysFromSearchControl(TAppContext &context, const TModuleClass &reportModule,
                              const QWidget *searchPanel, const QString &fieldName, bool askForMissingDays)
{
    TModuleFieldClass *field = nullptr;
    context.Metadata.Fields.FindModuleField(reportModule.ModuleNo, 1, fieldName, field);
    // The search controls belong to the screen that made the panel: looked for from the
    // panel outwards.
    QWidget *control = nullptr;
    // Walks up from the panel through its parents until a control for the field turns up; without
    // a field descriptor nothing is searched.
    for (const QObject *owner = searchPanel; field && owner && !control; owner = owner->parent())
        control = FindModuleFieldControl(owner, *field);
    bool ok = false;
    // "", "abc" or "7.5" fail toInt and become 0; "-3" parses but is rejected below as not above
    // 0.
    int days = control ? ControlText(control).trimmed().toInt(&ok) : 0;
    if (!ok)
        days = 0;
    if (days <= 0) {
        // Without asking, a missing count just returns 0, so the search quietly does not run.
        if (!askForMissingDays)
            return 0;
        const QString caption = field ? TranslateText(field->FieldCaption) : fieldName;
        ShowHintMessage(Tx(u"请填写") + Bracketed(caption) + Tx(u"。"));
        if (control && control->isVisible() && control->isEnabled())
            control->setFocus();
        return 0;
    }
    // Only a valid count is stored; here field cannot be null, because a control was found only
    // through it.
    WriteModuleFieldRecentValue(reportModule.ModuleNo, 1, field->FieldName, QString::number(days));
    return days;
}

// "a=b" items: the names before and after the "=".
QString MapSource(const QString &item)
{
    // "Quantity=OrderQty" gives "Quantity"; an item without "=" gives the whole item.
    return item.section(u'=', 0, 0);
}
QString MapTarget(const QString &item)
{
    // Everything after the first "=": "a=b" gives "b", "a" gives "", "a=b=c" gives "b=c".
    return item.section(u'=', 1);
}

} // namespace

// One step shared by the whole process; by default it creates the order through the order form,
// and a replacement assigned here is used for every group.
TSuggestionOrderStep &SuggestionOrderStep()
{
    static TSuggestionOrderStep step = [](TAppContext &context, const OrderSuggestion_Property &suggestion,
                                          const EditOrder_RecordType &prepared, qint64 &newOrderNo) {
        return CreateOrderThroughOrderForm(context, suggestion, prepared, newOrderNo);
    };
    return step;
}

void InitOrderSuggestionButton(TAppContext &context, const TModuleClass &reportModule, TButton *btnSelect,
                               TDBGridEh *grid, TClientDataSet *rows)
{
    OrderSuggestion_Property suggestion;
    // A report without a suggestion row leaves its button as it was.
    if (!FindSuggestion(context, reportModule, suggestion))
        return;
    if (btnSelect) {
        btnSelect->show();
        btnSelect->setText(Tx(u"生成") +
                           Bracketed(GetModuleNameByCode(context.Metadata, suggestion.OrderModuleCode)));
        btnSelect->resize(180, btnSelect->height());
        // Existing click handlers are dropped first, so that setting up the same button twice
        // still makes one order run per click.
        QObject::disconnect(btnSelect, &QAbstractButton::clicked, nullptr, nullptr);
        TAppContext *ctx = &context;
        const TModuleClass *module = &reportModule;
        // The rows are the report screen's, which owns the button too.
        TClientDataSet *data = rows;
        // The lambda holds plain pointers, so the context, module and rows must outlive the
        // button; with no rows a click does nothing.
        QObject::connect(btnSelect, &QAbstractButton::clicked, btnSelect, [ctx, module, data] {
            if (data)
                TOrderSuggestionObject::ClickToCreateOrder(*ctx, *module, *data);
        });
    }
    if (!grid)
        return;
    // The user may change a row's warehouse or supplier before generating.
    bool changed = false;
    // Only report key fields that are editable pop-up boxes and have a grid column get a picker
    // button.
    for (const QString &key : suggestion.ReportKeyField.split(u',', Qt::SkipEmptyParts)) {
        TModuleFieldClass *field = nullptr;
        if (!context.Metadata.Fields.FindModuleFieldByKeyFieldName(reportModule.ModuleNo, 1, key.trimmed(),
                                                                   field) ||
            !field)
            continue;
        if (field->ReadOnlyFlag || field->ControlTypeCode != QLatin1String("PopUpBox"))
            continue;
        const int column = grid->findColumn(field->FieldName);
        if (column < 0)
            continue;
        grid->column(column).editButton = true;
        // Each picker button opens the base-data selector for the grid's current column; the
        // handled flag is not used.
        grid->column(column).onEditButton = [](TDBGridEh *g, int) {
            bool handled = false;
            TBaseSelectClass::DBGridEhColumn_OnEditButtonClick(g, handled);
        };
        changed = true;
    }
    // The grid rebuilds its columns once, and only if any column was changed.
    if (changed)
        grid->applyColumns();
}

bool SearchOrderSuggestion(TAppContext &context, const TModuleClass &reportModule, QWidget *searchPanel,
                           TClientDataSet &rows, bool askForMissingDays)
{
    OrderSuggestion_Property suggestion;
    if (!FindSuggestion(context, reportModule, suggestion))
        return false;
    // LastDays is read first; when it is missing, TransportationDays is not read, so at most one
    // hint appears.
    const int lastDays =
        ReadDaysFromSearchControl(context, reportModule, searchPanel, QStringLiteral("LastDays"),
                                  askForMissingDays);
    if (lastDays <= 0)
        return false;
    const int transportationDays =
        ReadDaysFromSearchControl(context, reportModule, searchPanel, QStringLiteral("TransportationDays"),
                                  askForMissingDays);
    if (transportationDays <= 0)
        return false;
    QString where, description;
    // The user's search conditions, narrowed to the suggestion's warehouse type.
    BuildSearchCondition(context.Metadata.Fields, reportModule, searchPanel, where, nullptr, description);
    AppendWithDelimiter(where, QStringLiteral(" and "),
                        QStringLiteral("WarehouseTypeNo=") + QString::number(suggestion.WarehouseTypeNo));
    CallInterfaceGetSuggestionQuantity(context.Call, rows, reportModule.ModuleNo, where, lastDays,
                                       transportationDays);
    return true;
}

void TOrderSuggestionObject::ClickToCreateOrder(TAppContext &context, const TModuleClass &reportModule,
                                                TClientDataSet &rows)
{
    CreateOrdersFromSuggestion(context, reportModule, rows);
}

void TOrderSuggestionObject::ClickToSearch(QObject *) {}

// Report keys are paired with order keys by position. E.g. "A,B" and "X,Y" give "A=X" and "B=Y",
// while "A,B" and "X" give "A=X" and "B=", whose target is empty.
void CreateOrdersFromSuggestion(TAppContext &context, const TModuleClass &reportModule, TClientDataSet &rows)
{
    OrderSuggestion_Property suggestion;
    if (!FindSuggestion(context, reportModule, suggestion))
        return;
    const TModuleClass *orderModule = context.Metadata.Modules.GetModuleByCode(suggestion.OrderModuleCode);
    if (!orderModule)
        return;
    const QStringList reportKeys = suggestion.ReportKeyField.split(u',', Qt::SkipEmptyParts);
    // Order keys are split without skipping empties, so a blank entry keeps the later keys in
    // their places.
    const QStringList orderKeys = suggestion.OrderKeyField.split(u',');
    QStringList masterMap;
    for (qsizetype i = 0; i < reportKeys.size(); ++i)
        masterMap << reportKeys[i].trimmed() + u'=' +
                         (i < orderKeys.size() ? orderKeys[i].trimmed() : QString());
    // The detail always carries the SKU; the quantity goes along only when both modules name a
    // quantity field.
    QStringList detailMap = {QStringLiteral("SKU=SKU")};
    if (!reportModule.QuantityField.isEmpty() && !orderModule->QuantityField.isEmpty())
        detailMap << reportModule.QuantityField + u'=' + orderModule->QuantityField;
    CreateOrdersFromSuggestionGroups(context, suggestion, rows, reportModule, *orderModule, masterMap,
                                     detailMap, suggestion.ReportKeyField);
}

// Sorts the rows by the key fields and then walks them. Each ticked row's key values, as numbers
// joined with ",", pick its group. A null, non-numeric or zero key stops with an error naming the
// row and column and leaves no groups. Each group keeps "keys=counter" of its last ticked row, in
// order of first appearance. E.g. ticked rows at counters 1 and 2 with keys (3,7) and at 4 with
// (3,8) give "3,7=2" and "3,8=4".
void GroupCheckedSuggestionRows(const TModuleMetadata &md, const TModuleClass &reportModule,
                                TClientDataSet &rows, const QString &keyFields, QString &error,
                                QStringList &groups)
{
    error.clear();
    groups.clear();
    const QStringList keys = keyFields.split(u',', Qt::SkipEmptyParts);
    if (!keys.isEmpty()) {
        QStringList sortKeys;
        for (const QString &k : keys)
            sortKeys << k.trimmed();
        // Sorting by the keys keeps equal keys together, so each group's rows are contiguous in
        // this order.
        rows.SetIndexFieldNames(sortKeys.join(u';'));
    }
    // key values -> index in groups
    QHash<QString, qsizetype> found;
    int counter = 0;
    while (NextRecord(rows, {}, {}, counter)) {
        if (!IsTicked(rows))
            continue;
        QString keyValues;
        for (const QString &k : keys) {
            const QString name = k.trimmed();
            const TField *field = rows.FindField(name);
            bool ok = false;
            // A null key reads as 0 and fails, just like text that is not a number.
            const qlonglong value =
                field && !field->IsNull() ? field->AsString().trimmed().toLongLong(&ok) : 0;
            if (!ok || value == 0) {
                const TModuleFieldClass *keyField = nullptr;
                TModuleFieldClass *f = nullptr;
                if (md.Fields.FindModuleFieldByKeyFieldName(reportModule.ModuleNo, 1, name, f))
                    keyField = f;
                const QString caption = keyField ? TranslateText(keyField->FieldCaption) : name;
                error = Tx(u"行号") + QStringLiteral("：") + QString::number(counter) + LineSeparator +
                        caption + QStringLiteral("：") + Tx(u"不能为空。");
                groups.clear();
                return;
            }
            AppendWithDelimiter(keyValues, QStringLiteral(","), QString::number(value));
        }
        const QString item = keyValues + u'=' + QString::number(counter);
        // A repeated key replaces the entry's counter with the later row's and keeps the entry's
        // place in the list.
        if (const auto it = found.constFind(keyValues); it != found.cend()) {
            groups[*it] = item;
        } else {
            found.insert(keyValues, groups.size());
            groups << item;
        }
    }
}

QList<qint64> CreateOrdersFromSuggestionGroups(TAppContext &context,
                                               const OrderSuggestion_Property &suggestion,
                                               TClientDataSet &rows, const TModuleClass &reportModule,
                                               const TModuleClass &orderModule, const QStringList &masterMap,
                                               const QStringList &detailMap, const QString &keyFields)
{
    QList<qint64> created;
    // An inactive set gives no orders and no message.
    if (!rows.Active())
        return created;
    // A pending edit is posted first, so a tick just set is seen by the grouping.
    PostIfEditing(rows);
    bool controlsDisabled = true;
    rows.DisableControls();
    // The flag follows the disabling and enabling around the question, so controls are enabled at
    // most once, whichever return is taken.
    const auto enable = qScopeGuard([&] {
        if (controlsDisabled)
            rows.EnableControls();
    });
    // Grouping sorts the rows by their keys and the walk leaves the cursor on the last row;
    // the user's grid gets its own order and its current row back, so that the rows just
    // ticked stay in view whether or not orders were made, and while the question is asked.
    const QString indexName = rows.IndexName();
    const QString indexFields = rows.IndexFieldNames();
    const TBookmark current = rows.GetBookmark();
    const auto putViewBack = [&] {
        if (!indexName.isEmpty())
            rows.SetIndexName(indexName);
        else
            rows.SetIndexFieldNames(indexFields);
        if (rows.BookmarkValid(current))
            rows.GotoBookmark(current);
    };
    // Runs on every return, putting back the user's sort and current row after grouping and after
    // the walk.
    const auto restoreView = qScopeGuard(putViewBack);

    TClientDataSet master, detail;
    // Master and detail get their columns from the maps: the master takes the key targets, the
    // detail SKU and quantity.
    CopyDataSetStructureList(rows, master, masterMap);
    CopyDataSetStructureList(rows, detail, detailMap);

    QString error;
    QStringList groups;
    GroupCheckedSuggestionRows(context.Metadata, reportModule, rows, keyFields, error, groups);
    if (!error.isEmpty()) {
        ShowHintMessage(error);
        return created;
    }
    if (groups.isEmpty()) {
        ShowHintMessage(Tx(u"未勾选") + Bracketed(Tx(u"明细表")));
        return created;
    }
    const QString orderModuleName = GetModuleNameByCode(context.Metadata, orderModule.ModuleCode);
    // The grid shows the user's rows in his order while he is asked; the walk below takes
    // them in the grouping's order again.
    const QString groupIndexName = rows.IndexName();
    const QString groupOrder = rows.IndexFieldNames();
    putViewBack();
    rows.EnableControls();
    controlsDisabled = false;
    // Answering no returns with controls already enabled and the view already back.
    if (!AskYesNo(Tx(u"即将生成的单据的数量") + QStringLiteral(": ") + QString::number(groups.size()) +
                      Tx(u"个") + Bracketed(orderModuleName) + LineSeparator + LineSeparator +
                      Tx(u"是否要继续？"),
                  Tx(u"生成")))
        return created;
    rows.DisableControls();
    controlsDisabled = true;
    // The walk must see rows in the same order as the grouping, or the counters stored in the
    // groups would point at other rows.
    if (!groupIndexName.isEmpty())
        rows.SetIndexName(groupIndexName);
    else
        rows.SetIndexFieldNames(groupOrder);

    EditOrder_RecordType prepared;
    prepared.MasterDataRecord = &master;
    prepared.DetailDataSet = &detail;
    int counter = 0;
    // Every ticked row is added to the detail set. When the counter reaches the first group's last
    // row, that row's keys fill the master and one order is made. The sort keeps each group's rows
    // together, so every detail set holds one group.
    while (!groups.isEmpty() && NextRecord(rows, {}, {}, counter)) {
        if (!IsTicked(rows))
            continue;
        detail.Append();
        for (const QString &item : detailMap)
            CopyFieldValue(rows, detail, MapSource(item), MapTarget(item));
        detail.Post();
        // The counter after the last "=" of the first pending group's entry.
        if (counter != groups.first().section(u'=', -1).toInt())
            continue;
        // The group's last ticked row: its key values head the order.
        master.Edit(); // the empty set's first edit appends its one row
        for (const QString &item : masterMap)
            CopyFieldValue(rows, master, MapSource(item), MapTarget(item));
        master.Post();
        groups.removeFirst();
        qint64 newOrderNo = 0;
        // Counted only when the step reports success and a positive order number.
        if (SuggestionOrderStep()(context, suggestion, prepared, newOrderNo) && newOrderNo > 0)
            created << newOrderNo;
        // Saved or not, the next group starts without these rows.
        ClearDataSet(detail);
    }

    // Lists the new order numbers and opens the first of them in a main tab when the form manager
    // exists.
    if (!created.isEmpty()) {
        QStringList numbers;
        for (qint64 no : created)
            numbers << QString::number(no);
        ShowFloatMessage(Tx(u"已经生成单据。") + LineSeparator + Bracketed(orderModuleName) + u'(' +
                         QString::number(created.size()) + QStringLiteral(")： ") + LineSeparator +
                         Tx(u"单据编号") + QStringLiteral(": ") + LineSeparator + numbers.join(u','));
        if (context.Forms)
            context.Forms->OpenFormInMainTab(orderModule.ModuleCode, numbers.first());
    }
    return created;
}
