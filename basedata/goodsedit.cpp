/*
 * Edits one goods record and adds a colour band under the base fields: a list of colours still on
 * offer, the btnAdd, btnAddAll and btnDelete buttons that move rows between that list and a
 * colour-by-size matrix, and the matrix, whose cells take typed SKU codes. Opening the record runs
 * OpenThisDataset and then GoodsDetailAfterOpen. Together they rebuild the matrix for the goods'
 * size type, load the goods' SKU rows from the server, put their colours into the matrix and drop
 * those colours from the offered list. A change of SizeTypeNo runs the same rebuild. Saving runs
 * CheckRecordBeforeSave, which normalises the shelf-life fields, makes sure there is a colour,
 * turns the matrix into SKU rows and checks them for duplicates both here and on the server.
 * CallSaveRecord then builds the rows again and sends the goods and its SKU rows to the server in
 * one call.
 */
#include "basedata/goodsedit.h"

#include "basedata/basedatapicker.h"
#include "basedata/clientgoods.h"
#include "basedata/datarow.h"
#include "basedata/colorsizetable.h"
#include "foundation/datasetfunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/programclock.h"
#include "foundation/recorditeration.h"
#include "foundation/widgets/colorpalette.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/translation.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetguard.h"
#include "platform/dataset/field.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/button.h"
#include "platform/widgets/color.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "server/basedatacalls.h"
#include "server/interfacehints.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/shelltext.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <algorithm>
#include <QShowEvent>
#include <QTimer>

namespace {

// Module codes looked up in the metadata each time one is needed; the lookup gives null when the
// module is absent.
const QString ColorModuleCode = QStringLiteral("frmColor");
const QString SizeModuleCode = QStringLiteral("frmSize");
const QString SkuModuleCode = QStringLiteral("frmGoodsSKU");
const QString SizeTypeField = QStringLiteral("SizeTypeNo");
const QString SkuField = QStringLiteral("SKU");

// The form grows by this height when the band is made and shrinks by it again when the band stays
// hidden.
constexpr int BandHeight = 200;
constexpr int ColorPanelWidth = 192, TitleHeight = 41, OperatingWidth = 80;
constexpr int MoveButtonHeight = 40;
constexpr int AddImage = 92, AddAllImage = 96, DeleteImage = 88;
// The move buttons are 40 px high at these tops, so they stack with no gap between them: 64 to
// 104, 104 to 144, 144 to 184.
constexpr int AddTop = 64, AddAllTop = 104, DeleteTop = 144;
constexpr int ColorCodeWidth = 56, ColorNameWidth = 96;
constexpr int TitleFontPixels = 13;
constexpr int LibraryImageSize = 24;

// Every caption and value in the tip and in the error texts is wrapped this way.
QString Bracketed(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

TPanel *BandPanel(QObject *owner, QWidget *parent, int left, int top, int width, int height, TAlign align)
{
    TPanel *panel = CreatePanel(owner, parent, left, top, width, height, align);
    panel->setBevel(false);
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

// Sets the size in pixels rather than points, so the title keeps the same height whatever the
// screen's DPI.
void SetBoldPixelFont(QWidget *widget, int pixels)
{
    QFont font = widget->font();
    font.setBold(true);
    font.setPixelSize(pixels);
    widget->setFont(font);
}

} // namespace

// Grows the form, hangs the three-part band above the bottom row, makes the colour list, the
// matrix and the SKU data sets, and wires the buttons. At the end it hides the band and gives the
// height back when the colour switch is off.
TfrmGoodsEdit::TfrmGoodsEdit(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBaseDataEdit(context, className, parent)
{
    // The band sits above the OK/Cancel row: the form grows by its height.
    resize(width(), height() + BandHeight);
    // Realigning first moves pnlBottom down to the new height, so the band's top below is read
    // from the bottom row's new place; e.g. pnlBottom at 500 puts the band from 300 to 500.
    RealignControls(this);
    pnlGoodsSKU = BandPanel(this, this, 0, pnlBottom->y() - BandHeight, width(), BandHeight, TAlign::Bottom);
    Panel1 = BandPanel(this, pnlGoodsSKU, 0, 0, ColorPanelWidth, BandHeight, TAlign::Left);
    pnlColorTitle = BandPanel(this, Panel1, 0, 0, ColorPanelWidth, TitleHeight, TAlign::Top);
    SetBoldPixelFont(pnlColorTitle, TitleFontPixels);
    pnlOperating = BandPanel(this, pnlGoodsSKU, ColorPanelWidth, 0, OperatingWidth, BandHeight, TAlign::Left);
    // Panel4 fills what the 192 px colour list and the 80 px button column leave over.
    Panel4 = BandPanel(this, pnlGoodsSKU, ColorPanelWidth + OperatingWidth, 0,
                       width() - ColorPanelWidth - OperatingWidth, BandHeight, TAlign::Client);
    pnlGoodsSKUTitle = BandPanel(this, Panel4, 0, 0, Panel4->width(), TitleHeight, TAlign::Top);
    Label2 = CreateLabel(this, pnlGoodsSKUTitle, 8, 0, 72, TitleHeight, Tx(u"商品SKU"), QString(),
                         Qt::AlignLeft, TNotifyEvent(), true);
    lblSKUTip = CreateLabel(this, pnlGoodsSKUTitle, 88, 0, 420, TitleHeight, QString(), QString(), Qt::AlignLeft,
                            TNotifyEvent(), false);
    lblSKUTip->setWordWrap(true);

    CreateClientDataSetWithSource(this, dsGoodsSKU, dtsGoodsSKU);
    CreateClientDataSetWithSource(this, dsColor, dtsColorBase);
    CreateClientDataSetWithSource(this, dsColorSize, dtsColorSize);
    // Rows deleted from the colour list as they move into the matrix then leave no change log.
    dtsColorBase->AfterOpen = [this](TClientDataSet &) { dtsColorBaseAfterOpen(); };

    dbgColorBase = CreateDBGridEh(this, Panel1, 0, TitleHeight, ColorPanelWidth, BandHeight - TitleHeight, dsColor);
    SetControlAlign(dbgColorBase, TAlign::Client);
    {
        TColumnEh code = MakeGridColumn(QStringLiteral("ColorCode"), Tx(u"颜色编号"), ColorCodeWidth);
        TColumnEh name = MakeGridColumn(QStringLiteral("ColorName"), Tx(u"颜色名称"), ColorNameWidth);
        // Both columns are centred, have bold titles and are read-only.
        for (TColumnEh *c : {&code, &name}) {
            c->alignment = Qt::AlignCenter;
            c->titleBold = true;
            c->readOnly = true;
        }
        dbgColorBase->setColumns({code, name});
    }
    dbgColorBase->setReadOnly(true);
    // A double-click goes through btnAddClick, so it does nothing while btnAdd is hidden or
    // disabled.
    connect(dbgColorBase, &QAbstractItemView::doubleClicked, this, [this] { btnAddClick(); });

    dbgGoodsSKU = CreateDBGridEh(this, Panel4, 0, TitleHeight, Panel4->width(), BandHeight - TitleHeight,
                                 dsColorSize);
    SetControlAlign(dbgGoodsSKU, TAlign::Client);
    // The filter on the grid and its viewport catches Enter keys and every editor the grid
    // creates; see eventFilter.
    dbgGoodsSKU->installEventFilter(this);
    dbgGoodsSKU->viewport()->installEventFilter(this);
    dbgGoodsSKU->setProperty(EnterMovesToNextCellProperty, true);
    // Both grids paint their ColorCode cells in the row's own colour; see
    // ColorGridEhDrawColumnCell.
    for (TDBGridEh *grid : {dbgColorBase, dbgGoodsSKU})
        grid->setCellPaintHandler([this](TDBGridEh *g, const TGridCellPaintArgs &cell, TGridCellPaint &paint) {
            ColorGridEhDrawColumnCell(g, cell, paint);
        });

    btnAdd = CreateButton(this, pnlOperating, 0, AddTop, OperatingWidth, MoveButtonHeight, Tx(u"添加"), QString(),
                          [this](QObject *) { btnAddClick(); }, AddImage, true);
    btnAddAll = CreateButton(this, pnlOperating, 0, AddAllTop, OperatingWidth, MoveButtonHeight, Tx(u"全部添加"),
                             QString(), [this](QObject *) { btnAddAllClick(); }, AddAllImage, false);
    btnDelete = CreateButton(this, pnlOperating, 0, DeleteTop, OperatingWidth, MoveButtonHeight, Tx(u"删除"),
                             QString(), [this](QObject *) { btnDeleteClick(); }, DeleteImage, false);

    MPColor = Context().Metadata.Modules.GetModuleByCode(ColorModuleCode);
    if (MPColor) {
        // The link is centred in the 41 px title: (41 - 24) / 2 = 8 px from the top, and 192 - 24
        // - 16 = 152 px wide. Clicking it opens the library picker.
        lblColorLibrary = CreateImageWithLabel(
            this, pnlColorTitle, 8, (TitleHeight - LibraryImageSize) / 2, ColorPanelWidth - LibraryImageSize - 16,
            LibraryImageSize, MPColor->ImageIndex,
            Bracketed(TranslateText(MPColor->ModuleName)) + Tx(u"库"), QString(), QString(), TColors::Blue, true,
            [this](QObject *) { SelectColorFromLibrary(); });
        QFont font = lblColorLibrary->font();
        font.setUnderline(true);
        lblColorLibrary->setFont(font);
    }
    lblSKUTip->setText(SKUTipText());
    // When the switch is off, the grids and data sets are still made and opened, only the band is
    // hidden.
    pnlGoodsSKU->setVisible(Context().Metadata.Switches.GoodsColorEnabled);
    if (pnlGoodsSKU->isHidden())
        resize(width(), height() - BandHeight);
    RealignControls(this);
}

// The cell paint handlers capture this form. Clearing them here means no paint that happens while
// the base destructors delete the grids can reach this form's members.
TfrmGoodsEdit::~TfrmGoodsEdit()
{
    // The grids go before the data sets they show.
    for (TDBGridEh *grid : {dbgColorBase, dbgGoodsSKU})
        grid->setCellPaintHandler({});
}

// Lists the parts of the default SKU and says that a blank one takes the default; LineSeparator
// breaks it into two lines.
QString TfrmGoodsEdit::SKUTipText()
{
    return Tx(u"默认") + Bracketed(Tx(u"商品SKU")) + QStringLiteral("= ") + Tx(u"商品编号") + QStringLiteral(" + ") +
           Tx(u"颜色编号") + QStringLiteral(" + ") + Tx(u"尺码编号") + QStringLiteral("  ") + LineSeparator +
           Tx(u"如果不填写，将使用默认值。");
}

// Joins the non-empty parts with '-': ("G01", "RED", "M") gives "G01-RED-M", and ("G01", "", "M")
// gives "G01-M". An empty goods code is not skipped, so ("", "RED", "") gives "-RED".
QString TfrmGoodsEdit::BuildSKUCode(const QString &goodsCode, const QString &colorCode, const QString &sizeCode)
{
    QString sku = goodsCode;
    if (!colorCode.isEmpty())
        sku += u'-' + colorCode;
    if (!sizeCode.isEmpty())
        sku += u'-' + sizeCode;
    return sku;
}

TModuleClass *TfrmGoodsEdit::skuModule() const
{
    // Context() is not const, hence the cast. A null result disables the SKU load and the SKU save
    // path.
    return const_cast<TfrmGoodsEdit *>(this)->Context().Metadata.Modules.GetModuleByCode(SkuModuleCode);
}

TModuleClass *TfrmGoodsEdit::sizeModule() const
{
    return const_cast<TfrmGoodsEdit *>(this)->Context().Metadata.Modules.GetModuleByCode(SizeModuleCode);
}

int TfrmGoodsEdit::goodsNumber() const
{
    // QString::toInt gives 0 for an empty or non-numeric key, so a new goods counts as number 0.
    return strBasePrivateKeyFieldValue.toInt();
}

QString TfrmGoodsEdit::goodsCode() const
{
    // Gives an empty code when there is no module, no code field, the detail is closed or the
    // field is missing.
    if (!MP || MP->PrimaryCodeField.isEmpty() || !dtsDetail->Active())
        return QString();
    const TField *code = dtsDetail->FindField(MP->PrimaryCodeField);
    return code ? code->AsString() : QString();
}

// ---- showing and loading -----------------------------------------------------------------------

void TfrmGoodsEdit::InitForm()
{
    TfrmBaseDataEdit::InitForm();
    lblSKUTip->setText(SKUTipText());
}

void TfrmGoodsEdit::showEvent(QShowEvent *event)
{
    TfrmBaseDataEdit::showEvent(event);
    // Only shows the application asks for refresh the tip, not ones the window system sends, such
    // as a restore.
    if (!event->spontaneous())
        lblSKUTip->setText(SKUTipText());
}

void TfrmGoodsEdit::OpenThisDataset(const QString &strKeyFieldValue)
{
    // The band is set up only when the base open left the detail set active.
    TfrmBaseDataEdit::OpenThisDataset(strKeyFieldValue);
    if (dtsDetail->Active())
        GoodsDetailAfterOpen();
}

// Hooks SizeTypeNo changes to the rebuild, gives a new goods size type 1 and its cached name,
// rebuilds the matrix, and leaves the row in the editing state it had before.
void TfrmGoodsEdit::GoodsDetailAfterOpen()
{
    if (!MP || !dtsDetail->Active())
        return;
    TClientDataSet &ds = *dtsDetail;
    TField *sizeType = ds.FindField(SizeTypeField);
    if (sizeType)
        sizeType->OnChange = [this](TField &) { RebuildForSizeType(); };
    // The state is taken before the defaults' Post, so the end of this method can tell whether the
    // row must go back into editing.
    const TDataSetState state = ds.State();
    // An empty key means the record is new.
    if (strBasePrivateKeyFieldValue.isEmpty() && sizeType) {
        // A new goods starts with size type 1 and its name.
        if (ds.State() == TDataSetState::Browse)
            ds.Edit();
        // Set without its handler: the rebuild below runs once.
        auto onChange = std::move(sizeType->OnChange);
        sizeType->OnChange = {};
        sizeType->SetAsInteger(1);
        sizeType->OnChange = std::move(onChange);
        const TModuleMetadata &md = Context().Metadata;
        TModuleFieldClass *shown = nullptr;
        // The size-type field shown on screen points to a referenced module. Its name field in the
        // data set is the last dotted part of FieldName, e.g. "a.b" gives "b". The name is looked
        // up under key 1, matching the value set above.
        if (md.Fields.FindModuleFieldByKeyFieldName(MP->ModuleNo, 1, SizeTypeField, shown) && shown &&
            shown->RefModuleNo > 0)
            if (TField *name = ds.FindField(shown->FieldName.section(u'.', -1))) {
                QString text;
                // Without a cache the name is set to empty text.
                if (TBaseDataCache *cache = BaseFormCacheOf(Context()))
                    cache->GetCachedNameByKey(shown->RefModuleNo, 1, text);
                name->SetAsString(text);
            }
        ds.Post();
    }
    // This runs for every opened record, new or not, and is the only rebuild on open, since the
    // handler was detached for the default.
    RebuildForSizeType();
    // The row stays in editing as the base screen left it.
    if ((state == TDataSetState::Edit || state == TDataSetState::Insert) && ds.State() == TDataSetState::Browse &&
        !ds.IsEmpty())
        ds.Edit();
}

// Rebuilds the matrix's columns for the current size type and records the size count on the goods.
// It reloads the goods' SKU rows from the server, puts their colours into the matrix and refreshes
// the offered colours. A missing SizeTypeNo field counts as size type 0.
void TfrmGoodsEdit::RebuildForSizeType()
{
    if (!MP || !dtsDetail->Active())
        return;
    TAppContext &context = Context();
    TClientDataSet &ds = *dtsDetail;
    const TField *sizeType = ds.FindField(SizeTypeField);
    const int sizeTypeNo = sizeType ? sizeType->AsInteger() : 0;
    QString sizeFields;
    BuildColorSizeTableOfSizeType(context, *dtsColorSize, sizeTypeNo, TFieldType::WideString, {}, false, sizeFields);
    if (TField *count = ds.FindField(QStringLiteral("SizeCount"))) {
        const TDataSetState state = ds.State();
        // A row in browse is put into editing only when the set has rows; an empty set in browse
        // gets no SizeCount.
        if (state == TDataSetState::Browse && !ds.IsEmpty())
            ds.Edit();
        if (ds.State() != TDataSetState::Browse) {
            // The count is the number of non-empty comma-separated size fields: "S,M,L" gives 3,
            // and an empty string gives 0.
            count->SetAsInteger(int(sizeFields.split(u',', Qt::SkipEmptyParts).size()));
            ds.Post();
        }
        // Goes back into editing only if the row was being edited before this Post.
        if (state != TDataSetState::Browse && ds.State() == TDataSetState::Browse && !ds.IsEmpty())
            ds.Edit();
    }
    BuildColorSizeGridColumns(context, *dbgGoodsSKU, *dtsColorSize);
    // The SKU cells take typing (click and type, F2, a double-click): a typed SKU replaces
    // the default one the save would build, as the tip under the title says. The colour
    // columns stay read-only, and a record only viewed takes nothing.
    dbgGoodsSKU->setReadOnly(EditTypeFlag == 3);

    TBaseDataCache *cache = BaseFormCacheOf(context);
    TModuleClass *skus = skuModule();
    if (cache && skus) {
        // A new goods has number 0, so its query asks for GoodsNo=0.
        const QString where = QStringLiteral(" and a.GoodsNo=") + QString::number(goodsNumber());
        TModuleDataLoader(*cache).QueryModuleDataByPacket(*dtsGoodsSKU, skus->ModuleNo, 1, where, QString(),
                                                          GoodsSKUOriginalData);
        if (dtsGoodsSKU->Active()) {
            TReferenceFiller(*cache).FillDataSetReferenceFields(*skus, 1, *dtsGoodsSKU);
            // Filling the names is no edit of the rows: "as loaded" includes them.
            dtsGoodsSKU->MergeChangeLog();
            // Changes made from here on are logged again, so the save can tell them apart from the
            // loaded rows.
            dtsGoodsSKU->SetLogChanges(true);
        }
    }
    // Matrix rows are made from the SKU rows' colours only when both sets opened.
    if (dtsGoodsSKU->Active() && dtsColorSize->Active())
        AddColorRowToColorSizeTable(*dtsGoodsSKU, *dtsColorSize, SkuField);
    RefreshAvailableColors();
}

void TfrmGoodsEdit::dtsColorBaseAfterOpen()
{
    dtsColorBase->SetLogChanges(false);
}

// Refills the colour list from the colour cache, keeps only colours whose StopFlag is 0 or null,
// deletes every colour already in the matrix, and puts the matrix back on the row it was on.
void TfrmGoodsEdit::RefreshAvailableColors()
{
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    if (!cache || !MPColor)
        return;
    // The matrix keeps its current row.
    const bool matrixOpen = dtsColorSize->Active();
    // The bookmark is taken before the loop below moves the matrix's cursor over every row.
    const TBookmark matrixRow = matrixOpen ? dtsColorSize->GetBookmark() : TBookmark();
    cache->CopyCachedBaseDataSet(*dtsColorBase, MPColor->ModuleNo);
    if (!dtsColorBase->Active())
        return;
    dtsColorBase->SetLogChanges(false);
    SetDataSetFilter(*dtsColorBase, QStringLiteral("StopFlag=0 or StopFlag=null"));
    if (matrixOpen && !dtsColorSize->IsEmpty() && dtsColorSize->FindField(QStringLiteral("ColorNo"))) {
        TControlsDisabledScope quietMatrix(*dtsColorSize);
        TControlsDisabledScope quietColors(*dtsColorBase);
        const QString key = MPColor->PrimaryKeyField;
        for (dtsColorSize->First(); !dtsColorSize->Eof(); dtsColorSize->Next())
            if (LocateByFieldList(*dtsColorBase, key, dtsColorSize->FieldByName(QStringLiteral("ColorNo")).AsString()))
                dtsColorBase->Delete();
        if (dtsColorSize->BookmarkValid(matrixRow))
            dtsColorSize->GotoBookmark(matrixRow);
    }
    if (dtsColorBase->Active())
        dtsColorBase->First();
}

// ---- moving colours ----------------------------------------------------------------------------

void TfrmGoodsEdit::addCurrentColor()
{
    // Does nothing when either set is closed or the list is empty.
    if (!dtsColorBase->Active() || dtsColorBase->IsEmpty() || !dtsColorSize->Active())
        return;
    MoveCurrentRecord(*dtsColorBase, *dtsColorSize);
}

void TfrmGoodsEdit::btnAddClick()
{
    // Both the button and a grid double-click come here, and the check applies to both.
    if (!IsControlVisibleEnabled(btnAdd))
        return;
    addCurrentColor();
}

void TfrmGoodsEdit::btnAddAllClick()
{
    if (!IsControlVisibleEnabled(btnAddAll) || !dtsColorBase->Active() || !dtsColorSize->Active())
        return;
    TControlsDisabledScope quiet(*dtsColorBase);
    // The loop has no step, so it ends only when the colour list is empty or a move reports
    // failure.
    for (dtsColorBase->First(); !dtsColorBase->IsEmpty();)
        if (!MoveCurrentRecord(*dtsColorBase, *dtsColorSize))
            break;
}

void TfrmGoodsEdit::btnDeleteClick()
{
    if (!IsControlVisibleEnabled(btnDelete) || !dtsColorSize->Active() || !dtsColorBase->Active())
        return;
    // Moves the matrix's current colour back into the offered list.
    MoveCurrentRecord(*dtsColorSize, *dtsColorBase);
}

// Adds a colour picked from the colour library. A colour already in the matrix is left alone. If
// the list lacks the colour, the list is refreshed once and the colour looked for again. A colour
// the StopFlag filter leaves out is still missing after the refresh, so nothing is added.
void TfrmGoodsEdit::SelectColorFromLibrary()
{
    if (!MPColor || !dtsColorSize->Active())
        return;
    QString keyText;
    if (!SelectBaseDataKeyOnly(Context(), MPColor->ModuleNo, keyText) || keyText.isEmpty())
        return;
    const QString key = MPColor->PrimaryKeyField;
    // The matrix is searched on ColorNo without regard to case.
    if (dtsColorSize->Locate(QStringLiteral("ColorNo"), QVariant(keyText), TLocateOption::CaseInsensitive))
        return;
    if (!dtsColorBase->Active() || !LocateByFieldList(*dtsColorBase, key, keyText))
        RefreshAvailableColors();
    if (dtsColorBase->Active() && LocateByFieldList(*dtsColorBase, key, keyText))
        addCurrentColor();
}

// ---- painting ------------------------------------------------------------------------------------

void TfrmGoodsEdit::ColorGridEhDrawColumnCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint)
{
    // Only ColorCode cells are changed: background from the row's BackgroundColor and text in its
    // contrast colour. Rows without that value, and any other column, keep the default painting.
    const TClientDataSet *ds = grid ? grid->dataSet() : nullptr;
    if (!ds || cell.column < 0 || cell.column >= grid->gridColumnCount())
        return;
    if (grid->columns().at(cell.column).fieldName.compare(QStringLiteral("ColorCode"), Qt::CaseInsensitive) != 0)
        return;
    const QVariant background = TDataRow(*ds, cell.row).value(QStringLiteral("BackgroundColor"));
    if (!background.isValid())
        return;
    const TColor color = TColor(background.toInt());
    paint.background = ToQColor(color);
    paint.fontColor = ToQColor(GetContrastTextColor(color));
}

bool TfrmGoodsEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A cell's editor (made in the grid's viewport) gets the same key handling as the grid.
    if (watched == dbgGoodsSKU->viewport() && event->type() == QEvent::ChildAdded) {
        // Each widget added to the viewport, such as a cell editor, gets this filter, so its keys
        // reach the Enter handling below.
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
        return TfrmBaseDataEdit::eventFilter(watched, event);
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    // A key counts as in the matrix when it reaches the grid itself or a direct child of its
    // viewport.
    const bool inMatrix = watched == dbgGoodsSKU || (widget && widget->parentWidget() == dbgGoodsSKU->viewport());
    // Enter in the matrix moves to the next cell (the next row's first after the last). In a
    // cell's editor the typed SKU is kept first (the grid's delegate commits it on this very
    // key), and the key goes no further: the screen's own Enter would save and close it.
    if (inMatrix && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only Enter or Return with no modifier is taken; Shift+Enter and the rest pass on to the
        // base filter.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (watched == dbgGoodsSKU)
                moveToNextSKUCell();
            else
                QTimer::singleShot(0, this, [this] { moveToNextSKUCell(); });
            return true;
        }
    }
    return TfrmBaseDataEdit::eventFilter(watched, event);
}

// Moves to the next visible column, or to the first visible column of the next row after the last.
// On the last row it wraps to the first visible column of that same row. With five columns, column
// 1 hidden and the current cell at (2, 4), the next cell is (3, 0). With every column hidden the
// target index is invalid.
void TfrmGoodsEdit::moveToNextSKUCell()
{
    const QModelIndex current = dbgGoodsSKU->currentIndex();
    QAbstractItemModel *model = dbgGoodsSKU->model();
    if (!current.isValid() || !model)
        return;
    int row = current.row();
    int column = current.column() + 1;
    while (column < model->columnCount() && dbgGoodsSKU->isColumnHidden(column))
        ++column;
    if (column >= model->columnCount()) {
        column = 0;
        while (column < model->columnCount() && dbgGoodsSKU->isColumnHidden(column))
            ++column;
        // Clamped to the last row, so there is no row past the end.
        row = std::min(row + 1, model->rowCount() - 1);
    }
    dbgGoodsSKU->setCurrentIndex(model->index(row, column));
}

// ---- SKU rows ------------------------------------------------------------------------------------

void TfrmGoodsEdit::BuildSKURowsFromMatrix()
{
    if (!dtsGoodsSKU->Active())
        return;
    // Drops a pending edit and every unapplied change. The load merged its log, so the rows go
    // back to how they were loaded, names included, and each build starts from those rows, not
    // from the last build.
    dtsGoodsSKU->Cancel();
    dtsGoodsSKU->CancelUpdates();
    if (!dtsColorSize->Active())
        return;
    QString errorText;
    ConvertColorSizeTableToRows(Context(), *dtsGoodsSKU, *dtsColorSize, SkuField, errorText);
}

// For each row, sets a null GoodsNo to goodsNo and builds the SKU when it is blank or keepTypedSKU
// is false. Either change stamps EditDate with the server time. With keepTypedSKU true a typed
// "ABC" stays, and a blank SKU becomes, e.g., "G01-RED-M".
void TfrmGoodsEdit::FillGoodsSKUDataSet(int goodsNo, const QString &goodsCode, TClientDataSet &skuRows,
                                        bool keepTypedSKU)
{
    if (!skuRows.Active())
        return;
    // Read once, so every row changed in this pass gets the same EditDate.
    const TDateTime now = RefreshServerNow();
    TField *goods = skuRows.FindField(QStringLiteral("GoodsNo"));
    TField *sku = skuRows.FindField(SkuField);
    TField *editDate = skuRows.FindField(QStringLiteral("EditDate"));
    const TField *colorCode = skuRows.FindField(QStringLiteral("ColorCode"));
    const TField *sizeCode = skuRows.FindField(QStringLiteral("SizeCode"));
    TControlsDisabledScope quiet(skuRows);
    // Every row is edited and posted, even when nothing in it changes.
    for (skuRows.First(); !skuRows.Eof(); skuRows.Next()) {
        skuRows.Edit();
        if (goods && goods->IsNull()) {
            goods->SetAsInteger(goodsNo);
            if (editDate)
                editDate->SetAsDateTime(now);
        }
        if (sku && (sku->AsString().isEmpty() || !keepTypedSKU)) {
            sku->SetAsString(BuildSKUCode(goodsCode, colorCode ? colorCode->AsString() : QString(),
                                          sizeCode ? sizeCode->AsString() : QString()));
            if (editDate)
                editDate->SetAsDateTime(now);
        }
        skuRows.Post();
    }
    skuRows.First();
}

// ---- saving --------------------------------------------------------------------------------------

bool TfrmGoodsEdit::addFirstColor()
{
    const QString one = QStringLiteral("1");
    if (dtsColorBase->Active() && MPColor && LocateByFieldList(*dtsColorBase, MPColor->PrimaryKeyField, one)) {
        addCurrentColor();
        return true;
    }
    // Colour 1 is not offered (it is stopped, or the band is hidden): it comes from the
    // colour cache all the same.
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    if (!cache || !MPColor)
        return false;
    TClientDataSet colors;
    cache->CopyCachedBaseDataSet(colors, MPColor->ModuleNo);
    if (!colors.Active() || !LocateByFieldList(colors, MPColor->PrimaryKeyField, one))
        return false;
    dtsColorSize->Append();
    CopyRecordFields(colors, *dtsColorSize);
    return true;
}

// Leaves errorText empty when every check passes and stops at the first one that fails. Along the
// way it writes the shelf-life fields, ColorCount and the SKU rows.
void TfrmGoodsEdit::CheckRecordBeforeSave(QString &errorText)
{
    errorText.clear();
    if (!MP || !dtsDetail->Active() || dtsDetail->IsEmpty())
        return;
    TAppContext &context = Context();
    const TModuleMetadata &md = context.Metadata;
    TClientDataSet &ds = *dtsDetail;

    // 1. Shelf life: a Boolean, and no days without it.
    ds.Edit();
    if (TField *shelfLife = ds.FindField(QStringLiteral("ShelfLifeEnabled"))) {
        // Null counts as off, so a null flag is written as false and its days are cleared.
        const bool on = !shelfLife->IsNull() && shelfLife->AsBoolean();
        shelfLife->SetAsBoolean(on);
        if (!on)
            if (TField *days = ds.FindField(QStringLiteral("ShelfLifeDays")))
                days->Clear();
    }
    // 2. A unique code and a shelf life exclude each other.
    const TField *uniqueCode = ds.FindField(QStringLiteral("UniqueCodeEnabled"));
    const TField *shelfLife = ds.FindField(QStringLiteral("ShelfLifeEnabled"));
    // A null unique-code flag passes this check.
    if (uniqueCode && shelfLife && !uniqueCode->IsNull() && uniqueCode->AsBoolean() && shelfLife->AsBoolean()) {
        errorText = Bracketed(GetModuleFieldCaption(md, MP->ModuleNo, 1, QStringLiteral("UniqueCodeEnabled"))) +
                    QStringLiteral(", ") +
                    Bracketed(GetModuleFieldCaption(md, MP->ModuleNo, 1, QStringLiteral("ShelfLifeEnabled"))) +
                    QStringLiteral(":") + LineSeparator + Tx(u"不允许同时选择两者。");
        return;
    }
    // 3. Every goods has a colour.
    if (dtsColorSize->Active()) {
        PostIfEditing(*dtsColorSize);
        // An empty matrix is given colour 1 first; only when that fails is a colour reported as
        // required.
        if (dtsColorSize->IsEmpty() && !addFirstColor()) {
            errorText = Bracketed(MPColor ? TranslateText(MPColor->ModuleName) : Tx(u"颜色")) +
                        QStringLiteral(": ") + Tx(u"此项是必填项。");
            return;
        }
        PostIfEditing(*dtsColorSize);
        if (TField *colorCount = ds.FindField(QStringLiteral("ColorCount"))) {
            if (ds.State() == TDataSetState::Browse)
                ds.Edit();
            // Counts the matrix rows after any automatic colour, e.g. three colours give
            // ColorCount 3.
            colorCount->SetAsInteger(dtsColorSize->RecordCount());
        }
    }
    PostIfEditing(ds);
    // 4. The SKU rows from the matrix.
    BuildSKURowsFromMatrix();
    FillGoodsSKUDataSet(goodsNumber(), goodsCode(), *dtsGoodsSKU, md.Switches.GoodsColorOrSizeEnabled);
    // Without open SKU rows the duplicate checks are skipped, and errorText stays empty.
    if (!dtsGoodsSKU->Active())
        return;
    // 5. No SKU twice within the goods.
    int colorNo1 = 0, sizeNo1 = 0, colorNo2 = 0, sizeNo2 = 0;
    QString sku;
    // The check yields the two colour and size pairs that gave the same SKU. The text lists each
    // pair with an arrow to that SKU. A name is empty when the cache or the module is missing.
    if (TClientGoodsClass::IsSKUExistInThisGoods(*dtsGoodsSKU, colorNo1, sizeNo1, colorNo2, sizeNo2, sku)) {
        TBaseDataCache *cache = BaseFormCacheOf(context);
        TModuleClass *sizes = sizeModule();
        const auto name = [cache](TModuleClass *module, int key) {
            QString text;
            if (cache && module)
                cache->GetCachedNameByKey(module->ModuleNo, key, text);
            return text;
        };
        const QString arrow = QStringLiteral(" -> ") + Bracketed(sku);
        errorText = Bracketed(name(MPColor, colorNo1)) + QStringLiteral("+") + Bracketed(name(sizes, sizeNo1)) +
                    arrow + LineSeparator + Bracketed(name(MPColor, colorNo2)) + QStringLiteral("+") +
                    Bracketed(name(sizes, sizeNo2)) + arrow + LineSeparator + LineSeparator +
                    QStringLiteral("SKU") + Bracketed(sku) + QStringLiteral(": ") + Tx(u"该项已经存在了。");
        return;
    }
    // 6. No SKU of other goods.
    QString usedSku, usedBy;
    // The server is given the SKU rows' data packet. A true result means another record uses a
    // SKU, and usedBy carries that record's code.
    if (CallCheckEditedGoodsSKU(context.Call, TPacketVariant(dtsGoodsSKU->Data()), usedSku, usedBy)) {
        errorText = Tx(u"它已经被另一个数据使用。") + LineSeparator + Tx(u"模块") + QStringLiteral(": ") +
                    TranslateText(MP->ModuleName) + LineSeparator +
                    GetModuleFieldCaption(md, MP->ModuleNo, 1, MP->PrimaryCodeField) + QStringLiteral(": ") + usedBy +
                    LineSeparator + QStringLiteral("SKU: ") + usedSku;
        return;
    }
}

// Falls back to the base save without the SKU module or open SKU rows. Otherwise it saves the
// goods and its SKU rows in one call, each with its original data, and returns the call's result
// unchanged.
qint32 TfrmGoodsEdit::CallSaveRecord(QString &keyText, QString &anotherKeyText, QString &refusalText)
{
    TModuleClass *skus = skuModule();
    if (!MP || !skus || !dtsGoodsSKU->Active())
        return TfrmBaseDataEdit::CallSaveRecord(keyText, anotherKeyText, refusalText);
    TAppContext &context = Context();
    // The rows once more from the matrix: the goods code may have been made since the checks.
    BuildSKURowsFromMatrix();
    FillGoodsSKUDataSet(goodsNumber(), goodsCode(), *dtsGoodsSKU, context.Metadata.Switches.GoodsColorOrSizeEnabled);
    QString sku;
    QString usedKeyText;
    qint32 useModuleNo = 0;
    const qint32 result =
        CallSaveGoodsWithSKU(context.Call, MP->ModuleNo, BaseDataOriginalData, *dtsDetail, GoodsSKUOriginalData,
                             *dtsGoodsSKU, keyText, anotherKeyText, sku, useModuleNo, usedKeyText);
    // A refused SKU row: its SKU, then the hint (with the record that uses it, for a row in
    // use), in one text.
    if (result > 0 && !sku.isEmpty())
        refusalText = QStringLiteral("SKU") + Bracketed(sku) + QStringLiteral(":") +
                      (useModuleNo > 0 ? FormatHintMessage(context.Call, result, useModuleNo, usedKeyText)
                                       : LineSeparator + GetInterfaceHintText(context.Call, result));
    return result;
}

// Empties the matrix back into the offered list. Then, for each cached SKU row of the source
// goods, it adds that row's colour when the list holds it. A source key that is not a number
// leaves the matrix empty.
void TfrmGoodsEdit::AfterPasteRecord(const QString &sourceKeyText)
{
    if (!dtsColorSize->Active() || !dtsColorBase->Active())
        return;
    {
        TControlsDisabledScope quiet(*dtsColorSize);
        for (dtsColorSize->First(); !dtsColorSize->IsEmpty();)
            if (!MoveCurrentRecord(*dtsColorSize, *dtsColorBase))
                break;
    }
    bool ok = false;
    const int goodsNo = sourceKeyText.trimmed().toInt(&ok);
    if (!ok || !MPColor)
        return;
    const QString key = MPColor->PrimaryKeyField;
    ForEachCachedSkuOfGoods(Context(), goodsNo, [&](TClientDataSet &sku) {
        const TField *color = sku.FindField(QStringLiteral("ColorNo"));
        if (color && LocateByFieldList(*dtsColorBase, key, color->AsString()))
            addCurrentColor();
        return true;
    });
}

// ---- registration ----------------------------------------------------------------------------------

void RegisterGoodsEditScreen(TModuleFormFactory &factory)
{
    factory.RegisterClass(
        QStringLiteral("TfrmGoodsEdit"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmGoodsEdit(context, className);
        },
        {QStringLiteral("TfrmBase"), QStringLiteral("TfrmBaseDataEdit")});
}
