/*
 * A modal dialog that splits one order detail row over storage locations. The caller sets MP,
 * StorageLocationCodeQuantityString, dtsMain and dsDetail before exec. The first show builds the
 * controls once for MP, then each show loads the text into CodeQuantityDataSet and, when the text
 * is empty, fills it from the warehouse's stock. Codes typed or scanned into the code box become
 * rows, and OK checks the rows and their total against the row's quantity before setting IsOK,
 * after which the caller reads CodeQuantityDataSet. The dialog owns that dataset and the field
 * copies the grid's columns are built from.
 */
#include "orders/locations/storagelocationform.h"

#include "foundation/fieldfunctions.h"
#include "foundation/datasetscopes.h"
#include "foundation/numberfunctions.h"
#include "foundation/sqlfunctions.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/core/fieldtemplates.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulelookups.h"
#include "orders/locations/storagelocation.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/color.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbedit.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/grids/modulegrid.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"

#include <QLineEdit>
#include <QSet>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString StorageLocationCodeTemplate = QStringLiteral("StorageLocationCode");
const QString InventoryQuantityField = QStringLiteral("InventoryQuantity");
const QString StockModuleCode = QStringLiteral("frmInventoryStorageLocation");
const QString InventoryReportModuleCode = QStringLiteral("frmReportInventoryChangeAndPurchaseSuggestion");
const QString WarehouseTypeField = QStringLiteral("WarehouseTypeNo");

constexpr int FirstRowTop = 16;
constexpr int RowStep = 32;
constexpr int CaptionLeft = 16;
constexpr int CaptionWidth = 128;
constexpr int Gap = 8;
constexpr int ValueWidth = 384;
constexpr int ValueHeight = 24;
constexpr int ValueFontPoints = 12;
constexpr int CodeHeight = 40;
constexpr int InputButtonWidth = 88;
constexpr int InputButtonImage = 108;
constexpr int GridFontPoints = 20;
constexpr int MinFormWidth = 192;
constexpr int GridHeightAllowance = 280;

bool IsStocktakingModule(const QString &code)
{
    // Exactly these codes, letter case included.
    return code == u"frmCheckInventoryOrder" || code == u"frmCheckAllInventoryOrder";
}

// A null pointer and a Null value both read as zero, so missing fields add nothing to totals.
TCurrency CurrencyOf(const TField *field)
{
    return !field || field->IsNull() ? TCurrency() : field->AsCurrency();
}

void NoDefaultButton(TButton *button)
{
    // Enter belongs to the code box (a scanner ends each code with it), never to a button.
    if (button) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

} // namespace

// CodeQuantityDataSet and its source exist from construction on, so the caller can still read the
// rows after exec; the dataset is freed in the destructor.
TfrmInputStorageLocationCodeQuantity::TfrmInputStorageLocationCodeQuantity(TAppContext &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmInputStorageLocationCodeQuantity"));
    setWindowTitle(Tx(u"请输入") + QStringLiteral("【") + Tx(u"库位编号") + QStringLiteral("】"));
    LocationCodeFieldName = QStringLiteral("StorageLocationCode");
    LocationQuantityFieldName = QStringLiteral("Quantity");
    CodeQuantityDataSet = new TClientDataSet();
    CreateStorageLocationDataSet(*CodeQuantityDataSet);
    m_codeQuantitySource = new TDataSource(CodeQuantityDataSet, this);
    InitGeneralForm(this);
}

// The grid is detached first, so it no longer refers to the source or dataset when those are
// deleted. Deleting the source here also takes it off the dialog's children, so QDialog's own
// cleanup does not reach it again.
TfrmInputStorageLocationCodeQuantity::~TfrmInputStorageLocationCodeQuantity()
{
    if (dbgCodeQuantity)
        dbgCodeQuantity->setDataSource(nullptr);
    delete m_codeQuantitySource;
    m_codeQuantitySource = nullptr;
    delete CodeQuantityDataSet;
}

// Spontaneous show events come from the window system, such as a restore after minimising. Only
// shows the program asks for, as exec does, run FormShow and reload the rows.
void TfrmInputStorageLocationCodeQuantity::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Each show starts unconfirmed and reloads from the current text, replacing rows left from an
// earlier show. Controls are built on the first show that has MP, because CreateControls reads it
// throughout. A non-empty text is never replaced by the stock proposal, even one like "," that
// yields no rows.
void TfrmInputStorageLocationCodeQuantity::FormShow()
{
    IsOK = false;
    dtsDetail = dsDetail ? dsDetail->dataSet() : nullptr;
    if (!ControlIsCreated && MP)
        CreateControls();
    if (edtStorageLocationCode) {
        edtStorageLocationCode->clear();
        edtStorageLocationCode->setFocus();
        edtStorageLocationCode->selectAll();
    }
    StorageLocationTextToDataSet(StorageLocationCodeQuantityString, *CodeQuantityDataSet);
    if (StorageLocationCodeQuantityString.isEmpty())
        ProposeFromStock();
    CodeQuantityDataSet->First();
}

// The top panel holds read-only edits bound to the detail row for its item and quantity, then the
// code box with its buttons. The grid below shows CodeQuantityDataSet. The dialog's size follows
// the widened columns.
void TfrmInputStorageLocationCodeQuantity::CreateControls()
{
    ControlIsCreated = true;
    TModuleMetadata &md = m_context.Metadata;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlTop = CreatePanel(this, this, 0, 0, width(), 0, TAlign::Top);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    layout->addWidget(pnlTop);

    // The item of the row: the code and name of every module its key refers to, the fields
    // keyed by the whole key (the SKU), and the quantity.
    QSet<QString> shown;
    std::vector<std::pair<QString, TModuleClass *>> keys;
    GetDetailUseKeyModules(md, MP->ModuleNo, keys);
    for (const auto &[key, refModule] : keys)
        if (refModule) {
            if (!refModule->PrimaryCodeField.isEmpty())
                shown.insert(refModule->PrimaryCodeField.toCaseFolded());
            if (!refModule->PrimaryNameField.isEmpty())
                shown.insert(refModule->PrimaryNameField.toCaseFolded());
        }
    int top = FirstRowTop;
    // Detail fields (table 2) appear in metadata order. A bit field gets no caption or edit but
    // still advances top, leaving an empty line.
    for (TModuleFieldClass *f : md.Fields.TableFields(MP->ModuleNo, 2)) {
        const bool wanted = shown.contains(f->FieldName.toCaseFolded()) ||
                            (!MP->DetailUseKeyField.isEmpty() && f->KeyFieldName == MP->DetailUseKeyField) ||
                            (!MP->QuantityField.isEmpty() && f->FieldName == MP->QuantityField);
        if (!wanted)
            continue;
        if (f->FieldDataTypeCode.compare(QStringLiteral("bit"), Qt::CaseInsensitive) != 0) {
            TLabel *caption = CreateLabel(this, pnlTop, CaptionLeft, top, CaptionWidth, ValueHeight,
                                          TranslateText(f->FieldCaption), QString(), Qt::AlignRight | Qt::AlignVCenter,
                                          TNotifyEvent(), false);
            caption->setObjectName(QStringLiteral("lbl") + f->FieldName);
            QPalette captionPalette = caption->palette();
            captionPalette.setColor(QPalette::WindowText, ToQColor(TColors::Gray));
            caption->setPalette(captionPalette);
            // Bound to dsDetail and read-only, so the edit shows the detail grid's current row
            // without being able to change it.
            TDBEdit *value = CreateDBEdit(this, pnlTop, CaptionLeft + CaptionWidth + Gap, top, ValueWidth, ValueHeight,
                                          QVariant(), QStringLiteral("edt") + f->FieldName, QString(), QString(),
                                          QString(), QChar(), TKeyEvent(), dsDetail, true, false);
            value->setObjectName(QStringLiteral("edt") + f->FieldName);
            value->setDataField(f->FieldName);
            value->setReadOnly(true);
            SetFontSize(value, ValueFontPoints);
            QPalette valuePalette = value->palette();
            valuePalette.setColor(QPalette::Base, ToQColor(TColors::BtnFace));
            value->setPalette(valuePalette);
        }
        top += RowStep;
    }

    // The code box, "输入" and OK / Cancel on one line.
    top += FirstRowTop;
    // Without the StorageLocationCode template, the box takes that template name as its own and
    // shows a fixed caption.
    const TModuleFieldClass *codeTemplate = FindOrderFieldTemplate(md, StorageLocationCodeTemplate);
    const QString codeName = codeTemplate ? codeTemplate->FieldName : StorageLocationCodeTemplate;
    const QString codeCaption = TranslateText(codeTemplate ? codeTemplate->FieldCaption : QStringLiteral("库位编号"));
    const int codeLeft = CaptionLeft + CaptionWidth + Gap;
    edtStorageLocationCode = CreateEdit(this, pnlTop, codeLeft, top, ValueWidth, CodeHeight, QVariant(),
                                        QStringLiteral("edt") + codeName, QString(), QString(), QString(), false,
                                        false, false, TKeyEvent(), QString());
    edtStorageLocationCode->setObjectName(QStringLiteral("edt") + codeName);
    CreateEditCaptionLabel(this, pnlTop, CaptionLeft, top, CaptionWidth, CodeHeight, Gap, QVariant(),
                           QStringLiteral("lbl") + codeName, codeCaption, QString(), TColors::Gray, false,
                           edtStorageLocationCode);
    // A scanner's Enter and the 输入 button both end in AddTypedCode.
    connect(edtStorageLocationCode, &QLineEdit::returnPressed, this, [this] { AddTypedCode(); });
    const int inputLeft = codeLeft + ValueWidth + Gap;
    btnInput = CreateButton(this, pnlTop, inputLeft, top, InputButtonWidth, CodeHeight, Tx(u"输入"), QString(),
                            [this](QObject *) { AddTypedCode(); }, InputButtonImage, false);
    btnInput->setObjectName(QStringLiteral("btnInput"));
    TButton *cancel = nullptr;
    btnOK = CreateOKCancelButtonsAt(
        this, pnlTop, inputLeft + InputButtonWidth + Gap, top, 16, [this](QObject *) { btnOKClick(); },
        [this](QObject *) { reject(); }, &cancel);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // The standard OK caption up to its key, then F5: Enter belongs to the code box.
    const QString okText = btnOK->text();
    const qsizetype bracket = okText.indexOf(u'(');
    // Example: "OK(&O)" becomes "OK(F5)", and a caption without "(" becomes "OK (F5)".
    btnOK->setText((bracket < 0 ? okText + u' ' : okText.left(bracket)) + QStringLiteral("(F5)"));
    SetHint(btnOK, btnOK->text());
    NoDefaultButton(btnInput);
    NoDefaultButton(btnOK);
    NoDefaultButton(cancel);
    const int panelHeight = top + CodeHeight + Gap;
    pnlTop->setFixedHeight(panelHeight);

    // The rows: location code, quantity and, when the stock report has it, the stock.
    dbgCodeQuantity = CreateDBGridEh(this, this, 0, panelHeight, width(), GridHeightAllowance, m_codeQuantitySource);
    dbgCodeQuantity->setObjectName(QStringLiteral("dbgCodeQuantity"));
    layout->addWidget(dbgCodeQuantity, 1);
    SetFontSize(dbgCodeQuantity, GridFontPoints);
    // Each column is described by a copy of a module field, renamed to the dialog dataset's field.
    // The copies stay in m_columnFields as long as the dialog, so the pointers handed to
    // AddGridColumnsFromModuleFields remain valid.
    const auto addColumnField = [this](const TModuleFieldClass *from, const QString &name) {
        if (!from)
            return;
        auto field = std::make_unique<TModuleFieldClass>(*from);
        // The column shows the rows' own field of that name.
        field->FieldName = name;
        m_columnFields.push_back(std::move(field));
    };
    addColumnField(codeTemplate, LocationCodeFieldName);
    // The quantity column takes its description from the detail's quantity field and the stock
    // column from the stock report's master field; either is left out when its source is missing.
    if (!MP->QuantityField.isEmpty())
        addColumnField(md.Fields.GetModuleField(MP->ModuleNo, 2, MP->QuantityField), LocationQuantityFieldName);
    if (const TModuleClass *report = md.Modules.GetModuleByCode(InventoryReportModuleCode))
        addColumnField(md.Fields.GetModuleField(report->ModuleNo, 1, InventoryQuantityField), InventoryQuantityField);
    std::vector<TModuleFieldClass *> fields;
    for (const auto &f : m_columnFields)
        fields.push_back(f.get());
    AddGridColumnsFromModuleFields(dbgCodeQuantity, fields);
    int columnsWidth = 0;
    for (int i = 0; i < dbgCodeQuantity->gridColumnCount(); ++i) {
        TColumnEh &column = dbgCodeQuantity->column(i);
        // Widens each column to five halves of its set width, e.g. 80 to 200 pixels.
        column.width = column.width * 5 / 2;
        // F8 reaches the code column and F9 the quantity column through the shared keys.
        if (!column.readOnly)
            column.title += QStringLiteral(" (F") + QString::number(i + 8) + u')';
        columnsWidth += column.width;
    }
    dbgCodeQuantity->applyColumns();

    // The form is the columns' width plus 64 pixels, but at least MinFormWidth, and as tall as the
    // panel plus GridHeightAllowance.
    resize(std::max(MinFormWidth, columnsWidth + 64), panelHeight + GridHeightAllowance);
    CentreGeneralForm(this);
}

// Fills the rows with locations that hold stock of the current detail row's item. It needs both
// datasets open, a non-empty detail, a warehouse on the master and the stock module. The
// warehouse's type and the module's in/out number choose whether the largest or smallest stock
// comes first. When any guard fails, the rows stay as loaded, which is empty here.
void TfrmInputStorageLocationCodeQuantity::ProposeFromStock()
{
    if (!MP || !dtsMain || !dtsMain->Active() || !dtsDetail || !dtsDetail->Active() || dtsDetail->IsEmpty())
        return;
    TModuleMetadata &md = m_context.Metadata;
    TBaseDataCache *cache = BaseFormCacheOf(m_context);
    if (!cache || MP->WarehouseNoField.isEmpty())
        return;
    const TModuleFieldClass *warehouseField =
        md.Fields.GetModuleFieldByKeyFieldName(MP->ModuleNo, 1, MP->WarehouseNoField);
    const TField *warehouseValue = dtsMain->FindField(MP->WarehouseNoField);
    if (!warehouseField || !warehouseValue || warehouseValue->IsNull())
        return;
    // A warehouse number that is no number, or 0, ends the proposal.
    const qint64 warehouseNo = StrToInt64Zero(warehouseValue->AsString());
    if (warehouseNo == 0)
        return;
    // A warehouse not in the cache, or without a type, keeps type 0, and the strategy is looked up
    // with that.
    int warehouseTypeNo = 0;
    TBaseDataRecordSet *warehouses = nullptr;
    cache->RefreshCachedBaseDataSet(warehouseField->RefModuleNo, warehouses);
    if (cache->LocateCachedRecord(warehouseField->RefModuleNo, warehouses, QString::number(warehouseNo)) &&
        warehouses)
        if (const TField *type = warehouses->FindField(WarehouseTypeField))
            warehouseTypeNo = type->IsNull() ? 0 : StrToIntZero(type->AsString());
    const int inOutNo = InventoryFlagToInOutNo(MP->UpdateInventoryFlag);
    const bool largestFirst = IsLargeQuantityPriority(m_context, warehouseTypeNo, inOutNo);

    const TModuleClass *stockModule = md.Modules.GetModuleByCode(StockModuleCode);
    if (!stockModule)
        return;
    const QString stockQuantityField =
        stockModule->InventoryQuantityField.isEmpty() ? QStringLiteral("Quantity") : stockModule->InventoryQuantityField;
    // Missing or Null ids enter the condition as 0.
    const auto number = [this](const QString &name) {
        const TField *f = dtsDetail->FindField(name);
        return QString::number(f && !f->IsNull() ? StrToInt64Zero(f->AsString()) : 0);
    };
    // The stock table is read under the alias "a" beside the tables it refers to. A row
    // without a production date or unique code matches stock stored with none: the stored
    // value is then Null or empty text.
    QString dateCondition = QStringLiteral("(a.ProductionDate is null or a.ProductionDate='')");
    if (const TField *date = dtsDetail->FindField(QStringLiteral("ProductionDate"));
        date && !date->IsNull() && !date->AsString().trimmed().isEmpty())
        dateCondition = QStringLiteral("a.ProductionDate=") +
                        SqlQuotedText(TDateTimeValue::toIsoText(date->AsDateTime(), true).left(10));
    QString uniqueCondition = QStringLiteral("(a.UniqueCode is null or a.UniqueCode='')");
    if (const TField *unique = dtsDetail->FindField(QStringLiteral("UniqueCode"));
        unique && !unique->AsString().isEmpty())
        uniqueCondition = QStringLiteral("a.UniqueCode=") + SqlQuotedText(unique->AsString());
    // Example: warehouse 7, goods 12, no ColorNo field and size 3 give "a.WarehouseNo=7 and
    // a.GoodsNo=12 and a.ColorNo=0 and a.SizeNo=3 and …"; only stock above zero is offered.
    const QString where = QStringLiteral("a.WarehouseNo=") + QString::number(warehouseNo) +
                          QStringLiteral(" and a.GoodsNo=") + number(QStringLiteral("GoodsNo")) +
                          QStringLiteral(" and a.ColorNo=") + number(QStringLiteral("ColorNo")) +
                          QStringLiteral(" and a.SizeNo=") + number(QStringLiteral("SizeNo")) + QStringLiteral(" and ") +
                          dateCondition + QStringLiteral(" and ") + uniqueCondition +
                          QStringLiteral(" and a.Quantity>0");
    TClientDataSet stock;
    // Only the location code and the stock quantity are asked for; a failed query or no stock
    // leaves the rows empty.
    if (!TModuleDataLoader(*cache).QueryModuleDataWithResult(stock, stockModule->ModuleNo, 1, where, QString(),
                                                              QStringLiteral("a.") + LocationCodeFieldName +
                                                                  QStringLiteral(",a.") + stockQuantityField,
                                                              QString()) ||
        !stock.Active() || stock.IsEmpty())
        return;

    struct TStockRow {
        QString code;
        TCurrency quantity;
    };
    std::vector<TStockRow> rows;
    const TField *code = stock.FindField(LocationCodeFieldName);
    const TField *quantity = stock.FindField(stockQuantityField);
    if (!code || !quantity)
        return;
    for (stock.First(); !stock.Eof(); stock.Next())
        rows.push_back({code->AsString(), CurrencyOf(quantity)});
    // stable_sort keeps the query's order among equal quantities.
    std::stable_sort(rows.begin(), rows.end(), [largestFirst](const TStockRow &a, const TStockRow &b) {
        return largestFirst ? a.quantity > b.quantity : a.quantity < b.quantity;
    });

    // Only outgoing orders (UpdateInventoryFlag -1) get quantities: each location, in sorted
    // order, takes the smaller of its stock and what is still needed. Example: need 8, largest
    // first, stock A 5, B 4, C 2 gives A 5, B 3 and C with a Null quantity. Every stock row is
    // listed with its stock either way, so incoming orders get the locations to fill in by hand.
    const bool outgoing = MP->UpdateInventoryFlag == -1;
    TCurrency remaining = CurrencyOf(dtsDetail->FindField(MP->QuantityField));
    TQuietScope quiet(*CodeQuantityDataSet);
    TField &rowCode = CodeQuantityDataSet->FieldByName(LocationCodeFieldName);
    TField &rowQuantity = CodeQuantityDataSet->FieldByName(LocationQuantityFieldName);
    TField &rowStock = CodeQuantityDataSet->FieldByName(InventoryQuantityField);
    for (const TStockRow &row : rows) {
        CodeQuantityDataSet->Append();
        rowCode.SetAsString(row.code);
        rowStock.SetAsCurrency(row.quantity);
        if (outgoing && remaining.raw > 0) {
            const TCurrency taken = std::min(row.quantity, remaining);
            rowQuantity.SetAsCurrency(taken);
            remaining.raw -= taken.raw;
        }
        CodeQuantityDataSet->Post();
    }
}

// Rejects the three characters the location text and its list lines use as separators, answering
// the first found in the order ",", ":", "=". A code holding one would be split into wrong entries
// when the text is read again.
QString TfrmInputStorageLocationCodeQuantity::InvalidCharacterOf(const QString &code)
{
    for (const QChar c : {QChar(u','), QChar(u':'), QChar(u'=')})
        if (code.contains(c))
            return QString(c);
    return {};
}

QString TfrmInputStorageLocationCodeQuantity::InvalidCharacterHint(const QString &code, const QString &character)
{
    return QStringLiteral("【") + code + QStringLiteral("】：") + LineSeparator + Tx(u"它包含有无效的字符。") +
           LineSeparator + QStringLiteral("【") + character + QStringLiteral("】");
}

// Codes are trimmed and upper-cased, so " a01 " is stored as "A01". An empty code or one already
// listed (letter case ignored) adds nothing; a bad character shows a hint and adds nothing.
void TfrmInputStorageLocationCodeQuantity::AddTypedCode()
{
    if (!edtStorageLocationCode)
        return;
    const QString code = edtStorageLocationCode->text().trimmed().toUpper();
    const QString invalid = InvalidCharacterOf(code);
    if (!invalid.isEmpty()) {
        ShowHintMessage(InvalidCharacterHint(code, invalid));
    } else if (!code.isEmpty()) {
        CodeQuantityDataSet->CheckBrowseMode();
        if (!CodeQuantityDataSet->Locate(LocationCodeFieldName, QVariant(code), TLocateOption::CaseInsensitive)) {
            // Taken before Append, while an empty dataset still means that no location has been
            // entered.
            const bool first = CodeQuantityDataSet->IsEmpty();
            CodeQuantityDataSet->Append();
            CodeQuantityDataSet->FieldByName(LocationCodeFieldName).SetAsString(code);
            // The first location takes the whole row.
            if (first && dtsDetail && MP)
                if (const TField *detailQuantity = dtsDetail->FindField(MP->QuantityField);
                    detailQuantity && !detailQuantity->IsNull())
                    CodeQuantityDataSet->FieldByName(LocationQuantityFieldName)
                        .SetAsCurrency(detailQuantity->AsCurrency());
            CodeQuantityDataSet->Post();
        }
    }
    // Ready for the next scan.
    edtStorageLocationCode->setFocus();
    edtStorageLocationCode->selectAll();
}

// Counts only rows with a code and a non-zero quantity. It upper-cases their codes in place and
// refuses a bad character or a code seen twice with a hint, leaving the dialog open. Example: rows
// A01 6 and a01 3 are refused as A01 already existing; rows with quantity 0 are neither counted
// nor checked.
void TfrmInputStorageLocationCodeQuantity::btnOKClick()
{
    CodeQuantityDataSet->CheckBrowseMode();
    TCurrency total;
    int counted = 0;
    {
        TQuietScope quiet(*CodeQuantityDataSet);
        TField &code = CodeQuantityDataSet->FieldByName(LocationCodeFieldName);
        const TField &quantity = CodeQuantityDataSet->FieldByName(LocationQuantityFieldName);
        QSet<QString> seen;
        for (CodeQuantityDataSet->First(); !CodeQuantityDataSet->Eof(); CodeQuantityDataSet->Next()) {
            const TCurrency q = CurrencyOf(&quantity);
            if (code.AsString().isEmpty() || q.raw == 0)
                continue;
            ++counted;
            const QString upper = code.AsString().toUpper();
            // The upper-cased code stays written even when OK is refused further on.
            if (upper != code.AsString()) {
                CodeQuantityDataSet->Edit();
                code.SetAsString(upper);
                CodeQuantityDataSet->Post();
            }
            const QString invalid = InvalidCharacterOf(upper);
            if (!invalid.isEmpty()) {
                ShowHintMessage(InvalidCharacterHint(upper, invalid));
                return;
            }
            if (seen.contains(upper)) {
                ShowHintMessage(QStringLiteral("【") + upper + QStringLiteral("】：") + LineSeparator + Tx(u"已存在。"));
                return;
            }
            seen.insert(upper);
            total.raw += q.raw;
        }
    }
    // When any row counts, the total must equal the detail row's quantity. Detail 10 with A01 6
    // and B02 3 gives 9: a stocktaking module writes 9 to the row, and any other module refuses
    // with "【总数量】<> 10". With no counted rows, OK is accepted and the resulting text is empty.
    if (counted > 0 && dtsDetail && MP) {
        TField *detailQuantity = dtsDetail->FindField(MP->QuantityField);
        const TCurrency wanted = CurrencyOf(detailQuantity);
        if (detailQuantity && total != wanted) {
            if (IsStocktakingModule(MP->ModuleCode)) {
                // A count sets the row's quantity.
                dtsDetail->Edit();
                detailQuantity->SetAsCurrency(total);
                PostIfEditing(*dtsDetail); // the quantity's change rules may have posted it
            } else {
                ShowHintMessage(QStringLiteral("【") + Tx(u"总数量") + QStringLiteral("】<> ") + wanted.toString());
                return;
            }
        }
    }
    IsOK = true;
    accept();
}
