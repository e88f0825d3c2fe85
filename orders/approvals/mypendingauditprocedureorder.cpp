/*
 * Lists the current employee's orders waiting for approval, from the pending-approval server call.
 * The list reloads when the window is shown, on the button, and each time the one-second timer
 * runs the countdown to zero. Grid columns come from a field list built from report and order
 * templates. The step-type column is painted in the step's colour, and clicking it opens the
 * order's module and presses its approval button. Each good load pushes the row count to the main
 * window. The read-ahead functions queue the same server calls into a shared batch.
 */
#include "orders/approvals/mypendingauditprocedureorder.h"

#include "foundation/objectpool.h"
#include "foundation/widgets/colorpalette.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/languagetable.h"
#include "metadata/cache/datasetcopy.h"
#include "metadata/cache/referenceediting.h"
#include "metadata/core/fieldtemplates.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "server/approvalcalls.h"
#include "server/moduledatacalls.h"
#include "server/readahead.h"
#include "shell/appcontext.h"
#include "shell/grids/modulegrid.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/shelltext.h"
#include "shell/startup/cachedataservices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

// The clickable step-type column and the hidden colour column; both are matched by field name
// without regard to letter case.
const QString TfrmMyPendingAuditProcedureOrder::ClickFieldName = QStringLiteral("AuditProcedureTypeName");
const QString TfrmMyPendingAuditProcedureOrder::ColorFieldName = QStringLiteral("BackgroundColor");

namespace {
// Seconds between automatic reloads; the timer ticks once a second, so 3600 ticks make an hour.
constexpr int DefaultRefreshSeconds = 3600;
constexpr int TopPanelHeight = 38;
constexpr int GridRowHeight = 32;
constexpr int FormClientHeight = 400;

// The field a model column of the list shows, empty when none.
QString fieldNameOf(const TClientDataSet *ds, int column)
{
    // Takes model column n to show dataset field n. An inactive set or a column out of range gives
    // an empty name, which matches no field.
    if (!ds || !ds->Active() || column < 0 || column >= ds->FieldCount())
        return {};
    return ds->Fields(column).FieldName();
}

// Paints the approval-type cells underlined, on the colour of the row's step type with a
// text colour that stays readable on it; every other cell as usual.
class TPendingCellPainter final : public QStyledItemDelegate {
public:
    TPendingCellPainter(TClientDataSet *dataSet, QObject *parent) : QStyledItemDelegate(parent), m_dataSet(dataSet) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (fieldNameOf(m_dataSet, index.column())
                .compare(TfrmMyPendingAuditProcedureOrder::ClickFieldName, Qt::CaseInsensitive) != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.font.setUnderline(true);
        const TField *color = m_dataSet->FindField(TfrmMyPendingAuditProcedureOrder::ColorFieldName);
        // Rows past the view, or with no colour stored, keep the default background but are still
        // underlined.
        if (color && index.row() < m_dataSet->ViewCount() && !m_dataSet->IsNullAt(index.row(), color->Index())) {
            // The stored value is read as an integer colour, and the text colour is picked against
            // it so the text stays readable.
            const TColor background = TColor(m_dataSet->ValueAt(index.row(), color->Index()).toLongLong());
            const QColor text = ToQColor(GetContrastTextColor(background));
            opt.backgroundBrush = QBrush(ToQColor(background));
            opt.palette.setColor(QPalette::Text, text);
            opt.palette.setColor(QPalette::HighlightedText, text);
            // The step type's colour stays visible on the current row too.
            opt.state &= ~QStyle::State_Selected;
        }
        const QWidget *widget = opt.widget;
        // Drawn through the view's own style, as the default delegate does, so only the changed
        // options differ from a normal cell.
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

private:
    TClientDataSet *m_dataSet;
};
} // namespace

// Qt::Window makes this a top-level window even though it has a parent; everything else is built
// in FormCreate.
TfrmMyPendingAuditProcedureOrder::TfrmMyPendingAuditProcedureOrder(TAppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), m_context(context)
{
    setObjectName(QStringLiteral("frmMyPendingAuditProcedureOrder"));
    FormCreate();
}

// The field descriptors are owned by FieldList and go with it; the controls, the timer and
// the list go with the form.
TfrmMyPendingAuditProcedureOrder::~TfrmMyPendingAuditProcedureOrder() = default;

void TfrmMyPendingAuditProcedureOrder::BuildFieldList(const TModuleMetadata &md, TOwnedModuleFieldArray &fields)
{
    // Cleared first, so a list passed in again ends up holding only these fields.
    fields.clear();
    CreateFieldFromReportTemplate(md, fields, QStringLiteral("ModuleName"));
    CreateFieldFromReportTemplate(md, fields, QStringLiteral("OrderNo"))->ReadOnlyFlag = true;
    CreateFieldFromReportTemplate(md, fields, QStringLiteral("OrderDate"))->ReadOnlyFlag = true;
    CreateFieldFromOrderTemplate(md, fields, QStringLiteral("AuditProcedureTypeNo"));
    TModuleFieldClass *type = CreateFieldFromOrderTemplate(md, fields, ClickFieldName);
    type->ReadOnlyFlag = true;
    TModuleFieldClass *color = CreateFieldFromReportTemplate(md, fields, ColorFieldName);
    // The colour is looked up through the same key field and referenced module as the step type,
    // so each row gets its own type's colour. The colour field is kept hidden.
    color->KeyFieldName = type->KeyFieldName;
    color->RefModuleNo = type->RefModuleNo;
    color->VisibleFlag = false;
}

void TfrmMyPendingAuditProcedureOrder::FormCreate()
{
    // The period and the running countdown both start at an hour.
    RefreshPerSeconds = DefaultRefreshSeconds;
    CountDownToRefresh = DefaultRefreshSeconds;
    BuildFieldList(m_context.Metadata, FieldList);

    m_topPanel = CreatePanel(this, this, 0, 0, width(), TopPanelHeight, TAlign::Top);
    // The button sits at the middle of the top panel. Its text is rewritten by the countdown, and
    // its hint keeps the translated label.
    btnRefresh = CreateButton(this, m_topPanel, m_topPanel->width() / 2, 2, 88, 36, QString(), QString(),
                              [this](QObject *) { btnRefreshClick(); }, 28, true);
    SetHint(btnRefresh, Tx(u"刷新"));
    TimerRefresh = CreateTimer(this, 1000, [this](QObject *) { TimerRefreshTimer(); });

    CreateClientDataSetWithSource(this, m_source, DatasetAuditProcedurePending);
    gridData = CreateDBGridEh(this, this, 0, TopPanelHeight, width(), FormClientHeight - TopPanelHeight, m_source);
    SetControlAlign(gridData, TAlign::Client);
    gridData->setObjectName(QStringLiteral("gridData"));
    gridData->setReadOnly(true);
    gridData->setFooterRowCount(0);
    gridData->setRowHeight(GridRowHeight);
    TModuleFieldClassArray fields;
    for (const auto &f : FieldList)
        fields.push_back(f.get());
    AddGridColumnsFromModuleFields(gridData, fields);
    // Parented to the grid, so it goes when the grid does; it reads colours from the same dataset
    // the grid shows.
    gridData->setItemDelegate(new TPendingCellPainter(DatasetAuditProcedurePending, gridData));
    connect(gridData, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        runGuarded([&] { gridDataCellClick(index); });
    });

    // The width fits the columns with 64 to spare or the button with 8, whichever ends further
    // right, plus an 8 margin. Example: columns ending at 500 and a button ending at 440 give 564,
    // so the window is 572 wide.
    const int right = std::max(GetGridColumnsRight(gridData) + 64, btnRefresh->x() + btnRefresh->width() + 8);
    resize(8 + right, FormClientHeight);
    InitGeneralForm(this);
    setWindowTitle(Tx(u"我的") + QStringLiteral("【") + Tx(u"待审批") + QStringLiteral("】"));
}

void TfrmMyPendingAuditProcedureOrder::showEvent(QShowEvent *event)
{
    // Every showing reloads at once and restarts the countdown.
    QWidget::showEvent(event);
    btnRefreshClick();
}

void TfrmMyPendingAuditProcedureOrder::btnRefreshClick()
{
    // The button's own flag counts, not whether the window is on screen: the hourly refresh
    // runs while the window is hidden.
    if (!btnRefresh || btnRefresh->isHidden() || !btnRefresh->isEnabled())
        return;
    // A failed load has told the user already (the call's one box); the rows and the count
    // of the last good load stay until the next one.
    if (LoadRows())
        SyncCountToMainForm();
    // The countdown restarts after every reload, failed ones too, so a manual refresh pushes the
    // next automatic one a full period away.
    TimerRefresh->stop();
    CountDownToRefresh = RefreshPerSeconds;
    TimerRefresh->start();
}

void TfrmMyPendingAuditProcedureOrder::ReadAhead(TServerCallBatch &together)
{
    // Same guard as the refresh, so nothing is read ahead for a form that would not load.
    if (!btnRefresh || btnRefresh->isHidden() || !btnRefresh->isEnabled())
        return;
    ReadAheadLoad(m_context, FieldList, together);
}

// Used before any form exists: it builds its own field list from the metadata, which is needed
// only while the calls are queued.
void TfrmMyPendingAuditProcedureOrder::ReadAheadFirstLoad(TAppContext &context, TServerCallBatch &together)
{
    TOwnedModuleFieldArray fieldList;
    BuildFieldList(context.Metadata, fieldList);
    ReadAheadLoad(context, fieldList, together);
}

void TfrmMyPendingAuditProcedureOrder::ReadAheadLoad(TAppContext &context, const TOwnedModuleFieldArray &fieldList,
                                                     TServerCallBatch &together)
{
    TServerCallContext &call = context.Call;
    // The queued calls capture the call context by reference, so the context must outlive the
    // batch. The rows they fetch are not kept here.
    AddReadAhead(together, call, [&call] {
        TClientDataSet rows;
        CallInterfaceGetPendingOrderAuditProcedureData(call, rows, call.CurrentEmployeeNo);
    });
    // Without the cache services there is no display-column lookup, so only the pending list is
    // queued.
    auto *services = dynamic_cast<TCacheDataServices *>(context.DataServices.get());
    if (!services)
        return;
    TModuleFieldClassArray fields;
    for (const auto &f : fieldList)
        fields.push_back(f.get());
    // One table read for each module that ClosedDisplayColumnModules returns for these fields,
    // each with that module's condition from GetModuleSQLCondition with argument 1.
    for (const int32_t no : TReferenceEditing(services->Cache(), nullptr).ClosedDisplayColumnModules(fields))
        AddReadAhead(together, call, [&call, no, where = context.Metadata.SQLs.GetModuleSQLCondition(no, 1)] {
            TClientDataSet rows;
            CallInterfaceGetModuleTableData(call, rows, no, where);
        });
}

bool TfrmMyPendingAuditProcedureOrder::LoadRows()
{
    // Fetched into a pooled dataset first, so a failed call leaves the shown list as it was.
    TPooled<TClientDataSet> fetched = GetPooledClientDataSetHandle();
    CallInterfaceGetPendingOrderAuditProcedureData(m_context.Call, *fetched, m_context.Call.CurrentEmployeeNo);
    // The call leaves the dataset closed when the server could not answer.
    if (!fetched->Active())
        return false;

    TClientDataSet &list = *DatasetAuditProcedurePending;
    // The sort is cleared before the rows are rebuilt and set again once they are in.
    list.SetSortText(QString());
    // The display columns are looked up in the base-data cache; without one (a program
    // that runs on other data services) the rows are listed as fetched.
    if (auto *services = dynamic_cast<TCacheDataServices *>(m_context.DataServices.get())) {
        TModuleFieldClassArray fields;
        for (const auto &f : FieldList)
            fields.push_back(f.get());
        TReferenceEditing(services->Cache(), nullptr).BuildDataSetWithDisplayColumns(list, *fetched, fields);
    } else {
        CopyRowsInto(*fetched, list);
    }
    // A list that is still inactive after the build counts as a good load with nothing to adjust.
    if (!list.Active())
        return true;
    if (list.FindField(QStringLiteral("OrderDate")))
        list.SetSortText(QStringLiteral("OrderDate ASC"));

    // A step of no type still needs a cell to click; module names read in the user's
    // language (the cache holds them as the account set stores them).
    TField *type = list.FindField(ClickFieldName);
    // Null while translation is off, which turns the renaming off.
    TField *moduleName = TranslationEnabled() ? list.FindField(QStringLiteral("ModuleName")) : nullptr;
    const QString operation = Tx(u"操作");
    // Controls are held for the loop so the grid does not follow every row; a row is edited and
    // posted only when one of its two values changes.
    list.DisableControls();
    for (list.First(); !list.Eof(); list.Next()) {
        // Example: a row with an empty step type and a module name that translation leaves
        // unchanged gets only the operation label. A row with a type and an unchanged name is
        // skipped.
        const bool untyped = type && type->AsString().isEmpty();
        const QString translated = moduleName ? TranslateText(moduleName->AsString()) : QString();
        const bool rename = moduleName && translated != moduleName->AsString();
        if (!untyped && !rename)
            continue;
        list.Edit();
        if (untyped)
            type->SetAsString(operation);
        if (rename)
            moduleName->SetAsString(translated);
        list.Post();
    }
    // Back on the first row before the controls see the list again.
    list.First();
    list.EnableControls();
    return true;
}

void TfrmMyPendingAuditProcedureOrder::SyncCountToMainForm()
{
    // Passes the number of rows now in the list; nothing happens without a main window.
    if (m_context.MainWindow)
        m_context.MainWindow->Refresh_PendingAuditProcedureOrder_Count(DatasetAuditProcedurePending->RecordCount());
}

void TfrmMyPendingAuditProcedureOrder::TimerRefreshTimer()
{
    // Counts down one second per tick and shows the rest under the hint: with 3600 left, the next
    // tick shows 3599s.
    --CountDownToRefresh;
    btnRefresh->setText(Hint(btnRefresh) + QStringLiteral("\r\n") + QString::number(CountDownToRefresh) +
                        QStringLiteral("s"));
    // At zero the countdown starts over and the list reloads. If the button guard refuses the
    // reload, the countdown still starts over.
    if (CountDownToRefresh < 1) {
        CountDownToRefresh = RefreshPerSeconds;
        btnRefreshClick();
    }
}

void TfrmMyPendingAuditProcedureOrder::gridDataCellClick(const QModelIndex &index)
{
    TClientDataSet &list = *DatasetAuditProcedurePending;
    // Only the step-type column opens anything; clicks on other cells are ignored.
    if (!index.isValid() || fieldNameOf(&list, index.column()).compare(ClickFieldName, Qt::CaseInsensitive) != 0)
        return;
    // An index past the rows the view holds is ignored.
    if (index.row() >= list.ViewCount())
        return;
    // SetRecNo counts from 1, so view row 0 is record 1.
    if (list.CurrentViewPos() != index.row())
        list.SetRecNo(index.row() + 1);
    const TField *moduleNo = list.FindField(QStringLiteral("ModuleNo"));
    const TField *orderNo = list.FindField(QStringLiteral("OrderNo"));
    if (!moduleNo || !orderNo || !m_context.Forms)
        return;
    // Saved before the module opens, so the same row can be located again afterwards; the order
    // number is kept as a 64-bit value.
    const QVariantList key{moduleNo->AsInteger(), qlonglong(orderNo->AsLargeInt())};
    const TModuleClass *module = m_context.Metadata.Modules.GetModuleByNo(key[0].toInt());
    if (!module)
        return;
    TModuleForm *form = nullptr;
    // Opens the order's module at this order number; if it does not open or gives no form, nothing
    // else happens.
    if (!m_context.Forms->OpenModule(*module, orderNo->AsString(), &form) || !form)
        return;
    auto *approval = form->findChild<QAbstractButton *>(QStringLiteral("btnAuditProcedure"));
    // The approval button is found by object name. When the form has none, or it is hidden or
    // disabled, the row stays on the list.
    if (!approval || approval->isHidden() || !approval->isEnabled())
        return;
    approval->click();
    // The approval view decides; until the next load the row is off the list.
    if (list.Active() && list.Locate(QStringLiteral("ModuleNo;OrderNo"), key))
        list.Delete();
    // The main window's count follows the shortened list at once, without a server call.
    SyncCountToMainForm();
}

void RefreshMyPendingAuditOrders()
{
    // Every open instance reloads, each through its own button guard.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *pending = qobject_cast<TfrmMyPendingAuditProcedureOrder *>(w))
            pending->btnRefreshClick();
}
