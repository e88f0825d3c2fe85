/*
 * Writes two sheets into an Excel workbook from a data set of finance lines. The voucher sheet
 * groups consecutive rows that share a voucher number into one framed voucher; the account book
 * sheet sorts the rows by root subject and date and keeps a running balance per subject. Column
 * roles come from a fixed table that InitFinanceToolFieldList turns into entries of the tool's
 * column list: table 1 roles are voucher head fields, table 2 roles are line columns. The account
 * book runs second, because the voucher sheet reads the rows in natural order before the book
 * sorts them and rewrites their dates in the data set itself. The panel setup wires the create
 * button and a hook that preselects a voucher sheet in the sheet picker.
 */
#include "reports/exceltoolfinance.h"

#include "foundation/currencyarithmetic.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datefunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/stringfunctions.h"
#include "foundation/widgets/translation.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/spreadsheet/workbook.h"
#include "reports/exceltoolhost.h"
#include "reports/exceltoolscopes.h"

#include <QComboBox>
#include <QWidget>

#include <cmath>

namespace {

// Set by InitFinanceToolFieldList to the OrderNoField entry owned by the column list; null until
// then.
TModuleFieldClass *g_orderNoColumn = nullptr;

// Excel's standard row height for the default font; a voucher line that wraps is this
// times its number of lines.
constexpr double StandardRowHeight = 15;
// What a column without a width of its own shows, in characters.
constexpr double StandardColumnWidth = 8.43;
// The voucher grid: column A is a narrow margin, B to AF are equal.
constexpr int VoucherColumnWidth = 7;
constexpr int VoucherLastColumn = 32; // AF

// Role becomes the entry's FieldName; TableNo 1 is a voucher head field and 2 a line column; Width
// counts voucher grid columns. The table-2 widths add up to 11, so a default voucher spans columns
// B to L.
struct TFinanceColumn {
    const char16_t *Role;
    int TableNo;
    const char16_t *Caption;
    bool Required;
    int Width;
};

// Line columns appear on a voucher left to right in this order.
constexpr TFinanceColumn FinanceColumns[] = {
    {u"OrderNoField", 1, u"编号", true, 1},
    {u"OrderDateField", 1, u"日期", false, 3},
    {u"SettlementUnitField", 1, u"结算单位", false, 2},
    {u"PeriodField", 1, u"期间", false, 1},
    {u"SummaryField", 2, u"摘要", true, 3},
    {u"RootSubjectField", 2, u"总科目", true, 2},
    {u"SubSubjectField", 2, u"明细科目", false, 2},
    {u"DebitAmountField", 2, u"借方金额", true, 2},
    {u"CreditAmountField", 2, u"贷方金额", true, 2},
};

// Looks up by role name; a role missing from the list throws, naming the role.
const TModuleFieldClass &Column(const TExcelToolColumnList &columns, const char *role)
{
    const TModuleFieldClass *f = columns.Find(QString::fromLatin1(role));
    if (!f)
        throw EAppError(QStringLiteral("The finance column table has no %1 column.").arg(QString::fromLatin1(role)));
    return *f;
}

QString FieldText(const TClientDataSet &ds, const QString &title)
{
    // A field the data set lacks reads as empty text, and so as amount 0.
    const TField *f = ds.FindField(title);
    return f ? f->AsString() : QString();
}

TCurrency FieldAmount(const TClientDataSet &ds, const QString &title)
{
    return StrToCurrZero(FieldText(ds, title));
}

// A date in any of the forms the program reads (digits-only stamps included) as
// YYYY-MM-DD; anything else as empty text.
QString NormalisedDateText(const QString &text)
{
    // Text that cannot be read as a date gives empty text, which the callers handle differently.
    TDateTime t = 0;
    if (!TryTextToDateTime(QVariant(text), t))
        return {};
    return DateToYMDText(t);
}

QString MissingColumnText(const QString &title)
{
    // The translated message, a blank line, then the missing caption in brackets.
    return TranslateText(QStringLiteral("找不到")) + QStringLiteral("\n\n【") + title + u'】';
}

void SetAmount(TWorksheet &sheet, int row, int column, TCurrency amount)
{
    // Written as a number, not text, so the sheet can calculate with it.
    sheet.SetNumber(row, column, amount.toDouble());
}

// One cell of a voucher line or of the line title row: merged over its width, framed.
struct TLineCell {
    QString Text;
    // When set, Amount is written and Text ignored.
    bool IsAmount = false;
    TCurrency Amount;
};

class TVoucherWriter {
public:
    TVoucherWriter(TWorksheet &sheet, const TExcelToolColumnList &columns) : m_sheet(sheet)
    {
        // Line columns are the table-2 entries in list order, and m_width is the sum of their
        // widths, 11 with the default table.
        for (const auto &f : columns.Items())
            if (f->TableNo == 2)
                m_lineColumns.push_back(f.get());
        for (const TModuleFieldClass *f : m_lineColumns)
            m_width += f->ColumnWidth;
        // Throws at construction if the date, unit or debit role is missing.
        m_date = &Column(columns, "OrderDateField");
        m_unit = &Column(columns, "SettlementUnitField");
        m_debit = &Column(columns, "DebitAmountField");
    }

    // Writes one voucher from its rows (the dataset positioned on each in turn by the
    // caller through the given record numbers) and returns the row after its last one.
    int Write(int row, TClientDataSet &ds, const std::vector<int> &recNos, const QString &number);

private:
    void LineRow(int row, const std::vector<TLineCell> &cells, bool title);

    TWorksheet &m_sheet;
    std::vector<const TModuleFieldClass *> m_lineColumns;
    int m_width = 0;
    const TModuleFieldClass *m_date;
    const TModuleFieldClass *m_unit;
    const TModuleFieldClass *m_debit;
};

constexpr int S = 1; // the voucher's left margin column

// Expects one cell per line column, in the same order, and starts right of the margin at S + 1,
// column B.
void TVoucherWriter::LineRow(int row, const std::vector<TLineCell> &cells, bool title)
{
    int column = S + 1;
    int lines = 1;
    for (size_t i = 0; i < m_lineColumns.size(); ++i) {
        const int width = m_lineColumns[i]->ColumnWidth;
        const TLineCell &cell = cells[i];
        // A width-3 summary cell starting at B is merged over B:D.
        const TCellRange range = GetMergedExcelRange(m_sheet, row, column, row, column + width - 1);
        if (cell.IsAmount)
            SetAmount(m_sheet, row, column, cell.Amount);
        else
            m_sheet.SetText(row, column, cell.Text);
        SetRangeOuterBorders(m_sheet, range);
        m_sheet.UpdateStyle(range, [title](TCellStyle &s) {
            s.WrapText = true;
            if (title) {
                s.Horizontal = THorizontalAlignment::Center;
                s.Bold = true;
            }
        });
        // Characters above code 254 take two places; the cell holds its column's width
        // times the columns it spans.
        const double cellChars = m_sheet.ColumnWidths.count(column) ? m_sheet.ColumnWidths.at(column) * width
                                                                      : StandardColumnWidth * width;
        const QString shown = cell.IsAmount ? cell.Amount.toString() : cell.Text;
        // The row takes the most lines any of its cells needs.
        lines = std::max(lines, int(std::ceil(GetDisplayWidth(shown) / cellChars)));
        column += width;
    }
    // Rows needing one line keep the sheet's default height.
    if (lines > 1)
        m_sheet.RowHeights[row] = StandardRowHeight * lines;
}

int TVoucherWriter::Write(int row, TClientDataSet &ds, const std::vector<int> &recNos, const QString &number)
{
    const int W = m_width;
    // Expects a non-empty run of records; the head fields are read from the first.
    ds.SetRecNo(recNos.front());
    // Without a date column no voucher can be dated: refused before anything is written.
    if (!ds.FindField(m_date->FieldCaption))
        throw EAppError(MissingColumnText(m_date->FieldCaption));
    // The head comes from the voucher's first row.
    const QString date = [&] {
        const QString text = FieldText(ds, m_date->FieldCaption);
        const QString normalised = NormalisedDateText(text);
        // A date that cannot be read is shown as it stands rather than dropped.
        return normalised.isEmpty() ? text : normalised;
    }();
    const QString unit = FieldText(ds, m_unit->FieldCaption);

    // Title.
    {
        // The title is merged across the voucher's whole width, B:L by default.
        const TCellRange r = GetMergedExcelRange(m_sheet, row, S + 1, row, S + W);
        m_sheet.SetText(row, S + 1, QStringLiteral("记账凭证"));
        m_sheet.UpdateStyle(r, [](TCellStyle &s) {
            s.Horizontal = THorizontalAlignment::Center;
            s.Bold = true;
            s.FontSize = 28;
        });
        m_sheet.RowHeights[row] = 32;
        ++row;
    }
    // Date, centred under the title, with a double line above it.
    {
        const int D = m_date->ColumnWidth;
        // With W 11 and a date width of 3, first is 1 + 1 + 4 = 6, so the date spans F:H.
        const int first = S + 1 + (W - D) / 2;
        const TCellRange r = GetMergedExcelRange(m_sheet, row, first, row, first + D - 1);
        m_sheet.SetText(row, first, date);
        m_sheet.UpdateStyle(r, [](TCellStyle &s) {
            s.Horizontal = THorizontalAlignment::Center;
            s.BorderTop = TBorderWeight::Double;
        });
        // With W 11 this lands in column J, above the voucher number label.
        m_sheet.SetText(row, S + W - 2, QStringLiteral("附单据数： 1"));
        ++row;
    }
    // Settlement unit and voucher number.
    {
        // The unit's caption takes B:C and its value starts at D over the unit's width, D:E by
        // default.
        GetMergedExcelRange(m_sheet, row, S + 1, row, S + 2);
        m_sheet.SetText(row, S + 1, m_unit->FieldCaption + QStringLiteral("："));
        const int first = S + 3;
        const TCellRange r = GetMergedExcelRange(m_sheet, row, first, row, first + m_unit->ColumnWidth - 1);
        m_sheet.SetText(row, first, unit);
        m_sheet.UpdateStyle(r, [](TCellStyle &s) { s.Horizontal = THorizontalAlignment::Center; });
        m_sheet.SetText(row, S + W - 2, QStringLiteral("凭证号："));
        m_sheet.SetText(row, S + W - 1, number);
        ++row;
    }
    // Line titles, then one line per numbered row.
    {
        std::vector<TLineCell> titles;
        for (const TModuleFieldClass *f : m_lineColumns)
            titles.push_back(TLineCell{f->FieldCaption});
        LineRow(row++, titles, true);
    }
    // Indexed like m_lineColumns; only sum columns add to their entry.
    std::vector<TCurrency> totals(m_lineColumns.size());
    for (int recNo : recNos) {
        // The data set is left positioned on the voucher's last record.
        ds.SetRecNo(recNo);
        std::vector<TLineCell> cells;
        for (size_t i = 0; i < m_lineColumns.size(); ++i) {
            const TModuleFieldClass *f = m_lineColumns[i];
            TLineCell cell;
            // Sum columns, debit and credit with the default table, are written as numbers and
            // totalled; the others as text.
            if (f->SumFlag) {
                cell.IsAmount = true;
                cell.Amount = FieldAmount(ds, f->FieldCaption);
                totals[i] = CurrencyMath::Add(totals[i], cell.Amount);
            } else {
                cell.Text = FieldText(ds, f->FieldCaption);
            }
            cells.push_back(cell);
        }
        LineRow(row++, cells, false);
    }
    // Totals: the capital words of the debit total over the columns before the first
    // amount, then each column's own framed cell.
    {
        // With the default order summary, root, sub, debit, credit, the first amount is index 3
        // and column ends at 2 + 3 + 2 + 2 = 9, so the words go in B:H and the totals start at I.
        size_t firstAmount = 0;
        while (firstAmount < m_lineColumns.size() && !m_lineColumns[firstAmount]->SumFlag)
            ++firstAmount;
        int column = S + 1;
        for (size_t i = 0; i < firstAmount; ++i)
            column += m_lineColumns[i]->ColumnWidth;
        TCurrency debitTotal;
        // Found by identity with the debit entry; the total stays zero if that entry is not a line
        // column.
        for (size_t i = 0; i < m_lineColumns.size(); ++i)
            if (m_lineColumns[i] == m_debit)
                debitTotal = totals[i];
        // Skipped when the first line column is already an amount, so there is no text span.
        if (column > S + 1) {
            const TCellRange r = GetMergedExcelRange(m_sheet, row, S + 1, row, column - 1);
            m_sheet.SetText(row, S + 1,
                            TranslateText(QStringLiteral("合计")) + QStringLiteral("：") +
                                CurrencyToChineseUpper(debitTotal));
            SetRangeOuterBorders(m_sheet, r);
        }
        // A text column placed after the first amount still gets an empty framed cell, keeping the
        // row's frame whole.
        for (size_t i = firstAmount; i < m_lineColumns.size(); ++i) {
            const int width = m_lineColumns[i]->ColumnWidth;
            const TCellRange r = GetMergedExcelRange(m_sheet, row, column, row, column + width - 1);
            if (m_lineColumns[i]->SumFlag)
                SetAmount(m_sheet, row, column, totals[i]);
            SetRangeOuterBorders(m_sheet, r);
            column += width;
        }
        ++row;
    }
    // Signatures, spread evenly over the voucher's width.
    {
        // With W 11, P is (11 - 4) / 3 = 2, putting the four labels in columns 2, 5, 8 and 11, B,
        // E, H and K.
        const int P = (W - 4) / 3;
        const QString names[] = {QStringLiteral("记账"), QStringLiteral("审核"), QStringLiteral("出纳"),
                                 QStringLiteral("制单")};
        for (int k = 0; k < 4; ++k)
            m_sheet.SetText(row, S + 1 + k + k * P, names[k] + QStringLiteral("："));
    }
    // The next free row below the signatures.
    return row + 1;
}

QString BuildTitle(const QString &sheetName)
{
    return TranslateText(QStringLiteral("生成")) + u'【' + sheetName + QStringLiteral("】......");
}

} // namespace

void InitFinanceToolFieldList(TExcelToolColumnList &columns)
{
    // Reset first so the pointer never refers to an entry of an earlier list.
    g_orderNoColumn = nullptr;
    for (const TFinanceColumn &c : FinanceColumns) {
        auto f = std::make_unique<TModuleFieldClass>();
        f->FieldName = QString::fromUtf16(c.Role);
        f->TableNo = c.TableNo;
        f->FieldCaption = QString::fromUtf16(c.Caption);
        f->RequiredFlag = c.Required;
        f->ColumnWidth = c.Width;
        // Only the debit and credit roles are sums, which makes them amounts on vouchers and in
        // totals.
        f->SumFlag = f->FieldName == QLatin1String("DebitAmountField") || f->FieldName == QLatin1String("CreditAmountField");
        TModuleFieldClass &added = columns.Add(std::move(f));
        if (added.FieldName == QLatin1String("OrderNoField"))
            g_orderNoColumn = &added;
    }
}

TModuleFieldClass *FinanceToolOrderNoColumn()
{
    return g_orderNoColumn;
}

bool CreateVoucherSheet(TWorksheet &sheet, TClientDataSet &dataSet, const TExcelToolColumnList &columns)
{
    // One progress step per record.
    TToolProgressScope progress(BuildTitle(sheet.Name), dataSet.RecordCount());
    TControlsDisabledScope controls(dataSet);
    // Vouchers are runs of rows in the order the sheet holds them; a sort left by an
    // earlier account book would tear them apart.
    ClearDataSetSort(dataSet);

    // Column A is the margin of width 1; B to AF get width 7.
    sheet.ColumnWidths[1] = 1;
    for (int c = 2; c <= VoucherLastColumn; ++c)
        sheet.ColumnWidths[c] = VoucherColumnWidth;

    const QString numberTitle = Column(columns, "OrderNoField").FieldCaption;
    TVoucherWriter writer(sheet, columns);
    int row = 3; // two empty rows above the first voucher
    QString number;
    std::vector<int> recNos;
    // Writes the run collected so far and empties it; with nothing collected yet, nothing is
    // written.
    auto flush = [&] {
        if (recNos.empty())
            return;
        const int after = writer.Write(row, dataSet, recNos, number);
        // A voucher started at row 3 with two lines fills rows 3 to 10, Write returns 11, and the
        // next voucher starts at 14.
        row = after + 3; // three empty rows between vouchers
        recNos.clear();
    };
    const int count = dataSet.RecordCount();
    for (int recNo = 1; recNo <= count; ++recNo) {
        dataSet.SetRecNo(recNo);
        progress.Step();
        const QString n = FieldText(dataSet, numberTitle).trimmed();
        if (n.isEmpty())
            continue; // neither ends a voucher nor belongs to it
        // A change of number closes the current voucher, so numbers 1, 1, 2, 1 give three
        // vouchers, the last 1 being separate.
        if (n != number)
            flush();
        number = n;
        recNos.push_back(recNo);
    }
    flush();
    // Always reports success; errors reach the caller as exceptions.
    return true;
}

bool CreateAccountBookSheet(TWorksheet &sheet, TClientDataSet &dataSet, const TExcelToolColumnList &columns)
{
    TToolProgressScope progress(BuildTitle(sheet.Name), dataSet.RecordCount());
    TControlsDisabledScope controls(dataSet);
    // Throws before anything is written if any of the four roles is missing from the list.
    const QString dateTitle = Column(columns, "OrderDateField").FieldCaption;
    const QString rootTitle = Column(columns, "RootSubjectField").FieldCaption;
    const QString debitTitle = Column(columns, "DebitAmountField").FieldCaption;
    const QString creditTitle = Column(columns, "CreditAmountField").FieldCaption;

    // Dates are rewritten in the natural order, before the sort that is keyed on them.
    ClearDataSetSort(dataSet);
    TField *dateField = dataSet.FindField(dateTitle);
    if (dateField) {
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            const QString normalised = NormalisedDateText(dateField->AsString());
            // A date that cannot be read becomes empty text here, since its normalised form is
            // empty.
            if (normalised != dateField->AsString()) {
                dataSet.Edit();
                dateField->SetAsString(normalised);
                dataSet.Post();
            }
        }
    }
    // Without a date column (only possible when no voucher was written) the rows are
    // ordered by subject alone.
    SortDataSet(dataSet, dateField ? rootTitle + u',' + dateTitle : rootTitle);

    // Row 1 names every field of the data set, then a balance column after the last.
    const int fieldCount = dataSet.FieldCount();
    auto header = [&](int column, const QString &text) {
        sheet.SetText(1, column, text);
        sheet.UpdateStyle(TCellRange{1, column, 1, column}, [](TCellStyle &s) {
            s.Horizontal = THorizontalAlignment::Center;
            s.Bold = true;
        });
    };
    for (int i = 0; i < fieldCount; ++i)
        header(i + 1, dataSet.Fields(i).FieldName());
    const int balanceColumn = fieldCount + 1;
    header(balanceColumn, QStringLiteral("余额"));
    sheet.ColumnWidths[balanceColumn] = 10;

    const TField *root = dataSet.FindField(rootTitle);
    int row = 2;
    TCurrency balance;
    QString previousRoot;
    bool first = true;
    // Rows without a subject are left out; if the data set has no subject field, no row is written
    // below the headers.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        progress.Step();
        const QString subject = root ? root->AsString().trimmed() : QString();
        if (subject.isEmpty())
            continue;
        // After the sort each subject's rows are contiguous, so the balance restarts once per
        // subject.
        if (first || subject != previousRoot)
            balance = TCurrency();
        first = false;
        previousRoot = subject;
        for (int i = 0; i < fieldCount; ++i) {
            const TField &f = dataSet.Fields(i);
            const int column = i + 1;
            QString text;
            // Debit and credit are matched by caption, case-insensitively, and written as numbers.
            if (f.FieldName().compare(debitTitle, Qt::CaseInsensitive) == 0 ||
                f.FieldName().compare(creditTitle, Qt::CaseInsensitive) == 0) {
                const TCurrency amount = StrToCurrZero(f.AsString());
                text = amount.toString();
                SetAmount(sheet, row, column, amount);
            } else {
                text = f.AsString();
                sheet.SetText(row, column, text);
            }
            // A column grows to the widest display text seen in it and never shrinks.
            const double current =
                sheet.ColumnWidths.count(column) ? sheet.ColumnWidths.at(column) : StandardColumnWidth;
            const int shown = GetDisplayWidth(text);
            if (current < shown)
                sheet.ColumnWidths[column] = shown;
        }
        // The balance is the previous one plus debit minus credit: debit 100 then credit 30 gives
        // 100, then 70.
        balance = CurrencyMath::Sub(CurrencyMath::Add(balance, FieldAmount(dataSet, debitTitle)), FieldAmount(dataSet, creditTitle));
        SetAmount(sheet, row, balanceColumn, balance);
        ++row;
    }
    return true;
}

void CreateVoucherAndAccountBook(const QString &workbookFileName, TClientDataSet &dataSet,
                                 const TExcelToolColumnList &columns)
{
    TExcelToolOutput output(workbookFileName);
    // The account book is written only after the voucher sheet has returned, because it re-sorts
    // the rows and rewrites their dates.
    if (CreateVoucherSheet(output.PrepareOutputSheet(VoucherSheetName), dataSet, columns))
        CreateAccountBookSheet(output.PrepareOutputSheet(AccountBookSheetName), dataSet, columns);
    // Reached only when both sheets were written without throwing.
    output.Commit();
}

// Picks the first sheet whose name contains 凭证 and is neither output sheet, or -1 when there is
// none.
int DefaultVoucherSheetIndex(const QStringList &sheetNames)
{
    for (int i = 0; i < sheetNames.size(); ++i) {
        const QString &name = sheetNames[i];
        if (name.contains(QStringLiteral("凭证")) && name != VoucherSheetName && name != AccountBookSheetName)
            return i;
    }
    return -1;
}

void ExcelFinanceTool_SelectDefaultVoucher(QWidget *sheetPicker)
{
    auto *combo = qobject_cast<QComboBox *>(sheetPicker);
    // A picker that is not a combo box is left alone.
    if (!combo)
        return;
    QStringList names;
    for (int i = 0; i < combo->count(); ++i)
        names << combo->itemText(i);
    const int index = DefaultVoucherSheetIndex(names);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

void ExcelFinanceTool_ClickButtonToCreateVoucher_AccountBook(QWidget *button)
{
    QString fileName;
    TClientDataSet *dataSet = nullptr;
    // Nothing happens when no input file or data set is available.
    if (!GetExcelToolInput(button, true, fileName, dataSet))
        return;
    // Held for the whole run, both sheets included.
    const TToolDisconnectScope disconnect;
    CreateVoucherAndAccountBook(fileName, *dataSet, *ExcelToolColumnList());
}

void InitExcelFinanceTool(QWidget *mainWindow, QWidget *panel)
{
    TExcelToolColumnList &columns = MakeExcelToolColumnList();
    // The column list is filled only once; a later call keeps its entries and their order.
    if (columns.Count() == 0)
        InitFinanceToolFieldList(columns);
    TRCaptionOnClickList buttons;
    buttons.push_back({TranslateText(QStringLiteral("生成【凭证(标准格式)列表】、【账簿】")),
                       &ExcelFinanceTool_ClickButtonToCreateVoucher_AccountBook});
    CreateExcelToolPanel(mainWindow, panel, TranslateText(QStringLiteral("凭证表")), buttons);
    RefreshWorkbookList(mainWindow);
    // Set only now, so the first refresh above keeps the picker's own choice.
    OnExcelToolSheetListRefreshed() = &ExcelFinanceTool_SelectDefaultVoucher;
    // The start-up names the window after the application type; a caller that did not
    // gets the tool's own name.
    if (mainWindow && mainWindow->windowTitle().isEmpty())
        mainWindow->setWindowTitle(TranslateText(QStringLiteral("财务工具")));
}
