/*
 * Builds and fills the financial-position report: a fixed layout of asset lines beside liability
 * and equity lines in one dataset, amounts taken from the server's statement, and section sums and
 * totals derived from them. SearchFinancialPosition drives the order of calls. It checks the
 * period, loads the structure and builds the layout once, and applies the reply's amounts by line
 * code. It then computes the fixed assets' net value, both sides' sums and the undistributed
 * profit. FinancialPositionCellColors keeps one colour entry per layout row, made during the build
 * and read by DrawFinancialPositionCell, so it must stay in step with the rows.
 */
#include "reports/financialposition.h"

#include "foundation/currencyarithmetic.h"
#include "foundation/fieldfunctions.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/translation.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/widgets/datetimeediteh.h"
#include "server/planningcalls.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/fieldcontrols/fieldcontrolnames.h"

#include <QDateTime>
#include <QWidget>
#include <optional>

namespace {

constexpr int LayoutRowCount = 44;
// Colour entries of a row: entries 0 to 4 carry the asset side's colour and 6 to 10 the liability
// side's, the rest stay the window colour; entry n colours grid column n + 1.
constexpr int AssetColorFirst = 0;
constexpr int DebtColorFirst = 6;
constexpr int SideColorCount = 5;

const QString SumCode = QStringLiteral("Sum");
const QString TotalSumCode = QStringLiteral("TotalSum");
const QString GrandTotalSumCode = QStringLiteral("TotalSum2");
const QString UndistributedProfitCode = QStringLiteral("UndistributedProfit");
const QString FixedAssetsOriginalCode = QStringLiteral("FixedAssetsOriginalAmount");
const QString FixedAssetsDepreciationCode = QStringLiteral("FixedAssetsDepreciationAmount");
// The net value of the fixed assets restates the two lines above it: it is shown, never
// added to a sum (the section would count the assets twice).
const QString FixedAssetsNetCode = QStringLiteral("FixedAssetsNetAmount");
const QString Indent = QStringLiteral("    ");

// The six columns of one side.
struct TSideFields {
    QString code, name, rowNo, beginning, amount, ending;
};
// Field names of the asset or liability side; every side-generic routine takes its column names
// from here.
const TSideFields &SideFields(bool assetSide)
{
    static const TSideFields asset{QStringLiteral("AssetCode"),        QStringLiteral("AssetName"),
                                   QStringLiteral("AssetRowNo"),       QStringLiteral("AssetBeginningAmount"),
                                   QStringLiteral("AssetAmount"),      QStringLiteral("AssetEndingAmount")};
    static const TSideFields debt{QStringLiteral("DebtCode"),        QStringLiteral("DebtName"),
                                  QStringLiteral("DebtRowNo"),       QStringLiteral("DebtBeginningAmount"),
                                  QStringLiteral("DebtAmount"),      QStringLiteral("DebtEndingAmount")};
    return assetSide ? asset : debt;
}

// One line of the layout: its code, its name (empty for a blank row), its section colour
// and whether it carries a number; `rows` > 1 repeats a blank row.
struct TLine {
    const char *code;
    const char16_t *name;
    TColor color;
    bool numbered;
    int rows = 1;
};

constexpr TColor Window = TColors::Window;

// A heading has a name but no number, a numbered line takes the next row number, a Sum line closes
// a section, and a blank row has neither name nor code.
TLine Heading(const char16_t *name, TColor color) { return {"", name, color, false}; }
TLine Numbered(const char16_t *name, TColor color, const char *code = "") { return {code, name, color, true}; }
TLine Sum(TColor color) { return {"Sum", u"合计", color, false}; }
TLine Blank(int rows = 1) { return {"", u"", Window, false, rows}; }

// The asset list comes to 44 rows, as does the liability list, so the liability side written row
// by row fills exactly the rows the asset side appended.
const std::vector<TLine> &AssetLines()
{
    constexpr TColor current = RGBColor(255, 215, 228), nonCurrent = RGBColor(255, 218, 241),
                     investment = RGBColor(255, 209, 219), fixed = RGBColor(255, 218, 245),
                     intangible = RGBColor(250, 213, 209), other = RGBColor(255, 204, 222),
                     deferred = RGBColor(255, 235, 203);
    static const std::vector<TLine> lines{
        Heading(u"流动资产", current),
        Numbered(u"货币资金", current, "AccountAmount"),
        Numbered(u"应收票据", current),
        Numbered(u"应收股利", current),
        Numbered(u"应收利息", current),
        Numbered(u"应收账款", current, "ReceivableAmount"),
        Numbered(u"其他应收款", current),
        Numbered(u"预付账款", current),
        Numbered(u"存货", current, "InventoryAmount"),
        Numbered(u"待摊费用", current),
        Numbered(u"其他流动资产", current),
        Sum(current),
        Blank(),
        Heading(u"非流动资产", nonCurrent),
        Numbered(u"可供出售金融资产", nonCurrent),
        Numbered(u"持有出售金融资产", nonCurrent),
        Numbered(u"持有至到期投资", nonCurrent),
        Numbered(u"投资性房地产", nonCurrent),
        Sum(nonCurrent),
        Blank(),
        Heading(u"长期投资", investment),
        Numbered(u"长期投资", investment),
        Blank(),
        Heading(u"固定资产", fixed),
        Numbered(u"固定资产原价", fixed, "FixedAssetsOriginalAmount"),
        Numbered(u"减：累计折旧", fixed, "FixedAssetsDepreciationAmount"),
        Numbered(u"固定资产净值", fixed, "FixedAssetsNetAmount"),
        Numbered(u"固定资产清理", fixed),
        Numbered(u"在建工程", fixed),
        Numbered(u"待处理固定资产净损失", fixed),
        Sum(fixed),
        Blank(),
        Heading(u"无形资产及递延资产", intangible),
        Numbered(u"无形资产", intangible),
        Numbered(u"长期待摊费用", intangible),
        Sum(intangible),
        Blank(),
        Heading(u"其他长期资产", other),
        Numbered(u"其他长期资产", other),
        Blank(),
        Heading(u"递延税项", deferred),
        Numbered(u"递延税款借项", deferred),
        Blank(),
        {"TotalSum", u"资产总计", Window, false},
    };
    return lines;
}

const std::vector<TLine> &DebtLines()
{
    constexpr TColor current = RGBColor(210, 255, 200), longTerm = RGBColor(219, 255, 230),
                     deferred = RGBColor(225, 255, 240), equity = RGBColor(255, 206, 214);
    // Blank(4) and Blank(3) pad this side to 44 rows; the first TotalSum closes the liabilities,
    // the second the equity, and TotalSum2 adds both together.
    static const std::vector<TLine> lines{
        Heading(u"流动负债", current),
        Numbered(u"短期借款", current),
        Numbered(u"应付票据", current),
        Numbered(u"应付账款", current, "PayableAmount"),
        Numbered(u"预收账款", current),
        Numbered(u"其他应付款", current),
        Numbered(u"应付工资", current, "PayableSalaryAmount"),
        Numbered(u"应付福利费", current),
        Numbered(u"未交税金", current),
        Numbered(u"未付利润", current),
        Numbered(u"其他应交款", current),
        Numbered(u"预提费用", current),
        Numbered(u"预计负债", current),
        Numbered(u"一年内到期的长期负债", current),
        Numbered(u"其他流动负债", current),
        Sum(current),
        Blank(),
        Heading(u"长期负债", longTerm),
        Numbered(u"长期借款", longTerm),
        Numbered(u"应付债券", longTerm),
        Numbered(u"长期应付款", longTerm),
        Numbered(u"其他长期负债", longTerm),
        Numbered(u"其中：住房周转金", longTerm),
        Sum(longTerm),
        Blank(),
        Heading(u"递延税项", deferred),
        Numbered(u"递延税款贷项", deferred),
        Blank(),
        {"TotalSum", u"负债总计", Window, false},
        Blank(4),
        Heading(u"所有者权益", equity),
        Numbered(u"实收资本", equity),
        Numbered(u"资本公积", equity),
        Numbered(u"盈余公积", equity),
        Numbered(u"其中：公益金", equity),
        Numbered(u"未分配利润", equity, "UndistributedProfit"),
        {"TotalSum", u"合计", equity, false},
        Blank(3),
        {"TotalSum2", u"负债及所有者权益总计", Window, false},
    };
    return lines;
}

// Empty names stay empty; the others are translated, and numbered lines get the four-space indent.
QString LineName(const TLine &line)
{
    const QString name = QString::fromUtf16(line.name);
    if (name.isEmpty())
        return name;
    const QString shown = TranslateText(name);
    return line.numbered ? Indent + shown : shown;
}

// Sets five consecutive colour entries, starting at first.
void PaintSide(TFinancialPositionRowColors &colors, int first, TColor color)
{
    for (int i = 0; i < SideColorCount; ++i)
        colors[size_t(first + i)] = color;
}

// An asset line: a new row with its code, name and number, and a new colour entry.
void AddAssetRow(TClientDataSet &rows, const TLine &line, int &counter)
{
    const TSideFields &f = SideFields(true);
    rows.Append();
    rows.FieldByName(f.code).SetAsString(QString::fromLatin1(line.code));
    rows.FieldByName(f.name).SetAsString(LineName(line));
    if (line.numbered)
        rows.FieldByName(f.rowNo).SetAsInteger(++counter);
    rows.Post();
    // Each asset row adds one colour entry, so entry i belongs to record i + 1.
    TFinancialPositionRowColors colors;
    colors.fill(Window);
    PaintSide(colors, AssetColorFirst, line.color);
    FinancialPositionCellColors().push_back(colors);
}

// A liability line written into the current row, then the cursor moves on; a blank row
// only takes its colours.
void AddDebtRow(TClientDataSet &rows, const TLine &line, int &counter)
{
    // The current record's colour entry, found by its position; out of range, no colour is set.
    const int index = rows.RecNo() - 1;
    if (index >= 0 && index < int(FinancialPositionCellColors().size()))
        PaintSide(FinancialPositionCellColors()[size_t(index)], DebtColorFirst, line.color);
    // A blank line has an empty name, so its row keeps empty liability fields.
    if (line.name[0] != 0) {
        const TSideFields &f = SideFields(false);
        rows.Edit();
        rows.FieldByName(f.code).SetAsString(QString::fromLatin1(line.code));
        rows.FieldByName(f.name).SetAsString(LineName(line));
        if (line.numbered)
            rows.FieldByName(f.rowNo).SetAsInteger(++counter);
        rows.Post();
    }
    // The cursor advances even for a blank line, so each layout row takes exactly one dataset row.
    rows.Next();
}

TCurrency MoneyOf(const TField &field)
{
    return field.IsNull() ? TCurrency() : field.AsCurrency();
}

int RowNoOf(const TField &field)
{
    return field.IsNull() ? 0 : field.AsInteger();
}

// Running beginning and ending sums; the change is derived only when they are written.
struct TPair {
    TCurrency beginning, ending;
    void add(TCurrency b, TCurrency e)
    {
        beginning = CurrencyMath::Add(beginning, b);
        ending = CurrencyMath::Add(ending, e);
    }
};

// Writes a pair into the current row's three amounts; a zero written empty when asked.
void WritePair(TClientDataSet &rows, const TSideFields &f, const TPair &pair, bool emptyWhenZero)
{
    auto put = [&](const QString &name, TCurrency value) {
        TField &field = rows.FieldByName(name);
        // Section sums pass emptyWhenZero, so a section with nothing in it shows blank cells
        // instead of zeros.
        if (emptyWhenZero && value.raw == 0)
            field.Clear();
        else
            field.SetAsCurrency(value);
    };
    rows.Edit();
    put(f.beginning, pair.beginning);
    // The middle amount is ending minus beginning: 100 and 130 give 30.
    put(f.amount, CurrencyMath::Sub(pair.ending, pair.beginning));
    put(f.ending, pair.ending);
    rows.Post();
}

// The three amounts of the first row whose side's code is `code`; false when none has it.
bool ReadAmounts(TClientDataSet &rows, bool assetSide, const QString &code, TCurrency (&amounts)[3])
{
    const TSideFields &f = SideFields(assetSide);
    // Locate ignores case and stops at the first matching row; on the liability side, TotalSum
    // therefore finds the liabilities total before the equity one.
    if (!rows.Locate(f.code, code, TLocateOption::CaseInsensitive))
        return false;
    amounts[0] = MoneyOf(rows.FieldByName(f.beginning));
    amounts[1] = MoneyOf(rows.FieldByName(f.amount));
    amounts[2] = MoneyOf(rows.FieldByName(f.ending));
    return true;
}

// The date a search control holds as days since 1899-12-30; nothing when it holds none.
std::optional<double> DateOfControl(QWidget *panel, const QString &name)
{
    // A null panel and a missing edit of that name both give nothing.
    auto *edit = panel ? panel->findChild<TDateTimeEditEh *>(name) : nullptr;
    const std::optional<QDateTime> value = edit ? edit->value() : std::nullopt;
    if (!value || !value->isValid())
        return std::nullopt;
    const QDate d = value->date();
    const QTime t = value->time();
    return TDateTimeValue::fromDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

// The report's structure as the server composes it ("0=1": no rows), without the columns
// that only serve the search panel (temporary fields such as the period): the layout never
// fills them, and the screen's filter would test them against its search controls and hide
// every row.
bool LoadStructure(TAppContext &context, const TModuleClass &module, TClientDataSet &rows)
{
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!cache)
        return false;
    TClientDataSet loaded;
    TModuleDataLoader(*cache).QueryModuleDataSimple(loaded, module.ModuleNo, 1, QStringLiteral("0=1"), QString());
    if (!loaded.Active())
        return false;
    rows.Close();
    rows.FieldDefs().Clear();
    // Each server field is kept unless the metadata marks it as a temporary field of table 1.
    for (const TFieldDef &def : loaded.FieldDefs()) {
        const TModuleFieldClass *field = context.Metadata.Fields.GetModuleField(module.ModuleNo, 1, def.Name);
        if (field && field->IsTempField)
            continue;
        rows.FieldDefs().Add(def);
    }
    rows.CreateDataSet();
    // When a code column is missing, the answer is false, but the dataset has already been
    // recreated without it.
    for (const QString &name : {QStringLiteral("AssetCode"), QStringLiteral("DebtCode")})
        if (!rows.FindField(name))
            return false;
    return true;
}

} // namespace

std::vector<TFinancialPositionRowColors> &FinancialPositionCellColors()
{
    // One entry per layout row, in record order; cleared and refilled by
    // BuildFinancialPositionLayout.
    static std::vector<TFinancialPositionRowColors> colors;
    return colors;
}

TFinancialPositionSeams &FinancialPositionSeams()
{
    // Empty unless set; a GetStatement placed here replaces the server call in
    // SearchFinancialPosition.
    static TFinancialPositionSeams seams;
    return seams;
}

void BuildFinancialPositionLayout(TClientDataSet &rows)
{
    // Expects the dataset freshly created and empty, as LoadStructure leaves it, because colour
    // entries are matched to records by position.
    FinancialPositionCellColors().clear();
    rows.DisableControls();
    // One counter runs across both sides: the 25 numbered asset lines get 1 to 25, and the
    // liability and equity lines continue from 26 to 50.
    int counter = 0;
    for (const TLine &line : AssetLines())
        for (int i = 0; i < line.rows; ++i)
            AddAssetRow(rows, line, counter);
    // Back to the first row, so the liability side is written into the rows that the asset side
    // appended.
    rows.First();
    for (const TLine &line : DebtLines())
        for (int i = 0; i < line.rows; ++i)
            AddDebtRow(rows, line, counter);
    rows.First();
    rows.EnableControls();
}

void SetFinancialPositionAmounts(TClientDataSet &rows, const QString &code, bool assetSide, TCurrency beginning,
                                 TCurrency ending)
{
    const TSideFields &f = SideFields(assetSide);
    // Codes not found are ignored; only lines given a code in the layout can receive amounts.
    if (!rows.Locate(f.code, code, TLocateOption::CaseInsensitive))
        return;
    rows.Edit();
    rows.FieldByName(f.beginning).SetAsCurrency(beginning);
    rows.FieldByName(f.amount).SetAsCurrency(CurrencyMath::Sub(ending, beginning));
    rows.FieldByName(f.ending).SetAsCurrency(ending);
    rows.Post();
}

void SumFinancialPositionSections(TClientDataSet &rows, bool assetSide)
{
    if (!rows.Active())
        return;
    const TSideFields &f = SideFields(assetSide);
    // The cursor is kept and restored so that walking all rows does not move the grid's position.
    const TBookmark kept = rows.GetBookmark();
    rows.DisableControls();
    TPair section, total, grand;
    // In a single pass, numbered lines feed the section, total and grand sums. A Sum row writes
    // and resets the section, a TotalSum row the total, and a TotalSum2 row the grand total.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString code = rows.FieldByName(f.code).AsString();
        const int rowNo = RowNoOf(rows.FieldByName(f.rowNo));
        if (code == SumCode) {
            WritePair(rows, f, section, true);
            section = {};
        } else if (code == TotalSumCode) {
            WritePair(rows, f, total, false);
            total = {};
        } else if (code == GrandTotalSumCode) {
            WritePair(rows, f, grand, false);
            grand = {};
        } else if (rowNo > 0 && code != FixedAssetsNetCode) {
            const TCurrency b = MoneyOf(rows.FieldByName(f.beginning));
            const TCurrency e = MoneyOf(rows.FieldByName(f.ending));
            section.add(b, e);
            total.add(b, e);
            grand.add(b, e);
        }
        // Any unnumbered row, a heading included, starts the section again, so a Sum covers only
        // the numbered lines directly above it.
        if (rowNo == 0)
            section = {};
    }
    if (!kept.isNull() && rows.BookmarkValid(kept))
        rows.GotoBookmark(kept);
    rows.EnableControls();
}

void CalcFixedAssetsNetValue(TClientDataSet &rows)
{
    if (!rows.Active())
        return;
    const TSideFields &f = SideFields(true);
    const TBookmark kept = rows.GetBookmark();
    // The beginning and ending amounts of a line; nothing when the server gave it none.
    auto line = [&](const QString &code) -> std::optional<TPair> {
        // A line absent from the layout, or with both amounts null, counts as not given.
        if (!rows.Locate(f.code, code, TLocateOption::CaseInsensitive) ||
            (rows.FieldByName(f.beginning).IsNull() && rows.FieldByName(f.ending).IsNull()))
            return std::nullopt;
        return TPair{MoneyOf(rows.FieldByName(f.beginning)), MoneyOf(rows.FieldByName(f.ending))};
    };
    const std::optional<TPair> original = line(FixedAssetsOriginalCode);
    const std::optional<TPair> depreciation = line(FixedAssetsDepreciationCode);
    if (rows.Locate(f.code, FixedAssetsNetCode, TLocateOption::CaseInsensitive)) {
        // With neither line given, the net line is cleared rather than shown as zero.
        if (original || depreciation) {
            // The depreciation comes negative: the net value is the sum of the two.
            TPair net = original.value_or(TPair{});
            if (depreciation)
                net.add(depreciation->beginning, depreciation->ending);
            // Example: original 1000 and 1200 with depreciation −300 and −400 give a net of 700
            // and 800 and a change of 100.
            WritePair(rows, f, net, false);
        } else {
            rows.Edit();
            for (const QString &name : {f.beginning, f.amount, f.ending})
                rows.FieldByName(name).Clear();
            rows.Post();
        }
    }
    if (!kept.isNull() && rows.BookmarkValid(kept))
        rows.GotoBookmark(kept);
}

void CalcUndistributedProfit(TClientDataSet &rows)
{
    if (!rows.Active())
        return;
    // Index 0 is the beginning amount, 1 the change and 2 the ending amount.
    TCurrency assets[3], debts[3];
    // Both sides' first TotalSum rows must exist: the assets total and the liabilities total.
    if (!ReadAmounts(rows, true, TotalSumCode, assets) || !ReadAmounts(rows, false, TotalSumCode, debts))
        return;
    const TSideFields &f = SideFields(false);
    if (rows.Locate(f.code, UndistributedProfitCode, TLocateOption::CaseInsensitive)) {
        rows.Edit();
        // Undistributed profit is assets minus liabilities, amount by amount: assets of 500 and
        // liabilities of 300 give 200.
        rows.FieldByName(f.beginning).SetAsCurrency(CurrencyMath::Sub(assets[0], debts[0]));
        rows.FieldByName(f.amount).SetAsCurrency(CurrencyMath::Sub(assets[1], debts[1]));
        rows.FieldByName(f.ending).SetAsCurrency(CurrencyMath::Sub(assets[2], debts[2]));
        rows.Post();
    }
    // The liability side is summed again so that the equity total and the grand total include the
    // new profit.
    SumFinancialPositionSections(rows, false);
}

bool SearchFinancialPosition(TAppContext &context, const TModuleClass &module, QWidget *searchPanel,
                             TClientDataSet &rows)
{
    // The period first: without both dates nothing is asked at all.
    const TModuleFieldClass *dateField = nullptr;
    // The last table-1 field named OrderDate supplies the names of the two date controls.
    for (const TModuleFieldClass *field : context.Metadata.Fields.TableFields(module.ModuleNo, 1))
        if (field->FieldName == QLatin1String("OrderDate"))
            dateField = field;
    std::optional<double> begin, end;
    if (dateField) {
        begin = DateOfControl(searchPanel, GetModuleFieldControlName(*dateField, QString()));
        end = DateOfControl(searchPanel, GetModuleFieldSecondControlName(*dateField, QString()));
    }
    // Either date missing, or no OrderDate field at all, shows the hint with the field's caption
    // or the fixed default, and nothing is asked.
    if (!begin || !end) {
        const QString caption =
            dateField ? TranslateText(dateField->FieldCaption) : TranslateText(QStringLiteral("单据日期"));
        ShowAutoCloseMessage(TranslateText(QStringLiteral("请填写")) + QStringLiteral("【") + caption +
                             QStringLiteral("】。"));
        return false;
    }

    // The layout is built only while the dataset is closed or empty; a later search reuses the
    // rows and rewrites the amounts that the reply carries.
    if (!rows.Active() || rows.IsEmpty()) {
        if (!LoadStructure(context, module, rows))
            return false;
        BuildFinancialPositionLayout(rows);
    }

    TPacketVariant packet;
    // The upper bound handed over is one day past the chosen end date.
    const double endDate = *end + 1.0;
    if (FinancialPositionSeams().GetStatement)
        FinancialPositionSeams().GetStatement(context.Call, *begin, endDate, packet);
    else
        CallInterfaceGetStatementOfFinancialPosition(context.Call, *begin, endDate, packet);
    // An empty packet changes no amounts but still counts as success.
    if (!packet)
        return true;

    // The wrapper hands the reply over unpacked.
    TClientDataSet reply;
    reply.SetData(*packet);
    const TBookmark kept = rows.GetBookmark();
    rows.DisableControls();
    if (reply.Active()) {
        TField *code = reply.FindField(QStringLiteral("Code"));
        TField *isAsset = reply.FindField(QStringLiteral("IsAsset"));
        TField *beginning = reply.FindField(QStringLiteral("BeginningAmount"));
        TField *ending = reply.FindField(QStringLiteral("EndingAmount"));
        // The reply is applied only when it has all four fields; a null IsAsset sends the amount
        // to the liability side.
        if (code && isAsset && beginning && ending)
            for (reply.First(); !reply.Eof(); reply.Next())
                SetFinancialPositionAmounts(rows, code->AsString(), !isAsset->IsNull() && isAsset->AsBoolean(),
                                            MoneyOf(*beginning), MoneyOf(*ending));
    }
    // Whatever the reply gave for undistributed profit is set to zero here;
    // CalcUndistributedProfit derives it once both sides' totals exist.
    SetFinancialPositionAmounts(rows, UndistributedProfitCode, false, TCurrency(), TCurrency());
    CalcFixedAssetsNetValue(rows);
    // The undistributed profit reads both sides' totals, so it must come after both sums.
    SumFinancialPositionSections(rows, true);
    SumFinancialPositionSections(rows, false);
    CalcUndistributedProfit(rows);
    if (!kept.isNull() && rows.BookmarkValid(kept))
        rows.GotoBookmark(kept);
    rows.EnableControls();
    return true;
}

bool DrawFinancialPositionCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint)
{
    if (!grid)
        return true;
    // The grid column is mapped to its dataset field to choose the font.
    const int fieldIndex = grid->fieldIndexOfColumn(cell.column);
    const TClientDataSet *rows = grid->dataSet();
    if (rows && fieldIndex >= 0 && fieldIndex < rows->FieldCount()) {
        const TField &field = rows->Fields(fieldIndex);
        const QString &name = field.FieldName();
        // Row-number columns are grey, and other numeric or integer columns are bold; the
        // row-number test comes first, so those integer columns are not bold.
        if (name.compare(QLatin1String("AssetRowNo"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("DebtRowNo"), Qt::CaseInsensitive) == 0)
            paint.fontColor = QColor(128, 128, 128);
        else if (IsNumericFieldType(field.DataType()) || IsIntegerFieldType(field.DataType()))
            paint.bold = true;
    }
    const std::vector<TFinancialPositionRowColors> &colors = FinancialPositionCellColors();
    // Colour entry n belongs to grid column n + 1; cells outside the colour list keep the grid's
    // own background.
    const int entry = cell.column - 1;
    if (cell.row >= 0 && cell.row < int(colors.size()) && entry >= 0 && entry < int(colors[0].size()))
        paint.background = ToQColor(colors[size_t(cell.row)][size_t(entry)]);
    return true;
}
