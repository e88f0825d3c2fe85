/*
 * Lays out a production order's day report. The report rows have OrderDate cut to the day, are
 * merged on their key fields with the value fields summed, are sorted, and are split into one
 * panel per distinct set of panel key values. Panels stack in a shared scroll box, and each shows
 * its key values in read-only labelled edits with a colour-size grid below them. In the grid each
 * colour forms a block: a heading row and a planned row, then one row per day with finished
 * quantities per size, and on closing a total row (two or more days) and an unfinished row. A
 * one-row data set keeps the open block's running finished sums per size, while the two globals
 * carry the colour and size key fields to placement, sorting and painting.
 */
#include "reports/manufacturedayreport.h"

#include "basedata/colorsizetable.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "foundation/datefunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/objectpool.h"
#include "foundation/recorditeration.h"
#include "foundation/widgets/colorpalette.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/translation.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/color.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/gridheader.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/panel.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <cmath>

// Key field of the module's ColorName field, set at the start of every build. It is also the grid
// column that tells a row's kind when the grid has it, and the last sort key before the day. Empty
// when ColorName has no key field.
QString DayReportColorKeyField;
// Key field of the SizeName field, set by each build. A merged row's trimmed value in it names its
// grid column as "SizeNo" plus that value; an empty value leaves the row out.
QString DayReportSizeKeyField;

namespace {

const QString OrderDateField = QStringLiteral("OrderDate");
const QString ColorNameField = QStringLiteral("ColorName");
const QString SizeNameField = QStringLiteral("SizeName");
const QString ManuQuantityField = QStringLiteral("ManuQuantity");
const QString GoodsCodeField = QStringLiteral("GoodsCode");
const QString ColorNoField = QStringLiteral("ColorNo");
const QString ColorCodeField = QStringLiteral("ColorCode");
const QString SizeNoPrefix = QStringLiteral("SizeNo");
const QString SumAmountField = QStringLiteral("SumAmount");
const QString SizeTypeNoField = QStringLiteral("SizeTypeNo");

// Height a new panel starts with; its grid takes what is left below the edits until
// FitDayReportPanels sizes both to the rows.
constexpr int PanelHeightAtCreation = 240;
// Geometry of one labelled key edit: label width, box width and height, and the gap between label
// and box. Edits on a line are EditSpacing apart and wrapped lines EditLineHeight apart.
constexpr int EditLabelWidth = 128;
constexpr int EditWidth = 192;
constexpr int EditHeight = 24;
constexpr int EditGap = 4;
constexpr int EditSpacing = 8;
constexpr int EditLineHeight = 32;
constexpr int EditTop = 4;
constexpr int ColorNameColumnWidth = 144;
// Used for fonts sized in pixels, whose QFont::pointSize() is -1.
constexpr int DefaultFontSize = 8;

// Both helpers work on the raw fixed-point values.
TCurrency AddCurrency(TCurrency a, TCurrency b)
{
    return TCurrency::fromRaw(a.raw + b.raw);
}

TCurrency SubtractCurrency(TCurrency a, TCurrency b)
{
    return TCurrency::fromRaw(a.raw - b.raw);
}

// A null cell counts as zero; text cells are parsed, so the grid's wide-string size cells read
// back as amounts.
TCurrency CellCurrency(const TField &field)
{
    return field.IsNull() ? TCurrency() : StrToCurrZero(field.AsString());
}

// Only these types hold a day number that floor can cut; any other OrderDate field is handled as
// ISO text.
bool IsDateField(const TField &field)
{
    const TFieldType t = field.DataType();
    return t == TFieldType::Date || t == TFieldType::DateTime;
}

// True for "SizeNo3" or "sizeno12"; false for "SizeNo" itself, which the length test keeps out.
bool IsSizeCell(const QString &name)
{
    return name.size() > SizeNoPrefix.size() && name.startsWith(SizeNoPrefix, Qt::CaseInsensitive);
}

// A reference's key field when it names a single field.
QString SingleKeyField(const TModuleFieldClass &field)
{
    // A RefModuleNo of 0 or less means the field references nothing; a comma marks a compound key,
    // which no single column can stand for.
    if (field.RefModuleNo <= 0 || field.KeyFieldName.isEmpty() || field.KeyFieldName.contains(u','))
        return QString();
    return field.KeyFieldName;
}

// Looks the field up in table 1 of the module; an unknown field gives an empty name, which later
// lookups skip.
QString KeyFieldOf(TAppContext &context, const TModuleClass &module, const QString &fieldName)
{
    const TModuleFieldClass *f = context.Metadata.Fields.GetModuleField(module.ModuleNo, 1, fieldName);
    return f ? f->KeyFieldName : QString();
}

// Module numbers of 0 or less are not looked up and give an empty name.
QString TranslatedModuleName(TAppContext &context, int32_t moduleNo)
{
    const TModuleClass *m = moduleNo > 0 ? context.Metadata.Modules.GetModuleByNo(moduleNo) : nullptr;
    return m ? TranslateText(m->ModuleName) : QString();
}

// Caption for rows built from a field: the translated name of the module the field comes from,
// empty when the field or module is unknown.
QString SourceModuleNameOfField(TAppContext &context, const TModuleClass &module, const QString &fieldName)
{
    const TModuleFieldClass *f = context.Metadata.Fields.GetModuleField(module.ModuleNo, 1, fieldName);
    return f ? TranslatedModuleName(context, f->SourceModuleNo) : QString();
}

// The grid's field that tells a row's kind: the colour key the report names, when the grid
// has it, else the matrix's colour number.
QString RowKindField(const TClientDataSet &gridRows)
{
    if (!DayReportColorKeyField.isEmpty() && gridRows.FindField(DayReportColorKeyField))
        return DayReportColorKeyField;
    return ColorNoField;
}

// An empty name or a missing field gives an empty string, so the globals can be passed even when
// unset.
QString FieldText(const TClientDataSet &ds, const QString &name)
{
    const TField *f = name.isEmpty() ? nullptr : ds.FindField(name);
    return f ? f->AsString() : QString();
}

// A key value as the panel's read-only box shows it: a yes/no field reads as a word of the
// display language, as a read-only flag cell reads as a ticked or empty box, never as
// "True"/"False".
QString KeyValueText(const TClientDataSet &ds, const QString &name)
{
    const TField *f = name.isEmpty() ? nullptr : ds.FindField(name);
    if (!f)
        return {};
    if (f->DataType() != TFieldType::Boolean)
        return f->AsString();
    // A null flag shows an empty box rather than the "no" word.
    if (f->IsNull())
        return {};
    return TranslateText(f->AsBoolean() ? QStringLiteral("是") : QStringLiteral("否"));
}

// The panel key values of the current merged row, kept apart by a character no value holds.
QString PanelKeyValues(const TClientDataSet &mergedRows, const QStringList &panelKeys)
{
    // Values are joined in panelKeys' order, so equal strings mean equal values key by key; the
    // separator keeps "ab" + "c" apart from "a" + "bc".
    QStringList values;
    for (const QString &name : panelKeys)
        values << FieldText(mergedRows, name);
    return values.join(QChar(0x1F));
}

// Leaves the new row in insert state; the caller fills in the rest and posts.
void AppendKindRow(TClientDataSet &gridRows, int kind, const QString &colorName)
{
    gridRows.Append();
    gridRows.FieldByName(RowKindField(gridRows)).SetAsInteger(kind);
    gridRows.FieldByName(ColorNameField).SetAsString(colorName);
}

// Does nothing when the grid has no SumAmount column, and does not post, so the caller's Post
// writes the new sum.
void AddToSum(TClientDataSet &gridRows, TCurrency amount)
{
    if (TField *sum = gridRows.FindField(SumAmountField))
        sum->SetAsCurrency(AddCurrency(CellCurrency(*sum), amount));
}

int FontSizeOf(const QFont &font)
{
    const int points = font.pointSize();
    return points > 0 ? points : DefaultFontSize;
}

// Starts the finished sums of a block afresh: one empty row.
void ResetFinishedRow(TClientDataSet &finishedRow)
{
    // A closed data set is left as it is; a pending edit is settled first so the deletes start
    // from browse mode.
    if (!finishedRow.Active())
        return;
    finishedRow.CheckBrowseMode();
    while (!finishedRow.IsEmpty()) {
        finishedRow.First();
        finishedRow.Delete();
    }
    // The appended empty row is where PlaceDayReportRow adds up the block's finished amounts.
    finishedRow.Append();
    finishedRow.Post();
}

} // namespace

// ---- names ----------------------------------------------------------------------------------

QString DayReportPanelName(int n)
{
    // Panels are numbered from 1 with no gaps; HideDayReportPanels and FitDayReportPanels walk
    // these names until one is missing.
    return QStringLiteral("RGMOD_Detail_ControlPref_Panel_") + QString::number(n);
}

// Child names derive from the panel's name, so each panel's grid and edits are found again by name
// on the next build.
QString DayReportGridName(const QString &panelName)
{
    return panelName + QStringLiteral("_DBGrid");
}

QString DayReportEditName(const QString &panelName, const QString &fieldName)
{
    return panelName + QStringLiteral("_Edit_") + fieldName;
}

// ---- rows -----------------------------------------------------------------------------------

void FormatOrderDateAsDayText(TClientDataSet &rows)
{
    // Cuts each OrderDate to its day, so rows of one day merge and match the grid's day rows. An
    // inactive set, or one without OrderDate, is left alone.
    if (!rows.Active())
        return;
    TField *date = rows.FindField(OrderDateField);
    if (!date)
        return;
    rows.CheckBrowseMode();
    TQuietScope quiet(rows, TQuietScope::ReturnToRecord);
    // Bookmarks first: a day written into a sort key may move the row.
    QList<TBookmark> marks;
    marks.reserve(rows.ViewCount());
    for (int pos = 0; pos < rows.ViewCount(); ++pos)
        marks << rows.BookmarkAt(pos);
    // The field may be read-only for the report; writing needs it unlocked, and its old state
    // comes back after the loop.
    const bool wasReadOnly = date->ReadOnly();
    date->SetReadOnly(false);
    for (const TBookmark &mark : marks) {
        if (!rows.BookmarkValid(mark))
            continue;
        rows.GotoBookmark(mark);
        if (date->IsNull())
            continue;
        if (IsDateField(*date)) {
            // For example, 45000.75 becomes 45000. A value that is already whole is not edited, so
            // untouched rows are not posted.
            const double day = std::floor(date->AsDateTime());
            if (day == date->AsDateTime())
                continue;
            rows.Edit();
            date->SetAsDateTime(day);
        } else {
            // Text is parsed as ISO date/time and rewritten as year-month-day text; text that does
            // not parse stays as it is.
            const std::optional<double> value = TDateTimeValue::fromIsoText(date->AsString().trimmed());
            if (!value)
                continue;
            const QString text = DateToYMDText(std::floor(*value));
            if (text == date->AsString())
                continue;
            rows.Edit();
            date->SetAsString(text);
        }
        rows.Post();
    }
    date->SetReadOnly(wasReadOnly);
}

// Summing fields and the detail remark are the values the merge adds up; every other field is a
// key.
bool IsDayReportValueField(const TModuleClass &module, const TModuleFieldClass &field)
{
    return field.SumFlag || (!module.DetailRemarkField.isEmpty() && field.FieldName == module.DetailRemarkField);
}

void MergeDayReportRows(TAppContext &context, const TModuleClass &module, TClientDataSet &rows,
                        TClientDataSet &mergedRows, QStringList &valueFields, QStringList &keyFields)
{
    // Both lists are rebuilt from scratch. A name enters at most once, compared without letter
    // case, and only when rows has such a field.
    valueFields.clear();
    keyFields.clear();
    QSet<QString> seen;
    auto add = [&](QStringList &list, const QString &name) {
        if (name.isEmpty() || !rows.FindField(name) || seen.contains(name.toLower()))
            return;
        seen.insert(name.toLower());
        list << name;
    };
    // Fields come in table 1's metadata order, which becomes the merge's key order.
    for (const TModuleFieldClass *f : context.Metadata.Fields.TableFields(module.ModuleNo, 1)) {
        if (IsDayReportValueField(module, *f)) {
            add(valueFields, f->FieldName);
            continue;
        }
        // A reference's single key field goes in just ahead of its display field, so two rows with
        // the same display text but different keys stay apart.
        add(keyFields, SingleKeyField(*f));
        add(keyFields, f->FieldName);
    }
    // A record-set target takes the merge directly.
    auto *target = dynamic_cast<TRecordSet *>(&mergedRows);
    if (target) {
        MergeIntoDataSet(*target, rows, keyFields.join(u','), valueFields.join(u','));
        return;
    }
    // A plain client data set takes the merge through a pooled record set.
    TPooled<TRecordSet> merged = GetPooledADODataSetHandle();
    MergeIntoDataSet(*merged, rows, keyFields.join(u','), valueFields.join(u','));
    mergedRows.CopyStructure(*merged);
    mergedRows.AppendRowsFrom(*merged);
}

void SortDayReportRows(TAppContext &context, const TModuleClass &module, TClientDataSet &mergedRows)
{
    // The panel's own keys lead. The planned quantity is no panel key and differs from size
    // to size: sorting by it would split a colour's rows into several blocks.
    QStringList sortFields;
    // Same rule as the merge: compared without letter case, and only fields the merged rows have.
    QSet<QString> seen;
    auto add = [&](const QString &name) {
        if (name.isEmpty() || !mergedRows.FindField(name) || seen.contains(name.toLower()))
            return;
        seen.insert(name.toLower());
        sortFields << name;
    };
    for (const TModuleFieldClass *f : context.Metadata.Fields.TableFields(module.ModuleNo, 1)) {
        if (IsDayReportValueField(module, *f))
            continue;
        const QString &name = f->FieldName;
        if (name == ColorNameField || name == OrderDateField || name == SizeNameField || name == ManuQuantityField)
            continue;
        // A reference field sorts by its single key when it has one, else by its own value.
        const QString key = SingleKeyField(*f);
        add(key.isEmpty() ? name : key);
    }
    // Colour key and then day come last, so within a panel a colour's rows lie together, ordered
    // by OrderDate. An empty colour key is skipped by add.
    add(DayReportColorKeyField);
    add(OrderDateField);
    SortDataSet(mergedRows, sortFields.join(u','));
}

QStringList GetDayReportPanelKeys(TAppContext &context, const TModuleClass &module, const QStringList &keyFields)
{
    // Both the fields and their key fields are kept out, so neither the name nor the key of a
    // colour, size, day or planned quantity splits panels.
    QSet<QString> excluded;
    for (const QString &name : {OrderDateField, ColorNameField, SizeNameField, ManuQuantityField}) {
        excluded.insert(name.toLower());
        const QString key = KeyFieldOf(context, module, name);
        if (!key.isEmpty())
            excluded.insert(key.toLower());
    }
    QStringList keys;
    for (const QString &name : keyFields)
        if (!excluded.contains(name.toLower()))
            keys << name;
    return keys;
}

// ---- panels ---------------------------------------------------------------------------------

void HideDayReportPanels(QWidget *report)
{
    // Panels are found by name from 1 upward, and the first missing number ends the walk. Hidden
    // panels are shown and reused by later builds.
    for (int n = 1;; ++n) {
        auto *panel = FindOwnedComponentAs<QWidget>(report, DayReportPanelName(n));
        if (!panel)
            break;
        panel->hide();
    }
}

QScrollArea *GetDayReportScrollBox(QWidget *report, QWidget *detailPanel)
{
    // The box is made once and found by name afterwards; without a detail panel none can be made,
    // and null is returned.
    if (auto *box = FindOwnedComponentAs<QScrollArea>(report, DayReportScrollBoxName))
        return box;
    if (!detailPanel)
        return nullptr;
    QScrollArea *box = CreateScrollBox(report, detailPanel, 0, 0, detailPanel->width(), detailPanel->height(),
                                       QString(), TAlign::Client);
    SetComponentName(box, DayReportScrollBoxName);
    // The panels stack on a page as wide as the box; its height is the scroll range.
    auto *page = new QWidget();
    box->setWidget(page);
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    box->show();
    return box;
}

TPanel *GetDayReportPanel(QWidget *report, QScrollArea *scrollBox, int panelNo)
{
    const QString name = DayReportPanelName(panelNo);
    auto *panel = FindOwnedComponentAs<TPanel>(report, name);
    if (!panel) {
        QWidget *page = scrollBox->widget();
        int top = 0;
        // A new panel starts just below the previous panel's current bottom; the first panel has
        // no previous one and starts at 0.
        if (auto *previous = FindOwnedComponentAs<QWidget>(report, DayReportPanelName(panelNo - 1)))
            top = previous->geometry().bottom() + 1;
        panel = CreatePanel(report, page, 0, top, page->width(), PanelHeightAtCreation, TAlign::Top);
        SetComponentName(panel, name);
    }
    panel->show();
    return panel;
}

int FillDayReportKeyEdits(TAppContext &context, QWidget *report, const TModuleClass &module, TPanel *panel,
                          TClientDataSet &mergedRows, const QStringList &panelKeys)
{
    // Edits follow table 1's field order, not panelKeys' order; fields outside panelKeys get no
    // edit.
    QSet<QString> keys;
    for (const QString &name : panelKeys)
        keys.insert(name.toLower());
    const TModuleMetadata &md = context.Metadata;
    const QString panelName = panel->objectName();
    int left = 0;
    int top = EditTop;
    // firstWidth holds the span from the panel's left edge to the first edit's right edge, used as
    // the room a further edit needs.
    int firstWidth = -1;
    QLineEdit *last = nullptr;
    for (const TModuleFieldClass *f : md.Fields.TableFields(module.ModuleNo, 1)) {
        if (!keys.contains(f->FieldName.toLower()))
            continue;
        if (last) {
            left = last->geometry().right() + 1 + EditSpacing;
            // Wraps when the next edit would not fit. With boxes placed 132 past their left (label
            // 128 plus gap 4) and 192 wide, firstWidth is 324. On a 700-wide panel the second edit
            // starts at 332 (332 + 8 + 324 = 664 fits), and the third would start at 664, so it
            // wraps 32 lower.
            if (left + EditSpacing + firstWidth > panel->width()) {
                left = 0;
                top += EditLineHeight;
            }
        }
        const QString editName = DayReportEditName(panelName, f->FieldName);
        const QString labelName = MakeLabelName(editName);
        auto *edit = FindOwnedComponentAs<QLineEdit>(report, editName);
        if (!edit) {
            edit = CreateLabeledEdit(report, panel, left, top, EditLabelWidth, EditWidth, EditHeight, EditGap,
                                     HelpObject(f), labelName, editName,
                                     TranslateText(GetModuleFieldCaption(md, module.ModuleNo, 1, f->FieldName)),
                                     f->FieldName, QString(), QChar(), TColors::WindowText, false, true, false,
                                     TKeyEvent(), QString());
            // A new edit takes the panel's background colour for its box.
            if (panel->color().isValid()) {
                QPalette palette = edit->palette();
                palette.setColor(QPalette::Base, panel->color());
                edit->setPalette(palette);
            }
        } else {
            if (auto *label = FindOwnedComponentAs<QWidget>(report, labelName))
                label->move(left, top);
            // An existing edit and its label move to the newly computed place, since the panel's
            // width may differ between builds.
            edit->move(left + EditLabelWidth + EditGap, top);
        }
        edit->setText(KeyValueText(mergedRows, f->FieldName));
        if (firstWidth < 0)
            firstWidth = edit->geometry().right() + 1;
        last = edit;
    }
    // The grid starts below the last edit line plus spacing; with no key edits it starts at the
    // panel's top.
    return last ? last->geometry().bottom() + 1 + EditSpacing : 0;
}

TDBGridEh *PrepareDayReportGrid(TAppContext &context, QWidget *report, const TModuleClass &module, TPanel *panel,
                                int top, TClientDataSet &mergedRows, TClientDataSet *&gridRows)
{
    const QString name = DayReportGridName(panel->objectName());
    auto *grid = FindOwnedComponentAs<TDBGridEh>(report, name);
    // A new grid gets its own data set and source, fills the panel below the edits (height clamped
    // at 0) and paints its rows through DbGridDrawColumnCell.
    if (!grid) {
        TDataSource *source = nullptr;
        TRecordSet *rows = nullptr;
        CreateADODataSetWithSource(report, source, rows);
        grid = CreateDBGridEh(report, panel, 0, top, panel->width(), std::max(0, panel->height() - top), source);
        SetComponentName(grid, name);
        grid->setReadOnly(true);
        grid->setCellPaintHandler(&TReportGoodsManufactureOrderDayClass::DbGridDrawColumnCell);
    } else {
        // A reused grid only moves to the new top; FitDayReportPanels sets its height later.
        grid->setGeometry(0, top, panel->width(), grid->height());
    }
    // Without a data set the grid cannot hold rows, and the caller treats the null gridRows as a
    // failed panel.
    gridRows = grid->dataSet();
    if (!gridRows)
        return grid;

    // The goods' size type from the cached goods; 0 when it is not a number.
    int sizeTypeNo = 0;
    // The size type comes from the goods code of the current merged row, which is the panel's
    // first row, read through the cached goods record. No code, no reference or a cache miss
    // leaves 0.
    const TModuleFieldClass *goodsCode = context.Metadata.Fields.GetModuleField(module.ModuleNo, 1, GoodsCodeField);
    TBaseDataCache *cache = BaseFormCacheOf(context);
    const QString code = FieldText(mergedRows, GoodsCodeField);
    if (goodsCode && goodsCode->RefModuleNo > 0 && cache && !code.isEmpty()) {
        QString value;
        if (cache->GetCachedValueByCode(goodsCode->RefModuleNo, code, SizeTypeNoField, value, false))
            sizeTypeNo = StrToIntZero(value);
    }
    // OrderDate joins the size table as an extra column so each day row can carry its date.
    std::vector<const TField *> extra;
    if (const TField *date = mergedRows.FindField(OrderDateField))
        extra.push_back(date);
    QString sizeFields;
    gridRows->DisableControls();
    // Rebuilds the grid's table for the size type with wide-string cells, so a size cell can hold
    // a quantity followed by a remark.
    BuildColorSizeTableOfSizeType(context, *gridRows, sizeTypeNo, TFieldType::WideString, extra, true, sizeFields);
    gridRows->EnableControls();
    BuildColorSizeGridColumns(context, *grid, *gridRows);
    // ColorCode is hidden; ColorName, which carries the row captions, gets a blank title and a
    // fixed width.
    for (int i = 0; i < grid->gridColumnCount(); ++i) {
        TColumnEh &column = grid->column(i);
        if (column.fieldName.compare(ColorCodeField, Qt::CaseInsensitive) == 0) {
            column.visible = false;
        } else if (column.fieldName.compare(ColorNameField, Qt::CaseInsensitive) == 0) {
            column.title = QStringLiteral(" ");
            column.width = ColorNameColumnWidth;
        }
    }
    grid->applyColumns();
    grid->setFooterRowCount(0);
    return grid;
}

bool PrepareDayReportPanel(TAppContext &context, QWidget *report, const TModuleClass &module, QWidget *detailPanel,
                           int panelNo, TClientDataSet &mergedRows, TClientDataSet *&gridRows, TPanel *&panel,
                           const QStringList &panelKeys)
{
    // Both outputs are cleared first, so every early return leaves them null.
    gridRows = nullptr;
    panel = nullptr;
    QScrollArea *box = GetDayReportScrollBox(report, detailPanel);
    if (!box || !box->widget())
        return false;
    // The panels take the box's width before the edits are laid out by it.
    if (detailPanel)
        RealignControls(detailPanel);
    QWidget *page = box->widget();
    // (The viewport follows the box only once shown: its size without scroll bars counts.)
    const int width = box->maximumViewportSize().width();
    if (page->width() != width)
        page->resize(width, page->height());
    panel = GetDayReportPanel(report, box, panelNo);
    RealignControls(page);
    // The edits are laid out before the grid, because the grid's top is where the edits end.
    const int top = FillDayReportKeyEdits(context, report, module, panel, mergedRows, panelKeys);
    PrepareDayReportGrid(context, report, module, panel, top, mergedRows, gridRows);
    // Also false when the grid has no data set, which stops the build.
    return gridRows != nullptr;
}

// ---- the grid's rows ------------------------------------------------------------------------

void PlaceDayReportRow(TAppContext &context, const TModuleClass &module, TClientDataSet &mergedRows,
                       TClientDataSet &gridRows, int &blockStartRow, QString &lastColorName, bool newPanel,
                       TClientDataSet &finishedRow)
{
    // Rows without a size key, or whose size has no column in this grid, are left out entirely,
    // including from the planned and finished sums.
    const QString sizeKey = FieldText(mergedRows, DayReportSizeKeyField).trimmed();
    if (sizeKey.isEmpty())
        return;
    // A size outside the goods' size type has no column to show it in.
    const QString sizeField = SizeNoPrefix + sizeKey;
    TField *plannedCell = gridRows.FindField(sizeField);
    // Without such a size in the finished row, only the grid changes and the block's finished sum
    // for it stays empty.
    TField *finishedCell = finishedRow.Active() ? finishedRow.FindField(sizeField) : nullptr;
    if (!plannedCell)
        return;
    gridRows.CheckBrowseMode();
    const QString kindField = RowKindField(gridRows);

    const QString colorName = FieldText(mergedRows, ColorNameField);
    // Rows arrive sorted so a colour's rows are consecutive, and a change of name ends the open
    // block. On a new panel the build has already closed the previous block, so it is not closed
    // twice.
    const bool colorChanged = colorName != lastColorName;
    // A panel whose first rows were left out has no block open yet.
    const bool blockOpen = blockStartRow > 0 && blockStartRow <= gridRows.RecordCount();
    if (colorChanged && !newPanel && blockOpen)
        CloseDayReportColorBlock(gridRows, finishedRow, blockStartRow);
    lastColorName = colorName;
    // Opens a block with a heading row carrying the colour name and a planned row captioned with
    // the planned quantity's source module; blockStartRow then points at the planned row.
    if (colorChanged || newPanel || !blockOpen) {
        AppendKindRow(gridRows, DayReportRowKind::Heading, colorName);
        gridRows.Post();
        AppendKindRow(gridRows, DayReportRowKind::Planned,
                      SourceModuleNameOfField(context, module, ManuQuantityField));
        gridRows.Post();
        blockStartRow = gridRows.RecNo();
    }

    // The planned quantity of the size, once.
    gridRows.SetRecNo(blockStartRow);
    // Example: planned 120 on an empty cell (which reads as 0) is written and added to SumAmount,
    // and the same size's next day with 120 changes nothing. A planned 0 leaves the cell empty.
    const QString planned = FieldText(mergedRows, ManuQuantityField);
    const TCurrency plannedValue = StrToCurrZero(planned);
    if (CellCurrency(*plannedCell) != plannedValue) {
        gridRows.Edit();
        plannedCell->SetAsString(planned);
        AddToSum(gridRows, plannedValue);
        gridRows.Post();
    }

    // The day's row of this colour.
    const QString day = FieldText(mergedRows, OrderDateField);
    const QString colorKey = FieldText(mergedRows, DayReportColorKeyField);
    // The scan starts at position blockStartRow: the planned row's 1-based record number, read as
    // a 0-based position, is the row just after it. A day row matches on date text and colour key,
    // compared without case; without an OrderDate column nothing matches and a new row is
    // appended.
    const int dateColumn = gridRows.FieldDefs().IndexOf(OrderDateField);
    const int kindColumn = gridRows.FieldDefs().IndexOf(kindField);
    int dayRow = 0;
    for (int pos = blockStartRow; pos < gridRows.ViewCount() && dateColumn >= 0; ++pos) {
        if (gridRows.TextAt(pos, dateColumn).compare(day, Qt::CaseInsensitive) == 0 &&
            gridRows.TextAt(pos, kindColumn).compare(colorKey, Qt::CaseInsensitive) == 0) {
            // Back to a 1-based record number.
            dayRow = pos + 1;
            break;
        }
    }
    if (dayRow > 0) {
        gridRows.SetRecNo(dayRow);
        gridRows.Edit();
    } else {
        // A new day row carries the date, the colour key in the kind column (null when the key is
        // empty) and, as its caption, the source module name of ColorName.
        gridRows.Append();
        if (TField *date = gridRows.FindField(OrderDateField)) {
            if (const TField *from = mergedRows.FindField(OrderDateField))
                date->SetAsVariant(from->AsVariant());
        }
        if (colorKey.isEmpty())
            gridRows.FieldByName(kindField).Clear();
        else
            gridRows.FieldByName(kindField).SetAsString(colorKey);
        gridRows.FieldByName(ColorNameField).SetAsString(SourceModuleNameOfField(context, module, ColorNameField));
    }

    // The finished quantity: into the block's sums, the day's total and its cell.
    const QString finished = FieldText(mergedRows, module.QuantityField);
    // The finished quantity is added to the day row's SumAmount. The size cell is set to its text,
    // followed by " | " and the remark when one exists, for example "30 | rework".
    const TCurrency finishedValue = StrToCurrZero(finished);
    AddToSum(gridRows, finishedValue);
    const QString remark = FieldText(mergedRows, module.DetailRemarkField);
    gridRows.FieldByName(sizeField).SetAsString(remark.isEmpty() ? finished
                                                                 : finished + QStringLiteral(" | ") + remark);
    gridRows.Post();
    // The block's running sum per size lives in finishedRow's single row.
    if (finishedCell) {
        finishedRow.First();
        finishedRow.Edit();
        finishedCell->SetAsString(AddCurrency(CellCurrency(*finishedCell), finishedValue).toString());
        finishedRow.Post();
    }
}

void CloseDayReportColorBlock(TClientDataSet &gridRows, TClientDataSet &finishedRow, int blockStartRow)
{
    // Nothing is appended when no block is open (blockStartRow 0 or past the end); the finished
    // row is reset either way.
    if (gridRows.Active() && blockStartRow > 0 && blockStartRow <= gridRows.RecordCount()) {
        gridRows.CheckBrowseMode();
        struct TSizeSums {
            QString name;
            TCurrency planned;
            TCurrency finished;
        };
        QList<TSizeSums> sizes;
        // The planned row holds each size's planned quantity, and finishedRow's cells hold the
        // block's finished sums.
        gridRows.SetRecNo(blockStartRow);
        if (finishedRow.Active() && !finishedRow.IsEmpty())
            finishedRow.First();
        for (int i = 0; i < gridRows.FieldCount(); ++i) {
            const TField &field = gridRows.Fields(i);
            if (!IsSizeCell(field.FieldName()))
                continue;
            TSizeSums s{field.FieldName(), CellCurrency(field), {}};
            if (finishedRow.Active() && !finishedRow.IsEmpty())
                if (const TField *f = finishedRow.FindField(field.FieldName()))
                    s.finished = CellCurrency(*f);
            sizes << s;
        }
        // Day rows follow the planned row, so the record count minus blockStartRow gives their
        // number. With the planned row at 5 and 7 records there are two days, and a total row is
        // added; a single day gets no total row.
        const bool twoDaysOrMore = gridRows.RecordCount() - blockStartRow >= 2;
        if (twoDaysOrMore) {
            AppendKindRow(gridRows, DayReportRowKind::Total, TranslateText(QStringLiteral("合计")));
            TCurrency sum;
            for (const TSizeSums &s : sizes) {
                TField &cell = gridRows.FieldByName(s.name);
                // Zero sums show as empty cells; SumAmount gets the sum over all sizes.
                if (s.finished.raw != 0)
                    cell.SetAsString(s.finished.toString());
                else
                    cell.Clear();
                sum = AddCurrency(sum, s.finished);
            }
            if (TField *total = gridRows.FindField(SumAmountField))
                total->SetAsCurrency(sum);
            gridRows.Post();
        }
        AppendKindRow(gridRows, DayReportRowKind::Unfinished,
                      TranslateText(QStringLiteral("未完成")) + QStringLiteral("【") +
                          TranslateText(QStringLiteral("数量")) + QStringLiteral("】"));
        // Over-finished sizes show nothing but still count against the others in the sum.
        TCurrency sum;
        // Example: planned 100 and 50, finished 80 and 60. The cells show 20 and nothing, and
        // SumAmount is 20 − 10 = 10.
        for (const TSizeSums &s : sizes) {
            const TCurrency difference = SubtractCurrency(s.planned, s.finished);
            TField &cell = gridRows.FieldByName(s.name);
            if (difference.raw > 0)
                cell.SetAsString(difference.toString());
            else
                cell.Clear();
            sum = AddCurrency(sum, difference);
        }
        if (TField *total = gridRows.FindField(SumAmountField))
            total->SetAsCurrency(sum);
        gridRows.Post();
    }
    // The reset runs even when no block was open, so the next block starts from zero.
    ResetFinishedRow(finishedRow);
}

void FitDayReportPanels(QWidget *report)
{
    // Adds up the heights of the shown panels, which run from 1 with no gap; the first missing or
    // hidden panel ends the walk.
    int total = 0;
    for (int n = 1;; ++n) {
        auto *panel = FindOwnedComponentAs<QWidget>(report, DayReportPanelName(n));
        if (!panel || panel->isHidden())
            break;
        if (auto *grid = FindOwnedComponentAs<TDBGridEh>(report, DayReportGridName(panel->objectName()))) {
            const int rows = grid->dataSet() && grid->dataSet()->Active() ? grid->dataSet()->RecordCount() : 0;
            const int titleSize = FontSizeOf(grid->titleHeader() ? grid->titleHeader()->font() : grid->font());
            const int fontSize = FontSizeOf(grid->font());
            // Font sizes are in points. A title of 8, cells of 8 and 10 rows give 4×8 + 12×(2×8 +
            // 2) = 248.
            const int height = 4 * titleSize + (rows + 2) * (2 * fontSize + 2);
            grid->resize(grid->width(), height);
            panel->resize(panel->width(), grid->y() + height);
        }
        total += panel->height();
    }
    if (auto *box = FindOwnedComponentAs<QScrollArea>(report, DayReportScrollBoxName)) {
        if (QWidget *page = box->widget()) {
            // The page's minimum height is the scroll range, so every shown panel can be scrolled
            // into view.
            page->setMinimumHeight(total);
            RealignControls(page);
        }
    }
}

// ---- the whole build ------------------------------------------------------------------------

void BuildGoodsManufactureOrderDayReport(TAppContext &context, QWidget *report, const TModuleClass &module,
                                         QWidget *detailPanel, TClientDataSet &rows)
{
    // Panels are hidden first and only those used again are shown, so a build with fewer panels
    // leaves the rest hidden.
    if (!report)
        return;
    HideDayReportPanels(report);
    // The key fields are set before the active check, so later calls and painting see this
    // module's keys.
    DayReportColorKeyField = KeyFieldOf(context, module, ColorNameField);
    DayReportSizeKeyField = KeyFieldOf(context, module, SizeNameField);
    // With no rows all panels stay hidden, and fitting them brings the page's minimum height to 0.
    if (!rows.Active()) {
        FitDayReportPanels(report);
        return;
    }
    // Dates are cut to days before merging, so rows of one day merge.
    FormatOrderDateAsDayText(rows);
    // The merged set holds the merged, sorted rows; the finished set holds the open block's
    // running finished sums.
    TPooled<TRecordSet> merged = GetPooledADODataSetHandle();
    TPooled<TClientDataSet> finished = GetPooledClientDataSetHandle();
    QStringList valueFields;
    QStringList keyFields;
    MergeDayReportRows(context, module, rows, *merged, valueFields, keyFields);
    SortDayReportRows(context, module, *merged);
    // Without any panel key every row shares one panel: the first row always opens one.
    const QStringList panelKeys = GetDayReportPanelKeys(context, module, keyFields);

    int panelNo = 0;
    QString lastPanelValues;
    TClientDataSet *gridRows = nullptr;
    TPanel *panel = nullptr;
    int blockStartRow = 0;
    QString lastColorName;
    const int count = merged->RecordCount();
    for (int recNo = 1; recNo <= count; ++recNo) {
        merged->SetRecNo(recNo);
        const QString values = PanelKeyValues(*merged, panelKeys);
        // A panel starts at the first row or whenever the panel key values change.
        const bool newPanel = recNo == 1 || values != lastPanelValues;
        if (newPanel) {
            // The previous panel's last block is closed before the new panel is prepared, and its
            // grid goes back to its first row.
            if (gridRows) {
                CloseDayReportColorBlock(*gridRows, *finished, blockStartRow);
                gridRows->First();
            }
            ++panelNo;
            // When a panel cannot be prepared the build stops, and the later rows get no panel.
            if (!PrepareDayReportPanel(context, report, module, detailPanel, panelNo, *merged, gridRows, panel,
                                       panelKeys))
                break;
            // The finished set copies the grid's structure so it has the same SizeNo columns, then
            // gets one empty row.
            finished->CopyStructure(*gridRows);
            finished->Append();
            finished->Post();
            // A blockStartRow of 0 makes the first placed row open a block.
            blockStartRow = 0;
            lastColorName.clear();
            lastPanelValues = values;
        }
        // Controls are disabled around each placement so the grid is not repainted for every edit.
        gridRows->DisableControls();
        PlaceDayReportRow(context, module, *merged, *gridRows, blockStartRow, lastColorName, newPanel, *finished);
        // The last row closes its block here, since no later new panel will.
        if (recNo == count)
            CloseDayReportColorBlock(*gridRows, *finished, blockStartRow);
        gridRows->EnableControls();
    }
    // Leaves the last panel's grid on its first row, as was done for the earlier panels.
    if (gridRows && gridRows->Active() && !gridRows->IsEmpty())
        gridRows->First();
    FitDayReportPanels(report);
}

// ---- painting -------------------------------------------------------------------------------

void TReportGoodsManufactureOrderDayClass::DbGridDrawColumnCell(TDBGridEh *grid, const TGridCellPaintArgs &cell,
                                                                 TGridCellPaint &paint)
{
    // Cells outside the data set's view or the grid's columns, or with no data set or a closed
    // one, keep the default paint.
    TClientDataSet *rows = grid ? grid->dataSet() : nullptr;
    if (!rows || !rows->Active() || cell.row < 0 || cell.row >= rows->ViewCount() || cell.column < 0 ||
        cell.column >= grid->gridColumnCount())
        return;
    // Day rows store their colour key in this same column, so their kind is that key read as a
    // number; a null kind keeps the default paint.
    const int kindColumn = rows->FieldDefs().IndexOf(RowKindField(*rows));
    if (kindColumn < 0 || rows->IsNullAt(cell.row, kindColumn))
        return;
    const int kind = StrToIntZero(rows->TextAt(cell.row, kindColumn));
    TColor font;
    int steps;
    // Planned is tested first, then any positive kind, and only then Total and Unfinished; any
    // other kind keeps the default paint.
    if (kind == DayReportRowKind::Planned) {
        font = RGBColor(110, 100, 30);
        steps = 2;
    } else if (kind > 0) {
        font = RGBColor(60, 140, 40);
        steps = 3;
    } else if (kind == DayReportRowKind::Total) {
        font = RGBColor(60, 140, 40);
        steps = 2;
    } else if (kind == DayReportRowKind::Unfinished) {
        font = RGBColor(124, 50, 70);
        steps = 2;
    } else {
        return;
    }
    // The row's total a shade darker than its cells.
    if (grid->columns().at(cell.column).fieldName.compare(SumAmountField, Qt::CaseInsensitive) == 0)
        --steps;
    // The background is the font colour lightened by the step count: 3 for positive kinds, 2 for
    // the others, and one less in the SumAmount column.
    paint.fontColor = ToQColor(font);
    paint.background = ToQColor(LightenColorTimes(font, steps));
}
