/*
 * Builds the two-grid chooser, either on a host form's panel or inside its own modal dialog, and
 * moves rows between the caller's record sets through static handlers. Each handler finds the sets
 * again by the grid tags, as the note below explains. The dialog's OK handler may first run a
 * required-field check on the chosen rows, using a hidden check box that carries the check's data.
 * It then sets the OK button's tag to 1, which the dialog function reads after exec returns. Two
 * pure helpers compute the button column's geometry and the dialog's width.
 */
#include "basedata/selectmultiitem.h"

// The chooser keeps no state of its own: the handlers find the two record sets again through
// the grids the owner form holds (the source grid tagged 1, the selected grid 2), so that a
// host screen can lay the chooser on any panel and the rows moved are the caller's at once.

#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "foundation/recorditeration.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/moduledatasetroutines.h"
#include "platform/dataset/clientdataset.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/panel.h"
#include "shell/grids/modulegrid.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"

#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QSet>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The marks that FindChooserSets looks for. The tag 1 set on the OK button when it is confirmed is
// a different use of tags.
constexpr int SourceGridTag = 1;
constexpr int SelectedGridTag = 2;
// ButtonOKClick looks this name up among the owner form's components. A host form without such a
// check box skips the required check.
const QString CheckRequiredName = QStringLiteral("ckbCheckRequired");

// The read-only copies of the descriptors the source grid's columns refer to; a child of
// that grid, so they live exactly as long as its columns.
class TClonedFields final : public QObject {
public:
    explicit TClonedFields(QObject *parent) : QObject(parent) {}
    // Each copy is owned here and freed when the source grid deletes its children.
    std::vector<std::unique_ptr<TModuleFieldClass>> fields;
};

// What the OK check needs of the dialog: the field list and the metadata of its module.
// Carried by the hidden check box, as its tag.
struct TRequiredCheck {
    const TModuleMetadata *metadata = nullptr;
    QList<TModuleFieldClass *> fields;
};

struct TChooserSets {
    TClientDataSet *source = nullptr;
    TClientDataSet *selected = nullptr;
    // True only when both grids were found; every handler checks this before using either set.
    explicit operator bool() const { return source && selected; }
};

// Prefers the registered owner, then falls back to the sender's top-level window. A null sender
// gives null.
QObject *OwnerFormOf(QObject *sender)
{
    if (!sender)
        return nullptr;
    if (QObject *owner = ComponentOwner(sender))
        return owner;
    auto *widget = qobject_cast<QWidget *>(sender);
    return widget ? widget->window() : nullptr;
}

// The two record sets behind the marked grids the sender's owner form holds (the last grid
// of each mark wins).
TChooserSets FindChooserSets(QObject *sender)
{
    TChooserSets sets;
    QObject *owner = OwnerFormOf(sender);
    if (!owner)
        return sets;
    for (QObject *component : OwnedComponents(owner)) {
        auto *grid = qobject_cast<TDBGridEh *>(component);
        if (!grid || !grid->dataSource())
            continue;
        const qint64 tag = Tag(grid);
        if (tag == SourceGridTag)
            sets.source = grid->dataSource()->dataSet();
        else if (tag == SelectedGridTag)
            sets.selected = grid->dataSource()->dataSet();
    }
    return sets;
}

bool HasRows(const TClientDataSet *ds)
{
    return ds && ds->Active() && !ds->IsEmpty();
}

// Only string and integer fields take part in matching. Every other type is left out, so two rows
// that differ only in a date or an amount still match.
bool IsMatchedType(TFieldType type)
{
    switch (type) {
    case TFieldType::String:
    case TFieldType::WideString:
    case TFieldType::Shortint:
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Largeint:
        return true;
    default:
        return false;
    }
}

// The values of the named fields of the current record, one text, letter case ignored.
QString MatchText(const QList<const TField *> &fields)
{
    QStringList parts;
    for (const TField *field : fields)
        parts << (field ? field->AsString().toLower() : QString());
    // A null field gives an empty part. The parts are joined by a control character so that values
    // are kept apart: "ab" + "c" and "a" + "bc" give different texts.
    return parts.join(QChar(0x1f));
}

} // namespace

// ---- geometry ---------------------------------------------------------------------------------

TSelectMultiItemButtonLayout SelectMultiItemButtonLayout(int areaHeight, int buttonCount)
{
    // Worked example with an area of 400 and 6 buttons: slot 66, height 48, gap 18, first top 64 +
    // (400 - 396) / 2 = 66. With 2 buttons the gap of 152 is capped at 40 and the pair is centred:
    // first top 64 + (400 - 176) / 2 = 176. A count of 0 is treated as 1 so that nothing divides
    // by zero.
    TSelectMultiItemButtonLayout layout;
    const int n = std::max(buttonCount, 1);
    layout.slot = areaHeight / n;
    layout.height = 48;
    layout.gap = layout.slot - layout.height;
    // Buttons shrink before they overlap, but never below 32 pixels.
    while (layout.gap < 0 && layout.height > 32) {
        --layout.height;
        layout.gap = layout.slot - layout.height;
    }
    // If the height stops at 32 the gap can stay negative, and the buttons then overlap.
    layout.gap = std::min(layout.gap, 40);
    layout.firstTop = 64 + (areaHeight - (layout.height + layout.gap) * n) / 2;
    return layout;
}

int SelectMultiItemFormClientWidth(const QList<TModuleFieldClass *> &fieldList)
{
    // Null and hidden fields add nothing. For example, visible widths 100 and 80 give 2 * 180 +
    // 192 = 552.
    int widths = 0;
    for (const TModuleFieldClass *field : fieldList)
        if (field && field->VisibleFlag)
            widths += field->ColumnWidth;
    return 2 * widths + 192;
}

// ---- building ---------------------------------------------------------------------------------

void RemoveAlreadySelected(TClientDataSet &source, TClientDataSet &selected)
{
    // An inactive source or an empty selected set leaves nothing to remove.
    if (!source.Active() || !HasRows(&selected))
        return;
    QList<const TField *> sourceFields;
    QList<const TField *> selectedFields;
    for (int i = 0; i < source.FieldCount(); ++i) {
        const TField &field = source.Fields(i);
        if (!IsMatchedType(field.DataType()))
            continue;
        sourceFields << &field;
        // When the selected set lacks a field, the pointer is null and its part is empty. A source
        // row then matches only if its own value there is empty too.
        selectedFields << selected.FindField(field.FieldName());
    }
    if (sourceFields.isEmpty())
        return;
    // The chosen rows' values, read once; the selected set's cursor does not move.
    QSet<QString> chosen;
    {
        TQuietScope quiet(selected, TQuietScope::ReturnToRecNo);
        for (selected.First(); !selected.Eof(); selected.Next())
            chosen.insert(MatchText(selectedFields));
    }
    const int recNo = source.RecNo();
    TQuietScope quiet(source);
    // From the last row down, so that a deletion never shifts a row still to be visited.
    for (int row = source.RecordCount(); row >= 1; --row) {
        source.SetRecNo(row);
        if (chosen.contains(MatchText(sourceFields)))
            source.Delete();
    }
    // This restores the row number, not the row. After deletions above it, the same number points
    // at a later row.
    if (recNo > 0 && source.RecordCount() > 0)
        GoToRecNo(source, recNo);
}

bool CreateSelectMultiItemPanel(const TModuleMetadata &metadata, QWidget *ownerForm, QWidget *panel,
                                TClientDataSet &source, TClientDataSet &selected, bool showAddAllDeleteAll,
                                bool showMoveButtons, const QList<TModuleFieldClass *> &fieldList,
                                QMenu *sourcePopup)
{
    // For a panel 800 wide: each grid is 328 wide, the source grid spans 16 to 344, the buttons
    // 360 to 440 and the selected grid 456 to 784, with 16 pixels between the parts. The area
    // leaves 64 above the grids and 32 below.
    const int w = panel->width();
    const int h = panel->height();
    const int gridWidth = w / 2 - 72;
    const int gridTop = 64;
    const int area = h - 96;
    const int selectedLeft = w / 2 + 56;

    for (const auto &[left, text] : {std::pair{16, Tx(u"数据源")}, std::pair{selectedLeft, Tx(u"已选择的")}}) {
        TLabel *label = CreateLabel(ownerForm, panel, left, 16, gridWidth, 32, text, QString(), Qt::AlignCenter,
                                    TNotifyEvent(), false);
        SetFontSize(label, 12);
    }

    auto *sourceLink = new TDataSource(&source, ownerForm);
    TDBGridEh *sourceGrid = CreateDBGridEh(ownerForm, panel, 16, gridTop, gridWidth, area, sourceLink);
    SetTag(sourceGrid, SourceGridTag);
    sourceGrid->setSearchPanelEnabled(true);
    // The copies take the read-only flag, so the caller's descriptors stay as they are. The
    // selected grid uses the caller's descriptors directly.
    auto *clones = new TClonedFields(sourceGrid);
    std::vector<TModuleFieldClass *> sourceColumns;
    for (const TModuleFieldClass *field : fieldList) {
        if (!field)
            continue;
        clones->fields.push_back(CloneModuleField(metadata, *field));
        clones->fields.back()->ReadOnlyFlag = true;
        sourceColumns.push_back(clones->fields.back().get());
    }
    AddGridColumnsFromModuleFields(sourceGrid, sourceColumns);
    // A double click adds the current row. The grid is the sender, and FindChooserSets reaches the
    // form through it.
    connectGuarded(sourceGrid, &QAbstractItemView::doubleClicked, sourceGrid,
                   [sourceGrid](const QModelIndex &) { TSelectMultiItemObject::ButtonAddClick(sourceGrid); });
    if (sourcePopup) {
        sourceGrid->setContextMenuPolicy(Qt::CustomContextMenu);
        connectGuarded(sourceGrid, &QWidget::customContextMenuRequested, sourceGrid,
                       [sourceGrid, sourcePopup](const QPoint &at) {
                           // The request gives a point in viewport coordinates, which is mapped to
                           // the screen for the popup.
                           sourcePopup->popup(sourceGrid->viewport()->mapToGlobal(at));
                       });
    }

    auto *selectedLink = new TDataSource(&selected, ownerForm);
    TDBGridEh *selectedGrid = CreateDBGridEh(ownerForm, panel, selectedLeft, gridTop, gridWidth, area, selectedLink);
    SetTag(selectedGrid, SelectedGridTag);
    AddGridColumnsFromModuleFields(selectedGrid,
                                   std::vector<TModuleFieldClass *>(fieldList.cbegin(), fieldList.cend()));

    struct TButtonSpec {
        const char16_t *word;
        const char *key;
        int image;
        bool bold;
        void (*handler)(QObject *);
        bool shown;
    };
    // Each entry gives the caption word, the key text appended to the caption, the image index,
    // bold or not, the handler and whether it is shown. Only "添加" is bold.
    const TButtonSpec specs[] = {
        {u"添加全部", " (F2)", 92, false, &TSelectMultiItemObject::ButtonAddAllClick, showAddAllDeleteAll},
        {u"添加", " (F4)", 92, true, &TSelectMultiItemObject::ButtonAddClick, true},
        {u"删除", " (F5)", 88, false, &TSelectMultiItemObject::ButtonDeleteClick, true},
        {u"删除全部", " (F12)", 88, false, &TSelectMultiItemObject::ButtonDeleteAllClick, showAddAllDeleteAll},
        {u"上移", " (F8)", 104, false, &TSelectMultiItemObject::ButtonMoveUpClick, showMoveButtons},
        {u"下移", " (F9)", 108, false, &TSelectMultiItemObject::ButtonMoveDownClick, showMoveButtons},
    };
    // Only the shown buttons are laid out. With the dialog's flags (false, true) that makes four.
    const int count = int(std::count_if(std::begin(specs), std::end(specs), [](const TButtonSpec &s) { return s.shown; }));
    const TSelectMultiItemButtonLayout layout = SelectMultiItemButtonLayout(area, count);
    int top = layout.firstTop;
    for (const TButtonSpec &spec : specs) {
        if (!spec.shown)
            continue;
        const auto handler = spec.handler;
        // Buttons are 80 wide and centred on the panel's middle. Each handler receives the button
        // as sender.
        CreateButton(ownerForm, panel, w / 2 - 40, top, 80, layout.height,
                     Tx(spec.word) + QLatin1String(spec.key), QString(), [handler](QObject *sender) { handler(sender); },
                     spec.image, spec.bold);
        top += layout.height + layout.gap;
    }

    // Rows already chosen leave the source before the user sees it, so no row appears in both
    // grids.
    RemoveAlreadySelected(source, selected);
    return true;
}

// ---- the handlers -----------------------------------------------------------------------------

void TSelectMultiItemObject::ButtonAddClick(QObject *sender)
{
    const TChooserSets sets = FindChooserSets(sender);
    // Nothing moves unless the source has rows.
    if (sets && HasRows(sets.source))
        MoveCurrentRecord(*sets.source, *sets.selected);
}

void TSelectMultiItemObject::ButtonAddAllClick(QObject *sender)
{
    const TChooserSets sets = FindChooserSets(sender);
    if (!sets)
        return;
    // Takes the first row each time until the source is empty, so the moved rows keep their order.
    while (HasRows(sets.source)) {
        sets.source->First();
        MoveCurrentRecord(*sets.source, *sets.selected);
    }
}

void TSelectMultiItemObject::ButtonDeleteClick(QObject *sender)
{
    const TChooserSets sets = FindChooserSets(sender);
    if (sets && HasRows(sets.selected))
        MoveCurrentRecord(*sets.selected, *sets.source);
}

void TSelectMultiItemObject::ButtonDeleteAllClick(QObject *sender)
{
    const TChooserSets sets = FindChooserSets(sender);
    if (!sets)
        return;
    while (HasRows(sets.selected)) {
        sets.selected->First();
        MoveCurrentRecord(*sets.selected, *sets.source);
    }
}

// The current chosen row trades its values with the row above (or below); the cursor stays
// on the same row number, which then holds the other row.
void TSelectMultiItemObject::ButtonMoveUpClick(QObject *sender)
{
    const TChooserSets sets = FindChooserSets(sender);
    // Only an active selected set is required. What happens on an empty set or at either end is up
    // to SwapRecordWithNeighbour.
    if (sets && sets.selected->Active())
        SwapRecordWithNeighbour(*sets.selected, false, QString());
}

void TSelectMultiItemObject::ButtonMoveDownClick(QObject *sender)
{
    const TChooserSets sets = FindChooserSets(sender);
    if (sets && sets.selected->Active())
        SwapRecordWithNeighbour(*sets.selected, true, QString());
}

void TSelectMultiItemObject::ButtonOKClick(QObject *sender)
{
    // The check box exists only in dialogs built by ShowSelectMultiItemForm; for other owners the
    // required check is skipped.
    QObject *owner = OwnerFormOf(sender);
    auto *check = owner ? FindOwnedComponentAs<QCheckBox>(owner, CheckRequiredName) : nullptr;
    if (check && check->isChecked()) {
        const TChooserSets sets = FindChooserSets(sender);
        if (!sets)
            return;
        // The tag points to a local of ShowSelectMultiItemForm, which stays valid only while its
        // exec runs.
        const TRequiredCheck *required = TagObject<TRequiredCheck>(check);
        // The first descriptor gives the module and table, and only the listed field names are
        // passed as columns. A non-empty error text is shown and keeps the dialog open.
        if (required && required->metadata && !required->fields.isEmpty() && required->fields.first()) {
            const TModuleFieldClass &first = *required->fields.first();
            QStringList columns;
            for (const TModuleFieldClass *field : required->fields)
                if (field)
                    columns << field->FieldName;
            TModuleFieldClass *failed = nullptr;
            const QString error = CheckRequiredFields(*required->metadata, first.ModuleNo, first.TableNo,
                                                      *sets.selected, failed, &columns);
            if (!error.isEmpty()) {
                ShowHintMessage(error);
                return;
            }
        }
    }
    // The sender is the OK button. ShowSelectMultiItemForm reads this tag after exec to decide its
    // result.
    if (sender)
        SetTag(sender, 1);
    if (auto *dialog = qobject_cast<QDialog *>(owner))
        dialog->accept();
    else if (auto *form = qobject_cast<QWidget *>(owner))
        form->close();
}

// ---- the dialog -------------------------------------------------------------------------------

bool ShowSelectMultiItemForm(const TModuleMetadata &metadata, const QString &caption, TClientDataSet &source,
                             TClientDataSet &selected, const QList<TModuleFieldClass *> &fieldList,
                             bool checkRequired, const QList<TSelectMultiItemButton> &extraButtons,
                             QMenu *sourcePopup)
{
    // Parented to the main form. The unique pointer deletes the dialog and everything on it when
    // the function returns.
    auto form = std::make_unique<QDialog>(FindMainForm());
    form->setObjectName(QStringLiteral("frmSelectMultiItem"));
    form->setWindowTitle(caption);
    // The width comes from the listed fields, and the height is fixed at 560.
    form->resize(SelectMultiItemFormClientWidth(fieldList), 560);
    TPanel *bottom = CreatePanel(form.get(), form.get(), 0, 0, form->width(), 56, TAlign::Bottom);
    TPanel *client = CreatePanel(form.get(), form.get(), 0, 0, form->width(), form->height() - 56, TAlign::Client);
    // The panels take their sizes before anything is placed on them (no show needed).
    RealignControls(form.get());

    QDialog *dialog = form.get();
    // Only ButtonOKClick sets the OK tag to 1. Cancel closes the form through the general routine,
    // so the result is then false.
    TButton *ok = CreateOKCancelButtons(
        dialog, bottom, bottom->width() / 2 - 64, 8, [](QObject *s) { TSelectMultiItemObject::ButtonOKClick(s); },
        [](QObject *s) { TGeneralFormObject::ClickToCloseForm(s); });
    const QString okCaption = QStringLiteral("OK (Ctrl+Enter)");
    ok->setText(okCaption);
    SetHint(ok, okCaption);

    // A local that lives until this function returns; the check box holds only its address.
    TRequiredCheck required{&metadata, fieldList};
    auto *check = new QCheckBox(bottom);
    RegisterOwnedComponent(dialog, check);
    SetComponentName(check, CheckRequiredName);
    // The box is hidden and only carries the flag and the check's data.
    check->setChecked(checkRequired);
    check->hide();
    SetTagObject(check, &required);

    // Extra buttons are placed from right to left, starting 32 pixels left of OK with 16 between
    // them, which keeps their list order on screen. With OK at x = 300 and widths [80, 100], the
    // second goes to 152 and the first to 56.
    int x = ok->x() - 32;
    for (auto it = extraButtons.crbegin(); it != extraButtons.crend(); ++it) {
        x -= it->width + 16;
        // The handler is copied into the button, so the button does not depend on the list. A null
        // handler makes the click do nothing.
        const std::function<void()> onClick = it->onClick;
        CreateButton(dialog, bottom, x, ok->y(), it->width, ok->height(), it->caption, it->helpKeyword,
                     [onClick](QObject *) {
                         if (onClick)
                             onClick();
                     },
                     it->imageIndex, false);
    }

    // Add All and Delete All are hidden here; the move buttons are shown.
    CreateSelectMultiItemPanel(metadata, dialog, client, source, selected, false, true, fieldList, sourcePopup);
    InitGeneralForm(dialog);
    dialog->exec();
    return Tag(ok) == 1;
}
