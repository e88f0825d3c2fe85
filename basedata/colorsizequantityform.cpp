/*
 * A modal dialog where the quantities of one goods are entered in a matrix of colours (rows) by
 * sizes (columns). Each show refreshes the cached SKU table, copies every SKU of GoodsNo into
 * ResultDataSet, builds the matrix with one currency column per size, and records which colour and
 * size pairs have an SKU. QuantityList, when given, prefills the matrix. Cells without an SKU are
 * greyed, cannot be edited and are cleared when changed; every change updates the row sum and the
 * largest quantity that drives the cell shading. OK turns the matrix back into ResultDataSet rows
 * and drops those without a positive quantity. One dialog per context is kept and reused through
 * ColorSizeQuantityForm.
 */
#include "basedata/colorsizequantityform.h"

#include "basedata/colorsizetable.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "foundation/fieldfunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/objectpool.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/captionfit.h"
#include "foundation/widgets/colorpalette.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/translation.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/moduleclass.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/button.h"
#include "platform/widgets/color.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/grids/modulegrid.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/shelltext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString SkuModuleCode = QStringLiteral("frmGoodsSKU");
const QString QuantityField = QStringLiteral("Quantity");
const QString SizeNoPrefix = QStringLiteral("SizeNo");
const QString SumAmountField = QStringLiteral("SumAmount");
// The starting client size; FitFormToMatrix resizes the dialog once a matrix is loaded.
constexpr int ClientWidth = 744;
constexpr int ClientHeight = 362;
constexpr int TitleHeight = 88;
constexpr int MemoHeight = 40;
constexpr int GridFontPoints = 10;
constexpr int GridRowHeight = 24;
// $A0A0FF: a light red, the colour of the largest quantities.
constexpr TColor QuantityBaseColor = 10526975;
// LightenTimesOf gives 0 (the base colour, for the largest quantity) up to 7 lightenings.
constexpr int LighteningSteps = 8;

// "SizeNo12" counts as a size column, in any letter case; the bare "SizeNo" field of the SKU rows
// does not.
bool IsSizeFieldName(const QString &name)
{
    return name.startsWith(SizeNoPrefix, Qt::CaseInsensitive) && name.size() > SizeNoPrefix.size();
}

// The grid of the matrix: a cell with no SKU behind it opens no editor.
class TQuantityGrid final : public TDBGridEh {
public:
    using TDBGridEh::TDBGridEh;
    // Called with the view row and the grid column, which the callback treats as a field index of
    // the matrix; when it is empty, every cell may open an editor.
    std::function<bool(int row, int fieldIndex)> CanEditCell;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override
    {
        // A false answer refuses the editor; every other check stays with the base grid.
        if (index.isValid() && CanEditCell && !CanEditCell(index.row(), index.column()))
            return false;
        return TDBGridEh::edit(index, trigger, event);
    }
};

// The dialog kept between uses, with the context it was made for. The QPointer turns null when the
// dialog is destroyed elsewhere, for example together with the main window.
struct TSharedQuantityForm {
    QPointer<TfrmInputGoodsColorSizeQuantity> form;
    TAppContext *context = nullptr;
};

TSharedQuantityForm &shared()
{
    static TSharedQuantityForm s;
    return s;
}

} // namespace

TfrmInputGoodsColorSizeQuantity::TfrmInputGoodsColorSizeQuantity(TAppContext &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmInputGoodsColorSizeQuantity"));
    resize(ClientWidth, ClientHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlGoodsSKUTitle = CreatePanel(this, this, 0, 0, ClientWidth, TitleHeight, TAlign::Top);
    pnlGoodsSKUTitle->setObjectName(QStringLiteral("pnlGoodsSKUTitle"));
    pnlGoodsSKUTitle->setFixedHeight(TitleHeight);
    layout->addWidget(pnlGoodsSKUTitle);
    lblGoodsCode = CreateLabel(this, pnlGoodsSKUTitle, 16, 12, 60, 24, QStringLiteral("商品编号"), QString(),
                               Qt::AlignRight | Qt::AlignVCenter, TNotifyEvent(), false);
    lblGoodsCode->setObjectName(QStringLiteral("lblGoodsCode"));
    edtGoodsCode = CreateEdit(this, pnlGoodsSKUTitle, 84, 10, 160, 26, QVariant(), QStringLiteral("edtGoodsCode"),
                              QString(), QString(), QString(), false, true, false, TKeyEvent(), QString());
    lblGoodsName = CreateLabel(this, pnlGoodsSKUTitle, 256, 12, 60, 24, QStringLiteral("商品名称"), QString(),
                               Qt::AlignRight | Qt::AlignVCenter, TNotifyEvent(), false);
    lblGoodsName->setObjectName(QStringLiteral("lblGoodsName"));
    edtGoodsName = CreateEdit(this, pnlGoodsSKUTitle, 324, 10, 240, 26, QVariant(), QStringLiteral("edtGoodsName"),
                              QString(), QString(), QString(), false, true, false, TKeyEvent(), QString());
    for (QLineEdit *edit : {edtGoodsCode, edtGoodsName}) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, ToQColor(TColors::BtnFace));
        palette.setColor(QPalette::Text, ToQColor(TColors::GrayText));
        edit->setPalette(palette);
    }

    Panel4 = CreatePanel(this, this, 0, TitleHeight, ClientWidth, ClientHeight - TitleHeight, TAlign::Client);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    layout->addWidget(Panel4, 1);
    auto *inner = new QVBoxLayout(Panel4);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    TRecordSet *matrix = nullptr;
    CreateADODataSetWithSource(this, dsColorSize, matrix);
    dtsColorSize = matrix;
    // The size fields exist only once the matrix is built and opened, so their change handlers are
    // attached in AfterOpen.
    dtsColorSize->AfterOpen = [this](TClientDataSet &) { dtsColorSizeAfterOpen(); };
    auto *grid = new TQuantityGrid(Panel4);
    grid->setObjectName(QStringLiteral("dbgGoodsSKU"));
    grid->setDataSource(dsColorSize);
    grid->setFooterRowCount(1);
    grid->setColumns({MakeGridColumn(QStringLiteral("ColorName"), QStringLiteral("颜色名称"), 120)});
    grid->CanEditCell = [this](int row, int fieldIndex) {
        // Outside an open matrix or its field range, the check leaves the decision to the base
        // grid.
        if (!dtsColorSize->Active() || fieldIndex < 0 || fieldIndex >= dtsColorSize->FieldCount())
            return true;
        const QString name = dtsColorSize->Fields(fieldIndex).FieldName();
        // Columns other than sizes stay editable; a size cell is editable only when its colour and
        // size have an SKU.
        return !IsSizeFieldName(name) || CellHasSku(row, name);
    };
    dbgGoodsSKU = grid;
    inner->addWidget(dbgGoodsSKU, 1);
    // Stays hidden until ApplyQuantityList finds quantities that fit no cell.
    memoOther = CreateMemo(this, Panel4, 0, 0, ClientWidth, MemoHeight, QVariant(), true);
    memoOther->setObjectName(QStringLiteral("memoOther"));
    memoOther->setFixedHeight(MemoHeight);
    memoOther->hide();
    inner->addWidget(memoOther);
    dbgGoodsSKU->setCellPaintHandler(
        [this](TDBGridEh *g, const TGridCellPaintArgs &cell, TGridCellPaint &paint) {
            dbgGoodsSKUDrawColumnCell(g, cell, paint);
        });

    // Owned by the dialog and freed in the destructor; it holds the rows the dialog confirms.
    ResultDataSet = new TClientDataSet();
    FormCreate();
}

TfrmInputGoodsColorSizeQuantity::~TfrmInputGoodsColorSizeQuantity()
{
    delete ResultDataSet;
}

void TfrmInputGoodsColorSizeQuantity::FormCreate()
{
    // Grows from zero to the width the title needs. FitFormToMatrix never makes the dialog
    // narrower than this, unless the screen itself is narrower.
    FormMinWidth = 0;
    lblGoodsCode->setText(Tx(u"商品编号"));
    lblGoodsName->setText(Tx(u"商品名称"));
    // Captions placed for Chinese text get the room their translation needs.
    if (TranslationEnabled())
        FitCaptionsToText(pnlGoodsSKUTitle);
    // This is the right edge of the name edit plus 32 px; at its placed position (x 324, width
    // 240) that is 596.
    FormMinWidth = std::max(FormMinWidth, edtGoodsName->x() + edtGoodsName->width() + 32);
    // The buttons sit 128 px right of the name edit's left edge and 4 px below it; Cancel rejects
    // the dialog.
    btnOK = CreateOKCancelButtons(
        this, pnlGoodsSKUTitle, edtGoodsName->x() + 128, edtGoodsName->y() + edtGoodsName->height() + 4,
        [this](QObject *) { btnOKClick(); }, [this](QObject *) { reject(); });
    // When this number is not positive, the cache is neither refreshed nor used to shape the
    // result rows.
    GoodsSKU_ModuleNo = Context().Metadata.Modules.GetModuleNoByCode(SkuModuleCode);
    AssignBaseImages(this);
    QFont font = dbgGoodsSKU->font();
    font.setPointSize(GridFontPoints);
    dbgGoodsSKU->setFont(font);
    dbgGoodsSKU->horizontalHeader()->setFont(font);
    dbgGoodsSKU->setRowHeight(GridRowHeight);
    InitGeneralForm(this);
}

// The fields of the SKU list's rows, with their types and sizes, and a "Quantity" like its
// sale price. The structure is the one the list makes from the cached SKU table, taken
// here without making and showing that list.
void TfrmInputGoodsColorSizeQuantity::CreateResultDataSet()
{
    // It stays empty without a cache or an SKU module, and then the result has only the Quantity
    // field.
    TClientDataSet listShape;
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    if (cache && GoodsSKU_ModuleNo > 0) {
        TBaseDataRecordSet *cached = nullptr;
        TClientDataSet source;
        if (cache->GetCachedBaseDataSet(GoodsSKU_ModuleNo, cached) && cached && cached->Active())
            source.CopyStructure(*cached);
        TModuleDataLoader(*cache).ReshapeModuleData(GoodsSKU_ModuleNo, 1, listShape, source);
    }
    ResultDataSet->Close();
    TFieldDefs &defs = ResultDataSet->FieldDefs();
    defs.Clear();
    const TFieldDef *salePrice = nullptr;
    for (const TFieldDef &def : listShape.FieldDefs()) {
        TFieldDef copy = def;
        // Required and read-only are cleared so the load and ConfirmQuantities can write and post
        // any field.
        copy.Required = false;
        copy.ReadOnly = false;
        defs.Add(copy);
        if (def.Name.compare(QStringLiteral("SalePrice"), Qt::CaseInsensitive) == 0)
            salePrice = &def;
    }
    if (!defs.Find(QuantityField)) {
        TFieldDef quantity;
        // Quantity takes SalePrice's type and size but not its label; without SalePrice it is a
        // plain Currency field.
        if (salePrice)
            quantity = *salePrice;
        else
            quantity.DataType = TFieldType::Currency;
        quantity.Name = QuantityField;
        quantity.Required = false;
        quantity.ReadOnly = false;
        quantity.DisplayLabel.clear();
        defs.Add(quantity);
    }
    ResultDataSet->CreateDataSet();
    ResultDataSet->SetLogChanges(false);
}

void TfrmInputGoodsColorSizeQuantity::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows coming from show() or exec() reload the matrix. A show sent by the window system,
    // such as a restore from minimised, keeps the quantities already entered.
    if (!event->spontaneous())
        FormShow();
}

void TfrmInputGoodsColorSizeQuantity::FormShow()
{
    // Reset here so that a dialog closed any way other than OK reports no confirmation.
    IsOK = false;
    btnOK->setEnabled(CanEdit);
    dbgGoodsSKU->setReadOnly(!CanEdit);
    setWindowTitle((CanEdit ? Tx(u"输入") : Tx(u"查看")) + QStringLiteral("【") + QuantityFieldCaption +
                   QStringLiteral("】"));
    LoadColorSizeMatrix();
}

void TfrmInputGoodsColorSizeQuantity::LoadColorSizeMatrix()
{
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    MaxQuantity = TCurrency();
    QuantityArray.clear();
    m_skuKeys.clear();
    if (cache && GoodsSKU_ModuleNo > 0) {
        TBaseDataRecordSet *cached = nullptr;
        // The cache is refreshed before reading, so SKUs added since the last show appear.
        cache->RefreshCachedBaseDataSet(GoodsSKU_ModuleNo, cached);
    }
    // The result structure is built at the first load only; later loads just empty it.
    if (!ResultDataSet->Active())
        CreateResultDataSet();
    ResultDataSet->EmptyDataSet();
    TPooled<TRecordSet> sizes = GetPooledADODataSetHandle();
    // The sizes set copies the result's structure so that it has the SizeNo field filled below.
    sizes->CopyStructure(*ResultDataSet);

    // Every SKU of the goods in cache order; the sizes in the order they first appear.
    {
        TQuietScope quietResult(*ResultDataSet);
        TQuietScope quietSizes(*sizes);
        std::vector<std::pair<TField *, const TField *>> pairs;
        bool paired = false;
        QSet<QString> seenSizes;
        TField *resultSize = ResultDataSet->FindField(SizeNoPrefix);
        ForEachCachedSkuOfGoods(Context(), GoodsNo, [&](TClientDataSet &sku) {
            // Result fields are paired with same-named SKU fields at the first SKU, and that
            // pairing serves every later one. Fields the SKU rows lack stay empty.
            if (!paired) {
                for (int i = 0; i < ResultDataSet->FieldCount(); ++i)
                    if (const TField *from = sku.FindField(ResultDataSet->Fields(i).FieldName()))
                        pairs.emplace_back(&ResultDataSet->Fields(i), from);
                paired = true;
            }
            ResultDataSet->Append();
            for (const auto &[to, from] : pairs)
                to->SetAsVariant(from->AsVariant());
            ResultDataSet->Post();
            const QString sizeNo = resultSize ? resultSize->AsString() : QString();
            // Sizes are compared case-folded, so "m" and "M" count as one size, kept in the
            // spelling seen first.
            if (!seenSizes.contains(sizeNo.toCaseFolded())) {
                seenSizes.insert(sizeNo.toCaseFolded());
                sizes->Append();
                sizes->FieldByName(SizeNoPrefix).SetAsString(sizeNo);
                sizes->Post();
            }
            return true;
        });
    }

    ClearGridColumns(dbgGoodsSKU);
    // One Currency column is made per distinct size; m_sizeFields takes those field names from the
    // comma-separated SizeFieldList.
    CreateColorSizeTableFields(*dtsColorSize, *sizes, TFieldType::Currency, {}, true, SizeFieldList);
    m_sizeFields = SizeFieldList.isEmpty() ? QStringList() : SizeFieldList.split(u',');
    SetColorSizeGridCaptions(Context(), *dbgGoodsSKU, *dtsColorSize, FirstSizeColumnIndex, LastSizeColumnIndex);

    // Reference fields of the rows are filled from the cache before the rows are read below; an
    // empty result skips this.
    if (cache && !ResultDataSet->IsEmpty())
        if (const TModuleClass *module = Context().Metadata.Modules.GetModuleByNo(GoodsSKU_ModuleNo))
            TReferenceFiller(*cache).FillDataSetReferenceFields(*module, 1, *ResultDataSet);
    ResultDataSet->First();
    // The title shows the first SKU's goods code and name; a goods without SKUs leaves both empty.
    edtGoodsCode->setText(ResultDataSet->IsEmpty() ? QString() : GetFieldText(*ResultDataSet, QStringLiteral("GoodsCode")));
    edtGoodsName->setText(ResultDataSet->IsEmpty() ? QString() : GetFieldText(*ResultDataSet, QStringLiteral("GoodsName")));
    // Each SKU adds the key "colour,size". For example, colour 3 with size 12 gives "3,12", the
    // key that CellHasSku and ApplyQuantityList look up.
    for (int pos = 0; pos < ResultDataSet->ViewCount(); ++pos) {
        ResultDataSet->SetRecNo(pos + 1);
        m_skuKeys.insert(GetFieldText(*ResultDataSet, QStringLiteral("ColorNo")) + u',' +
                         GetFieldText(*ResultDataSet, SizeNoPrefix));
    }

    AddColorRowToColorSizeTable(*ResultDataSet, *dtsColorSize, QuantityField);
    // When the grid's size columns are known, they are counted from first to last; columns 2 to 5
    // give 4. Otherwise the number of size fields is used.
    const int sizeColumns =
        FirstSizeColumnIndex >= 0 ? LastSizeColumnIndex - FirstSizeColumnIndex + 1 : int(m_sizeFields.size());
    // Sized as matrix rows by size columns, the grid that OnSizeCellChange indexes.
    CurrencyArray2DInit(QuantityArray, dtsColorSize->RecordCount(), sizeColumns);
    MaxQuantity = TCurrency();

    if (ApplyQuantityList()) {
        // Nothing to choose: confirmed at once, closed as soon as the dialog is up.
        if (btnOK->isEnabled())
            ConfirmQuantities();
        // The close is deferred to the event loop, since the modal loop has not started during the
        // show. A dialog hidden meanwhile is left alone.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                done(IsOK ? QDialog::Accepted : QDialog::Rejected);
        });
    }
    dtsColorSize->First();
    // The dialog is sized after the rows are loaded, because its height follows the row count.
    FitFormToMatrix();
    dbgGoodsSKU->setFocus();
}

bool TfrmInputGoodsColorSizeQuantity::ApplyQuantityList()
{
    QString other;
    bool confirmed = false;
    // Lines read "colour,size=quantity"; "3,12=5" puts 5 into colour 3's SizeNo12 cell. Everything
    // after the first "=" is the quantity, and everything after the first "," is the size.
    if (QuantityList) {
        TBaseDataCache *cache = BaseFormCacheOf(Context());
        const TModuleClass *colorModule = Context().Metadata.Modules.GetModuleByCode(QStringLiteral("frmColor"));
        const TModuleClass *sizeModule = Context().Metadata.Modules.GetModuleByCode(QStringLiteral("frmSize"));
        for (const QString &line : *QuantityList) {
            const QString name = line.section(u'=', 0, 0);
            const QString quantity = line.section(u'=', 1);
            const QString colorNo = name.section(u',', 0, 0);
            const QString sizeNo = name.section(u',', 1);
            const QString fieldName = SizeNoPrefix + sizeNo;
            TField *cell = dtsColorSize->FindField(fieldName);
            // A cell fits when the matrix has its colour and size and an SKU stands behind it.
            if (cell && m_skuKeys.contains(colorNo + u',' + sizeNo) &&
                dtsColorSize->Locate(QStringLiteral("ColorNo"), QVariant(colorNo), TLocateOption::CaseInsensitive)) {
                dtsColorSize->Edit();
                cell->SetAsCurrency(StrToCurrZero(quantity));
                dtsColorSize->Post();
                continue;
            }
            // A line that fits no cell is kept as text instead: colour name, size name and
            // quantity, joined with full-width commas into the memo.
            QString colorName;
            QString sizeName;
            if (cache && colorModule)
                cache->GetCachedNameByKeyString(colorModule->ModuleNo, colorNo, colorName);
            if (cache && sizeModule)
                cache->GetCachedNameByKeyString(sizeModule->ModuleNo, sizeNo, sizeName);
            if (!other.isEmpty())
                other += QStringLiteral("，");
            other += colorName + u' ' + sizeName + QStringLiteral(": ") + quantity;
        }
    } else if (m_sizeFields.size() == 1 && dtsColorSize->RecordCount() == 1) {
        dtsColorSize->First();
        dtsColorSize->Edit();
        dtsColorSize->FieldByName(m_sizeFields.front()).SetAsCurrency(TCurrency::fromInt(1));
        dtsColorSize->Post();
        confirmed = true;
    }
    memoOther->setVisible(!other.isEmpty());
    memoOther->setPlainText(other.isEmpty() ? QString()
                                            : Tx(u"其它") + QStringLiteral("【") + Tx(u"颜色") + QStringLiteral(" - ") +
                                                  Tx(u"尺码") + QStringLiteral("】：") + other);
    return confirmed;
}

void TfrmInputGoodsColorSizeQuantity::dtsColorSizeAfterOpen()
{
    // Only size columns are hooked; the sum and colour columns change without recalculation.
    for (int i = 0; i < dtsColorSize->FieldCount(); ++i) {
        TField &field = dtsColorSize->Fields(i);
        if (IsSizeFieldName(field.FieldName()))
            field.OnChange = [this](TField &changed) { OnSizeCellChange(changed); };
    }
}

void TfrmInputGoodsColorSizeQuantity::OnSizeCellChange(TField &field)
{
    // RecNo is 1-based, so the first colour row is index 0 of QuantityArray.
    const int row = dtsColorSize->RecNo() - 1;
    // No SKU behind the cell: it holds nothing, so no quantity can reach an order without one.
    if (!field.IsNull() && !CellHasSku(dtsColorSize->CurrentViewPos(), field.FieldName()))
        SetFieldNullSilently(field);
    // The field's position among the size fields, or -1 for a field not among them, which skips
    // the array update.
    const int column = int(m_sizeFields.indexOf(field.FieldName()));
    if (row >= 0 && size_t(row) < QuantityArray.size() && column >= 0 &&
        size_t(column) < QuantityArray[size_t(row)].size())
        QuantityArray[size_t(row)][size_t(column)] = field.AsCurrency();
    // Adds every size cell of the current colour row in raw units, so the sum has no rounding; for
    // example, 2 and 3 give a SumAmount of 5.
    TCurrency total;
    for (const QString &name : m_sizeFields)
        if (const TField *cell = dtsColorSize->FindField(name))
            total.raw += cell->AsCurrency().raw;
    if (TField *sum = dtsColorSize->FindField(SumAmountField))
        SetFieldCurrencySilently(*sum, total);
    TCurrency lowest;
    TCurrency highest;
    // MaxQuantity becomes the largest cell of the whole matrix as recorded in QuantityArray, the
    // scale the shading uses.
    CurrencyArray2DMinMax(QuantityArray, lowest, highest);
    MaxQuantity = highest;
}

bool TfrmInputGoodsColorSizeQuantity::CellHasSku(int row, const QString &sizeFieldName) const
{
    // The row is a view position; a closed matrix or a row out of range has no SKU.
    if (!dtsColorSize->Active() || row < 0 || row >= dtsColorSize->ViewCount())
        return false;
    const int colorColumn = dtsColorSize->FieldDefs().IndexOf(QStringLiteral("ColorNo"));
    if (colorColumn < 0)
        return false;
    // The size number is the field name after "SizeNo"; colour 3 in field "SizeNo12" looks up
    // "3,12".
    return m_skuKeys.contains(dtsColorSize->TextAt(row, colorColumn) + u',' +
                              sizeFieldName.mid(SizeNoPrefix.size()));
}

int TfrmInputGoodsColorSizeQuantity::LightenTimesOf(TCurrency value) const
{
    // Without a positive maximum, or for an empty or non-positive cell, the base colour is used.
    if (MaxQuantity.raw <= 0 || value.raw <= 0)
        return 0;
    // Ceil((max - value) * 8 / max) - 1, in exact integers.
    const __int128 gap = __int128(MaxQuantity.raw) - value.raw;
    // A value at or above the maximum keeps the base colour.
    if (gap <= 0)
        return 0;
    // Worked example: max 100 and value 30 give a gap of 70; (560 + 99) / 100 = 6, so the result
    // is 5. Value 99 gives 0 and value 1 gives 7. The 128-bit product cannot overflow for large
    // raw amounts.
    const __int128 steps = (gap * LighteningSteps + MaxQuantity.raw - 1) / MaxQuantity.raw;
    return int(std::max<__int128>(steps - 1, 0));
}

void TfrmInputGoodsColorSizeQuantity::dbgGoodsSKUDrawColumnCell(TDBGridEh *grid, const TGridCellPaintArgs &cell,
                                                                TGridCellPaint &paint)
{
    if (!grid || cell.column < 0 || cell.column >= grid->gridColumnCount() || !dtsColorSize->Active())
        return;
    const QString name = grid->columns().at(cell.column).fieldName;
    const int field = dtsColorSize->FieldDefs().IndexOf(name);
    if (field < 0)
        return;
    // The colour code cell is painted in the colour's BackgroundColor, with a text colour that
    // contrasts with it.
    if (name.compare(QStringLiteral("ColorCode"), Qt::CaseInsensitive) == 0) {
        const int background = dtsColorSize->FieldDefs().IndexOf(QStringLiteral("BackgroundColor"));
        if (background >= 0 && !dtsColorSize->IsNullAt(cell.row, background)) {
            const TColor color = TColor(dtsColorSize->ValueAt(cell.row, background).toInt());
            paint.background = ToQColor(color);
            paint.fontColor = ToQColor(GetContrastTextColor(color));
        }
    } else if (name.compare(SumAmountField, Qt::CaseInsensitive) == 0) {
        paint.bold = true;
    } else if (IsSizeFieldName(name)) {
        if (!CellHasSku(cell.row, name)) {
            // No SKU behind it: an empty, greyed cell.
            paint.ownerDrawn = true;
            if (cell.painter)
                cell.painter->fillRect(cell.rect, ToQColor(TColors::BtnFace));
            return;
        }
        const TCurrency value = dtsColorSize->IsNullAt(cell.row, field)
                                    ? TCurrency()
                                    : StrToCurrZero(dtsColorSize->TextAt(cell.row, field));
        // Smaller quantities are painted lighter; the largest quantity gets the full base colour.
        if (value.raw > 0 && MaxQuantity.raw > 0)
            paint.background = ToQColor(LightenColorTimes(QuantityBaseColor, LightenTimesOf(value)));
    }
}

void TfrmInputGoodsColorSizeQuantity::FitFormToMatrix()
{
    const int columns = dbgGoodsSKU->gridColumnCount();
    const int firstWidth = columns > 0 ? dbgGoodsSKU->columns().at(0).width : 0;
    // Fallback limits too large to bind when no screen is found.
    int screenWidth = 1 << 20;
    int workHeight = 1 << 20;
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        screenWidth = s->geometry().width();
        workHeight = s->availableGeometry().height();
    }
    // Every column is assumed as wide as the first, plus 128 px: 5 columns of 120 give 728. The
    // result is raised to FormMinWidth and capped at the screen width.
    const int width = std::clamp(firstWidth * columns + 128, std::min(FormMinWidth, screenWidth), screenWidth);
    // The height allows two rows more than the colours, plus the title and 256 px. For 3 colours
    // with 24 px rows and an 88 px title, that is 5 × 24 + 88 + 256 = 464, capped at the work
    // area.
    const int height =
        std::min((dtsColorSize->RecordCount() + 2) * dbgGoodsSKU->rowHeight() + pnlGoodsSKUTitle->height() + 256,
                 workHeight);
    resize(width, height);
}

void TfrmInputGoodsColorSizeQuantity::btnOKClick()
{
    // The click is ignored while the button is hidden or disabled, as in view mode, where FormShow
    // disables it.
    if (!IsControlVisibleEnabled(btnOK))
        return;
    ConfirmQuantities();
    accept();
}

void TfrmInputGoodsColorSizeQuantity::ConfirmQuantities()
{
    QString errorText;
    // The matrix goes back into the result rows through their Quantity field.
    ConvertColorSizeTableToRows(Context(), *ResultDataSet, *dtsColorSize, QuantityField, errorText);
    {
        TQuietScope quiet(*ResultDataSet);
        TField &quantity = ResultDataSet->FieldByName(QuantityField);
        TField *checked = ResultDataSet->FindField(QStringLiteral("CheckedFlag"));
        // From the last row down, so a deletion never shifts a row still to be visited.
        for (int n = ResultDataSet->RecordCount(); n >= 1; --n) {
            ResultDataSet->SetRecNo(n);
            // Rows with zero, empty or negative quantity are dropped.
            if (quantity.AsCurrency().raw <= 0) {
                ResultDataSet->Delete();
                continue;
            }
            // Each kept row is marked checked when the rows have a CheckedFlag field.
            if (checked) {
                ResultDataSet->Edit();
                checked->SetAsBoolean(true);
                ResultDataSet->Post();
            }
        }
    }
    ResultDataSet->First();
    // Set only here, so IsOK is true only after a confirmation.
    IsOK = true;
}

// ---- the shared instance --------------------------------------------------------------------

TfrmInputGoodsColorSizeQuantity *ColorSizeQuantityForm(TAppContext &context)
{
    TSharedQuantityForm &s = shared();
    // The dialog is reused only for the same context; another context frees the old dialog and
    // makes a new one.
    if (s.form && s.context == &context)
        return s.form;
    FreeColorSizeQuantityForm();
    // A window of the main window, freed with it (or when the application quits).
    auto *form = new TfrmInputGoodsColorSizeQuantity(context, context.MainWindow);
    s.form = form;
    s.context = &context;
    // The form is the connection's context object, so the connection ends with the form.
    if (QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, form,
                         [] { FreeColorSizeQuantityForm(); });
    return form;
}

TfrmInputGoodsColorSizeQuantity *ExistingColorSizeQuantityForm()
{
    // Null when no dialog was made or it was freed; this call makes none.
    return shared().form;
}

void FreeColorSizeQuantityForm()
{
    TSharedQuantityForm &s = shared();
    // With no dialog the delete does nothing; the context is cleared so the next request makes a
    // new dialog.
    delete s.form.data();
    s.form = nullptr;
    s.context = nullptr;
}
