/*
 * The editor of an order's approval steps: a grid over a working copy of the steps in
 * DatasetProcedure, with image columns to mark approved steps and to move or delete the others, a
 * picker for the auditor and the procedure type, and a save that sends the steps as first shown
 * together with the edited ones. FormCreate builds the descriptor copies, the grid and the buttons
 * once. Each showing that is not spontaneous runs FormShow, which rebuilds the working copy from
 * DatasetProcedure, so OrderForm, MP, OrderNo and DatasetProcedure must be set before show. A
 * successful save remembers the steps per account set and module for the copy button, reloads the
 * order screen and the approval view, and closes. One editor serves the program, made on first
 * use.
 */
#include "orders/approvals/orderauditprocedureedit.h"

#include "basedata/basedatapicker.h"
#include "foundation/datasetfunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/widgets/colorpalette.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/datasetcopy.h"
#include "metadata/cache/referenceediting.h"
#include "metadata/core/approvalfieldlists.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "orders/screen/baseorderform.h"
#include "orders/approvals/mypendingauditprocedureorder.h"
#include "orders/approvals/orderauditprocedureaudit.h"
#include "platform/dataset/field.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/griddelegates.h"
#include "platform/widgets/icontable.h"
#include "server/approvalcalls.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/common/commoncontrols.h"
#include "shell/grids/modulegrid.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QStyle>

// The extra integer fields added to the working copy; each holds an image index, or -1 when the
// cell offers no action.
const QString TfrmOrderAuditProcedureEdit::OkColumn = QStringLiteral("OkControlColumn");
const QString TfrmOrderAuditProcedureEdit::MoveUpColumn = QStringLiteral("MoveUpControlColumn");
const QString TfrmOrderAuditProcedureEdit::MoveDownColumn = QStringLiteral("MoveDownControlColumn");
const QString TfrmOrderAuditProcedureEdit::DeleteColumn = QStringLiteral("DeleteControlColumn");

namespace {

// The grid height also sets the top of the button row (320 + 8 = 328), and the row height also
// sets the control columns' minimum width (32 + 8 = 40).
constexpr int GridHeight = 320;
constexpr int GridRowHeight = 32;
constexpr int ButtonGap = 8;
constexpr int ButtonHeight = 36;
constexpr int AddButtonWidth = 88;
constexpr int WideButtonWidth = 176;

const QString FlagField = QStringLiteral("AuditFlag");
const QString SerialField = QStringLiteral("SerialNo");
const QString OrderNoField = QStringLiteral("OrderNo");
const QString AuditorNameField = QStringLiteral("AuditorName");
const QString TypeNameField = QStringLiteral("AuditProcedureTypeName");
const QString ColorField = QStringLiteral("BackgroundColor");
const QString RemarkField = QStringLiteral("Remark");

// The control columns with the images of their shared descriptors, in the order of OtherMF.
struct TControlColumnSpec {
    // Shared is a pointer to member that picks the descriptor in TCommonControls to copy; Image
    // overrides that copy's image index.
    const QString *Name;
    std::unique_ptr<TModuleFieldClass> TCommonControls::*Shared;
    int Image;
};
// Their order must match the indices RefreshControlColumns reads: 0 approved mark, 1 move up, 2
// move down, 3 delete.
const TControlColumnSpec ControlColumnSpecs[] = {
    {&TfrmOrderAuditProcedureEdit::OkColumn, &TCommonControls::OkControlColumnField, 16},
    {&TfrmOrderAuditProcedureEdit::MoveUpColumn, &TCommonControls::MoveUpControlColumnField, 104},
    {&TfrmOrderAuditProcedureEdit::MoveDownColumn, &TCommonControls::MoveDownControlColumnField, 108},
    {&TfrmOrderAuditProcedureEdit::DeleteColumn, &TCommonControls::DeleteControlColumnField, 8},
};

// The steps last saved with the editor, per account set and order module, for the copy
// button: auditor, procedure type and notes of each step in order. Kept for this run of the
// program only; employees and types are numbered per account set.
struct TRememberedStep {
    // Values are copied from the fields as they stood at save, nulls included.
    QVariant AuditorNo;
    QVariant AuditProcedureTypeNo;
    QVariant Remark;
};
using TProcedureKey = QPair<qint64, int>; // account set, module
// Made on first call and kept until ForgetSavedAuditProcedures empties it; saving again for the
// same account set and module replaces the list.
QHash<TProcedureKey, QList<TRememberedStep>> &RememberedProcedures()
{
    static QHash<TProcedureKey, QList<TRememberedStep>> procedures;
    return procedures;
}

// A step without an AuditFlag field, or with a null flag, counts as not approved.
bool FlagOf(const TClientDataSet &ds)
{
    const TField *flag = ds.FindField(FlagField);
    return flag && !flag->IsNull() && flag->AsBoolean();
}

// The procedure-type cell on its type's colour, with a text colour readable on it, beside
// the edit button that picks the type.
class TTypeCellDelegate final : public TEditButtonDelegate {
public:
    TTypeCellDelegate(TDBGridEh *grid, QObject *parent) : TEditButtonDelegate(parent), m_grid(grid) {}

    // Plain painting is kept when the grid is gone, the dataset is inactive or has no
    // BackgroundColor field, the row lies beyond the view, or the colour is null; otherwise the
    // text area gets the type colour and the button is drawn on top.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        TClientDataSet *ds = m_grid ? m_grid->dataSet() : nullptr;
        const TField *color = ds && ds->Active() ? ds->FindField(ColorField) : nullptr;
        if (!color || index.row() >= ds->ViewCount() || ds->IsNullAt(index.row(), color->Index())) {
            TEditButtonDelegate::paint(painter, option, index);
            return;
        }
        const TColor background = TColor(ds->ValueAt(index.row(), color->Index()).toLongLong());
        const QColor text = ToQColor(GetContrastTextColor(background));
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.backgroundBrush = QBrush(ToQColor(background));
        opt.palette.setColor(QPalette::Text, text);
        opt.palette.setColor(QPalette::HighlightedText, text);
        // The type's colour stays visible on the current row too.
        opt.state &= ~QStyle::State_Selected;
        // The coloured text area ends one pixel before the edit button.
        opt.rect.setRight(buttonRect(option.rect).left() - 1);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // The edit button as the plain cells draw it.
        painter->save();
        // The base delegate paints the whole cell, so clipping to the button rectangle keeps the
        // coloured text area intact and lets only its button show.
        painter->setClipRect(buttonRect(option.rect));
        TEditButtonDelegate::paint(painter, option, index);
        painter->restore();
    }

private:
    // A QPointer turns into null once the grid is deleted, which sends paint to the plain
    // fallback.
    QPointer<TDBGridEh> m_grid;
};

} // namespace

// A top-level window of its own, whatever the parent.
TfrmOrderAuditProcedureEdit::TfrmOrderAuditProcedureEdit(TAppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), m_context(context)
{
    setObjectName(QStringLiteral("frmOrderAuditProcedureEdit"));
    FormCreate();
}

// The grid goes first: its columns point at the editor's field descriptors.
TfrmOrderAuditProcedureEdit::~TfrmOrderAuditProcedureEdit()
{
    delete gridData;
}

void TfrmOrderAuditProcedureEdit::FormCreate()
{
    // The grid keeps pointers to its columns' descriptors: the editor holds copies of its
    // own, so that they live as long as it does.
    for (const auto &f : m_context.Metadata.AuditProcedureFieldList)
        m_stepFields.push_back(std::make_unique<TModuleFieldClass>(*f));
    // Without shared controls each control column starts from a default descriptor.
    const TCommonControls *shared = CommonControls();
    for (size_t i = 0; i < std::size(ControlColumnSpecs); ++i) {
        const TControlColumnSpec &spec = ControlColumnSpecs[i];
        const TModuleFieldClass *from = shared ? (shared->*spec.Shared).get() : nullptr;
        auto field = from ? std::make_unique<TModuleFieldClass>(*from) : std::make_unique<TModuleFieldClass>();
        // Whatever the shared descriptor held, the copy is reset to a plain, visible, optional
        // image column with no reference, no key and no sum.
        field->FieldName = *spec.Name;
        field->ImageIndex = spec.Image;
        field->RefModuleNo = 0;
        field->KeyFieldName.clear();
        field->ControlTypeCode.clear();
        field->RequiredFlag = false;
        field->SumFlag = false;
        field->VisibleFlag = true;
        if (field->ColumnWidth < GridRowHeight + 8)
            field->ColumnWidth = GridRowHeight + 8;
        // OtherMF keeps raw pointers for lookups; m_controlFields owns them for the editor's
        // lifetime.
        OtherMF[i] = field.get();
        m_controlFields.push_back(std::move(field));
    }

    // 1. The working copy and the grid of the steps.
    CreateClientDataSetWithSource(this, m_source, DatasetProcedureEdit);
    gridData = CreateDBGridEh(this, this, 0, 0, 800, GridHeight, m_source);
    gridData->setObjectName(QStringLiteral("gridData"));
    SetControlAlign(gridData, TAlign::Top);
    gridData->setFooterRowCount(0);
    gridData->setRowHeight(GridRowHeight);
    TModuleFieldClassArray fields;
    for (const auto &f : m_stepFields)
        fields.push_back(f.get());
    // Each column's edit button opens the picker for that grid column.
    AddGridColumnsFromModuleFields(gridData, fields,
                                   [this](TDBGridEh *, int column) { gridDataColumnEditButtonClick(column); });
    // Names are chosen with the picker, never typed.
    for (const QString &name : {AuditorNameField, TypeNameField}) {
        const int c = gridData->findColumn(name);
        if (c >= 0)
            gridData->column(c).readOnly = true;
    }
    // 2. The control columns: images only, no title, nothing to type.
    for (TModuleFieldClass *f : OtherMF) {
        const int c = AddGridColumnForField(gridData, f, false);
        if (c >= 0) {
            gridData->column(c).title = QStringLiteral(" ");
            gridData->column(c).titleColor = QColor();
        }
    }
    gridData->applyColumns();
    gridData->setCellPaintHandler([this](TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint) {
        dbgDetailDrawColumnCell(grid, cell, paint);
    });
    // Parented to the grid, so it is deleted with it. Its button click first moves the current
    // step to the clicked row (model row 0 is record 1), then maps the model column back to a grid
    // column for the picker.
    auto *typePainter = new TTypeCellDelegate(gridData, gridData);
    connect(typePainter, &TEditButtonDelegate::buttonClicked, this, [this](const QModelIndex &index) {
        runGuarded([&] {
            TClientDataSet &ds = *DatasetProcedureEdit;
            if (ds.Active() && ds.CurrentViewPos() != index.row())
                ds.SetRecNo(index.row() + 1);
            gridDataColumnEditButtonClick(gridData->gridColumnOfField(index.column()));
        });
    });
    // Kept so it can be installed again after every model reset.
    m_typePainter = typePainter;
    InstallTypeCellPainter();
    // The grid lays its columns out again whenever its rows are opened anew.
    connect(gridData->model(), &QAbstractItemModel::modelReset, this, [this] { InstallTypeCellPainter(); });
    // Plain clicks drive the delete and move images; see gridDataCellClick.
    connect(gridData, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { runGuarded([&] { gridDataCellClick(index); }); });

    // 3. The buttons under the grid.
    const int top = GridHeight + ButtonGap;
    btnAdd = CreateButton(this, this, 8, top, AddButtonWidth, ButtonHeight, Tx(u"新增"), QString(),
                          [this](QObject *) { btnAddOnClick(); }, -1, false);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    // Placed 16 pixels right of the add button: 8 + 88 + 16 = 112.
    btnCopyLastOne = CreateButton(this, this, btnAdd->x() + btnAdd->width() + 16, top, WideButtonWidth, ButtonHeight,
                                  Tx(u"复制") + QStringLiteral("【") + Tx(u"上一个") + QStringLiteral("】") + Tx(u"设置"),
                                  QString(), [this](QObject *) { btnCopyLastOneOnClick(); }, 80, false);
    btnCopyLastOne->setObjectName(QStringLiteral("btnCopyLastOne"));
    btnSave = CreateButton(this, this, AddButtonWidth + WideButtonWidth + 24, top, WideButtonWidth, ButtonHeight,
                           Tx(u"保存") + QStringLiteral("【") + Tx(u"设置") + QStringLiteral("】"), QString(),
                           [this](QObject *) { btnSaveOnClick(); }, 12, true);
    btnSave->setObjectName(QStringLiteral("btnSave"));

    // 4. Wide enough for every column and the buttons.
    const int right = std::max(GetGridColumnsRight(gridData) + 64, btnSave->x() + btnSave->width() + 8);
    resize(8 + right, top + ButtonHeight + 8);
    // The grid follows the final window width.
    gridData->resize(width(), GridHeight);
    InitGeneralForm(this);
}

// Delegates are set per model column, so the type column's grid position is mapped to its field
// index; without that column nothing is installed.
void TfrmOrderAuditProcedureEdit::InstallTypeCellPainter()
{
    if (!gridData || !m_typePainter)
        return;
    const int column = gridData->findColumn(TypeNameField);
    const int field = column >= 0 ? gridData->fieldIndexOfColumn(column) : -1;
    if (field >= 0)
        gridData->setItemDelegateForColumn(field, m_typePainter);
}

void TfrmOrderAuditProcedureEdit::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window restored by the window system keeps its edits; only a showing rebuilds.
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

// A showing discards edits not saved and starts again from DatasetProcedure.
void TfrmOrderAuditProcedureEdit::FormShow()
{
    // 1. The caption names the module and the order.
    const QString moduleName = MP ? TranslateText(MP->ModuleName) : QString();
    setWindowTitle(QStringLiteral("【") + moduleName + QStringLiteral("】 ") + QString::number(OrderNo) +
                   QStringLiteral(" - 【") + Tx(u"审核流程") + QStringLiteral("】 ") + Tx(u"设置"));

    // The steps belong to the order screen: an editor whose screen goes away closes.
    disconnect(m_orderFormGone);
    // Clearing OrderForm and DatasetProcedure before closing keeps a later save from touching the
    // screen that went away; the earlier connection is dropped first, so only the current screen
    // is watched.
    if (OrderForm)
        m_orderFormGone = connect(OrderForm, &QObject::destroyed, this, [this] {
            OrderForm = nullptr;
            DatasetProcedure = nullptr;
            close();
        });

    // 2. The steps as shown, to be sent with the edited ones.
    const bool haveSteps = DatasetProcedure && DatasetProcedure->Active();
    // The snapshot is the base the save call compares the edited steps with; it is an empty packet
    // when the order has no active steps.
    OriginalData = haveSteps ? TPacketVariant(DatasetProcedure->Data()) : TPacketVariant();

    // 3. The steps with their display values.
    TClientDataSet shown;
    if (haveSteps) {
        TModuleFieldClassArray fields;
        for (const auto &f : m_stepFields)
            fields.push_back(f.get());
        // With the base-data cache the copy gains display columns such as names; without it the
        // rows are copied as they are.
        if (TBaseDataCache *cache = BaseFormCacheOf(m_context))
            TReferenceEditing(*cache, nullptr).BuildDataSetWithDisplayColumns(shown, *DatasetProcedure, fields);
        else
            CopyRowsInto(*DatasetProcedure, shown);
    }
    TClientDataSet &edit = *DatasetProcedureEdit;
    // An active working copy keeps its structure, control fields included, and only loses its
    // rows; the structure is built from the shown steps just once.
    if (edit.Active()) {
        edit.EmptyDataSet();
    } else if (shown.Active()) {
        edit.CopyStructure(shown);
        // The field definitions are extended while closed; CreateDataSet then opens the copy with
        // the shown fields plus the four control fields, typed like SerialNo or Integer when it is
        // absent.
        edit.Close();
        const TField *serial = shown.FindField(SerialField);
        const TFieldType controlType = serial ? serial->DataType() : TFieldType::Integer;
        for (const TModuleFieldClass *f : OtherMF)
            edit.FieldDefs().Add(f->FieldName, controlType);
        edit.CreateDataSet();
    }

    // 4. Every step in order, its display values read from the cache.
    if (edit.Active() && shown.Active()) {
        // Controls stay disabled while appending so the grid does not redraw per row;
        // EnableControls below pairs with this.
        edit.DisableControls();
        for (shown.First(); !shown.Eof(); shown.Next()) {
            edit.Append();
            // Fields are matched by name; a shown field with no counterpart in the working copy is
            // skipped.
            for (int i = 0; i < shown.FieldCount(); ++i) {
                const TField &from = shown.Fields(i);
                if (TField *to = edit.FindField(from.FieldName()))
                    to->SetAsVariant(from.AsVariant());
            }
            FillDisplayValues();
            edit.Post();
        }
        edit.First();
        edit.EnableControls();
    }

    // 5. The copy button only for an order without steps.
    btnCopyLastOne->setVisible(!haveSteps || DatasetProcedure->IsEmpty());
    // 6. The images of the control columns.
    RefreshControlColumns();
}

// Works on the current step, which must be in edit or insert state. For each reference descriptor
// the display column is refilled from its key through the cache, and cleared when the key is null
// or the lookup fails; without a cache nothing changes.
void TfrmOrderAuditProcedureEdit::FillDisplayValues()
{
    TClientDataSet &edit = *DatasetProcedureEdit;
    TBaseDataCache *cache = BaseFormCacheOf(m_context);
    if (!cache)
        return;
    for (const auto &f : m_stepFields) {
        if (f->RefModuleNo <= 0)
            continue;
        TField *display = edit.FindField(f->FieldName);
        const TField *key = edit.FindField(f->KeyFieldName);
        if (!display || !key)
            continue;
        QString value;
        if (!key->IsNull() && cache->GetReferenceDisplayValueInLanguage(*f, key->AsString(), value))
            display->SetAsString(value);
        else
            display->Clear();
    }
}

// Sets the images per step: approved mark only on approved steps; up when the step is not
// approved, not first and follows an unapproved step; down when it is not approved and not last;
// delete when not approved. Example with three steps, the first approved: 1 gets only the mark, 2
// gets down and delete, 3 gets up and delete.
void TfrmOrderAuditProcedureEdit::RefreshControlColumns()
{
    TClientDataSet &edit = *DatasetProcedureEdit;
    if (!edit.Active())
        return;
    TField *ok = edit.FindField(OkColumn);
    TField *up = edit.FindField(MoveUpColumn);
    TField *down = edit.FindField(MoveDownColumn);
    TField *del = edit.FindField(DeleteColumn);
    if (!ok || !up || !down || !del)
        return;
    // A pending edit is posted before taking the bookmark, so the walk below starts from stored
    // values.
    PostIfEditing(edit);
    const TBookmark current = edit.IsEmpty() ? TBookmark() : edit.GetBookmark();
    const int count = edit.RecordCount();
    edit.DisableControls();
    bool previousApproved = false;
    int n = 0;
    for (edit.First(); !edit.Eof(); edit.Next()) {
        ++n;
        const bool approved = FlagOf(edit);
        edit.Edit();
        ok->SetAsInteger(approved ? OtherMF[0]->ImageIndex : -1);
        up->SetAsInteger(!approved && n > 1 && !previousApproved ? OtherMF[1]->ImageIndex : -1);
        down->SetAsInteger(!approved && n < count ? OtherMF[2]->ImageIndex : -1);
        del->SetAsInteger(approved ? -1 : OtherMF[3]->ImageIndex);
        edit.Post();
        previousApproved = approved;
    }
    // The current step is restored when its bookmark is still valid, otherwise the first step
    // becomes current.
    if (!current.isNull() && edit.BookmarkValid(current))
        edit.GotoBookmark(current);
    else
        edit.First();
    edit.EnableControls();
}

void TfrmOrderAuditProcedureEdit::FocusCell(const QString &fieldName)
{
    // The picker reads its column from the grid's current cell, on the current step.
    const int column = gridData->findColumn(fieldName);
    const int field = column >= 0 ? gridData->fieldIndexOfColumn(column) : -1;
    const int row = DatasetProcedureEdit->CurrentViewPos();
    // Nothing is focused when the column is missing or the current step lies outside the grid's
    // rows.
    if (field < 0 || row < 0 || row >= gridData->model()->rowCount())
        return;
    gridData->setFocus();
    gridData->setCurrentIndex(gridData->model()->index(row, field));
}

void TfrmOrderAuditProcedureEdit::PickForCurrentCell()
{
    // The picker writes the key and the names read from the chosen record; the columns
    // read further along (the auditor's department) are looked up here.
    if (SelectBaseDataForGridColumn(m_context, *gridData) && DatasetProcedureEdit->Active()) {
        EditIfBrowsing(*DatasetProcedureEdit);
        FillDisplayValues();
    }
}

// Judges the current step only; an empty or inactive copy counts as not approved.
bool TfrmOrderAuditProcedureEdit::IsApproved() const
{
    return DatasetProcedureEdit->Active() && !DatasetProcedureEdit->IsEmpty() && FlagOf(*DatasetProcedureEdit);
}

// rowNo is the 1-based record number shown to the user.
QString TfrmOrderAuditProcedureEdit::ApprovedMessage(int rowNo) const
{
    return Tx(u"行号") + QStringLiteral("【") + QString::number(rowNo) + QStringLiteral("】：") + Tx(u"已审核");
}

void TfrmOrderAuditProcedureEdit::gridDataCellClick(const QModelIndex &index)
{
    TClientDataSet &edit = *DatasetProcedureEdit;
    // Model columns match dataset fields one to one, so the column index reads the field directly.
    if (!index.isValid() || !edit.Active() || index.row() >= edit.ViewCount() || index.column() >= edit.FieldCount())
        return;
    const QString name = edit.Fields(index.column()).FieldName();
    const bool del = name.compare(DeleteColumn, Qt::CaseInsensitive) == 0;
    const bool up = name.compare(MoveUpColumn, Qt::CaseInsensitive) == 0;
    const bool down = name.compare(MoveDownColumn, Qt::CaseInsensitive) == 0;
    // The approved-mark column and data columns take no action on a plain click.
    if (!del && !up && !down)
        return;
    // Only a cell that shows an image acts.
    if (edit.IsNullAt(index.row(), index.column()) || edit.ValueAt(index.row(), index.column()).toInt() < 0)
        return;
    // The action works on the current step, so the clicked row (0-based) becomes record row + 1
    // first.
    if (edit.CurrentViewPos() != index.row())
        edit.SetRecNo(index.row() + 1);
    if (del)
        btnDeleteOnClick();
    else
        MoveStep(down);
}

// Rows are 1-based record numbers: moving step 1 up or the last step down does nothing. An
// approved step, or an approved neighbour, is refused with a message naming that row.
void TfrmOrderAuditProcedureEdit::MoveStep(bool down)
{
    TClientDataSet &edit = *DatasetProcedureEdit;
    if (!edit.Active() || edit.IsEmpty())
        return;
    PostIfEditing(edit);
    const int row = edit.RecNo();
    if ((!down && row <= 1) || (down && row >= edit.RecordCount()))
        return;
    if (FlagOf(edit)) {
        ShowFloatMessage(ApprovedMessage(row));
        return;
    }
    const int neighbour = down ? row + 1 : row - 1;
    // The neighbour is visited only to read its flag; the original step is made current again
    // before swapping.
    edit.SetRecNo(neighbour);
    const bool neighbourApproved = FlagOf(edit);
    edit.SetRecNo(row);
    if (neighbourApproved) {
        ShowFloatMessage(ApprovedMessage(neighbour));
        return;
    }
    // The step takes its values along; the images stay with the row positions until the
    // next refresh.
    SwapRecordWithNeighbour(edit, down,
                            QStringList{OkColumn, MoveUpColumn, MoveDownColumn, DeleteColumn}.join(u','));
}

void TfrmOrderAuditProcedureEdit::btnDeleteOnClick()
{
    TClientDataSet &edit = *DatasetProcedureEdit;
    if (!edit.Active() || edit.IsEmpty())
        return;
    PostIfEditing(edit);
    if (FlagOf(edit)) {
        ShowFloatMessage(ApprovedMessage(edit.RecNo()));
        return;
    }
    // Deleting shifts positions, so first, last and neighbour-based images are recomputed.
    edit.Delete();
    RefreshControlColumns();
}

void TfrmOrderAuditProcedureEdit::btnAddOnClick()
{
    // Returns when the add button is hidden or disabled.
    if (!IsControlVisibleEnabled(btnAdd))
        return;
    TClientDataSet &edit = *DatasetProcedureEdit;
    if (!edit.Active())
        return;
    PostIfEditing(edit);
    edit.Append();
    if (TField *orderNo = edit.FindField(OrderNoField))
        orderNo->SetAsLargeInt(OrderNo);
    // Posted at once: the row stays when the pick is cancelled, to be reported as missing
    // its auditor. It shows no control images until the next refresh.
    edit.Post();
    // The new step opens the picker on its auditor cell right away.
    FocusCell(AuditorNameField);
    PickForCurrentCell();
}

void TfrmOrderAuditProcedureEdit::gridDataColumnEditButtonClick(int column)
{
    TClientDataSet &edit = *DatasetProcedureEdit;
    // column is a grid column index, checked against the grid's column count.
    if (!edit.Active() || edit.IsEmpty() || column < 0 || column >= gridData->gridColumnCount())
        return;
    // An approved current step cannot be changed through the picker.
    if (IsApproved()) {
        ShowFloatMessage(Tx(u"行号") + QStringLiteral("(") + QString::number(edit.RecNo()) + QStringLiteral(")") +
                         QStringLiteral("【") + Tx(u"审核流程") + QStringLiteral("】：") + Tx(u"已审核"));
        return;
    }
    FocusCell(gridData->columns()[column].fieldName);
    PickForCurrentCell();
}

void TfrmOrderAuditProcedureEdit::btnCopyLastOneOnClick()
{
    if (!IsControlVisibleEnabled(btnCopyLastOne) || !MP)
        return;
    TClientDataSet &edit = *DatasetProcedureEdit;
    // Keyed by the account set and the order module, the same key the save stores under.
    const auto remembered = RememberedProcedures().constFind({m_context.Call.UserDatabaseCode, MP->ModuleNo});
    if (!edit.Active() || remembered == RememberedProcedures().constEnd() || remembered->isEmpty())
        return;
    TField *orderNo = edit.FindField(OrderNoField);
    TField *auditor = edit.FindField(QStringLiteral("AuditorNo"));
    TField *type = edit.FindField(QStringLiteral("AuditProcedureTypeNo"));
    TField *remark = edit.FindField(RemarkField);
    // AuditorNo and AuditProcedureTypeNo are needed; Remark is optional.
    if (!auditor || !type)
        return;
    // The order has no stored steps (the button shows only then): the copied procedure
    // takes the place of the rows added so far.
    PostIfEditing(edit);
    edit.DisableControls();
    edit.EmptyDataSet();
    for (const TRememberedStep &step : *remembered) {
        edit.Append();
        if (orderNo)
            orderNo->SetAsLargeInt(OrderNo);
        auditor->SetAsVariant(step.AuditorNo);
        type->SetAsVariant(step.AuditProcedureTypeNo);
        if (remark)
            remark->SetAsVariant(step.Remark);
        FillDisplayValues();
        edit.Post();
    }
    edit.First();
    edit.EnableControls();
    RefreshControlColumns();
}

// Does nothing when the button is hidden or disabled, the copy is inactive or no module is set;
// otherwise checks, saves, reloads and closes.
void TfrmOrderAuditProcedureEdit::btnSaveOnClick()
{
    if (!IsControlVisibleEnabled(btnSave))
        return;
    TClientDataSet &edit = *DatasetProcedureEdit;
    if (!edit.Active() || !MP)
        return;
    PostIfEditing(edit);

    // 1.-2. Renumber the steps and list every missing required value at once.
    std::vector<const TModuleFieldClass *> required;
    for (const auto &f : m_stepFields)
        if (f->RequiredFlag)
            required.push_back(f.get());
    QStringList missing;
    QList<TRememberedStep> saved;
    const TBookmark current = edit.IsEmpty() ? TBookmark() : edit.GetBookmark();
    edit.DisableControls();
    int n = 0;
    // Each step gets the order number and a serial number from its grid position, 1 to n, before
    // its required values are checked.
    for (edit.First(); !edit.Eof(); edit.Next()) {
        ++n;
        edit.Edit();
        if (TField *orderNo = edit.FindField(OrderNoField))
            orderNo->SetAsLargeInt(OrderNo);
        if (TField *serial = edit.FindField(SerialField))
            serial->SetAsInteger(n);
        edit.Post();
        for (const TModuleFieldClass *f : required) {
            const TField *key = f->KeyFieldName.isEmpty() ? nullptr : edit.FindField(f->KeyFieldName);
            const TField *own = edit.FindField(f->FieldName);
            // A required value is missing when its key is 0, its field is absent, or its text is
            // empty. Example: step 2 with no auditor yields the line 行号(2)：【caption】 followed by
            // the required-value notice.
            if ((key && key->AsLargeInt() == 0) || !own || own->AsString().isEmpty())
                missing << Tx(u"行号") + QStringLiteral("(") + QString::number(n) + QStringLiteral(")：【") +
                               TranslateText(f->FieldCaption) + QStringLiteral("】：") + Tx(u"此项是必填项。");
        }
        // Collected for every step, even incomplete ones, but stored only after a successful save.
        saved.push_back({edit.FieldValue(QStringLiteral("AuditorNo")), edit.FieldValue(QStringLiteral("AuditProcedureTypeNo")),
                         edit.FindField(RemarkField) ? edit.FieldValue(RemarkField) : QVariant()});
    }
    // The current step is restored after the walk, or the first one when its bookmark is no longer
    // valid.
    if (!current.isNull() && edit.BookmarkValid(current))
        edit.GotoBookmark(current);
    else
        edit.First();
    edit.EnableControls();

    // 3. Missing values: the editor stays.
    if (!missing.isEmpty()) {
        // All missing values are reported in one message, one per line.
        ShowErrorMessage(missing.join(LineSeparator));
        return;
    }
    // 4. Saved against the steps as shown; any refusal has been shown by the call.
    if (CallInterfaceSaveOrderAuditProcedure(m_context.Call, OriginalData, edit, MP->ModuleNo) != 0)
        return;
    // Replaces any earlier list for this account set and module.
    RememberedProcedures().insert({m_context.Call.UserDatabaseCode, MP->ModuleNo}, saved);
    // The saved steps may wait for this very employee.
    RefreshMyPendingAuditOrders();
    if (OrderForm) {
        RefreshOrderForm(*OrderForm);
        // The approval view open over the same order draws the steps just saved.
        TfrmOrderAuditProcedureAudit *view = ExistingOrderAuditProcedureView();
        // Only a visible view over the same screen and order is redrawn, and not while the screen
        // is being edited.
        if (view && view->isVisible() && view->OrderForm == OrderForm && view->OrderNo == OrderNo &&
            !OrderForm->OrderIsInEditing())
            view->RefreshView();
    }
    ShowFloatMessage(QStringLiteral("【") + Tx(u"保存") + QStringLiteral("】：") + LineSeparator + Tx(u"成功。"));
    close();
}

// Only the four control columns are drawn here; all other cells keep the grid's own painting.
void TfrmOrderAuditProcedureEdit::dbgDetailDrawColumnCell(TDBGridEh *grid, const TGridCellPaintArgs &cell,
                                                          TGridCellPaint &paint)
{
    TClientDataSet &edit = *DatasetProcedureEdit;
    if (!grid || cell.column < 0 || cell.column >= grid->gridColumnCount() || !edit.Active() ||
        cell.row >= edit.ViewCount())
        return;
    const QString name = grid->columns()[cell.column].fieldName;
    const bool control = std::any_of(OtherMF.begin(), OtherMF.end(), [&](const TModuleFieldClass *f) {
        return f->FieldName.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (!control)
        return;
    // The control images come from the 32-pixel image list: drawn whole, centred.
    const TField *column = edit.FindField(name);
    const int field = column ? column->Index() : -1;
    // A missing field or a null cell counts as -1, so only the background is filled.
    const int image = field < 0 || edit.IsNullAt(cell.row, field) ? -1 : edit.ValueAt(cell.row, field).toInt();
    QPainter &p = *cell.painter;
    const QPalette palette = grid->palette();
    p.fillRect(cell.rect, cell.selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    if (image >= 0 && BaseIcons().isValidIndex(image)) {
        // Example: a 40 by 32 cell at the origin with 32-pixel icons gives side 32, centre (19,
        // 15) and a target at (4, 0), so the icon spans x 4 to 35.
        const int side = std::min({TIconTable::IconSize, cell.rect.width(), cell.rect.height()});
        const QRect target(cell.rect.center().x() - side / 2 + 1, cell.rect.center().y() - side / 2 + 1, side, side);
        p.drawPixmap(target, BaseIcons().pixmap(image));
    }
    // Marks the cell as drawn by this handler.
    paint.ownerDrawn = true;
}

// Empties the remembered steps for every account set and module; the copy button then does nothing
// until the next save.
void ForgetSavedAuditProcedures()
{
    RememberedProcedures().clear();
}

namespace {
// The QPointer turns into null when the editor is deleted, so the next request makes a new one.
QPointer<TfrmOrderAuditProcedureEdit> &editor()
{
    static QPointer<TfrmOrderAuditProcedureEdit> form;
    return form;
}
} // namespace

// The context is used only when the editor is made; later calls get the existing editor whatever
// context they pass.
TfrmOrderAuditProcedureEdit &OrderAuditProcedureEditor(TAppContext &context)
{
    if (!editor())
        editor() = new TfrmOrderAuditProcedureEdit(context);
    return *editor();
}

// Null until the first editor is made, and again after it is deleted.
TfrmOrderAuditProcedureEdit *ExistingOrderAuditProcedureEditor()
{
    return editor();
}
