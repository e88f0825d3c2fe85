#pragma once
// One worksheet of an .xlsx file read row by row, as the file is inflated and parsed, for the
// import of a sheet into a dataset: the sheet is never held whole, neither as its XML nor as
// a workbook model, so a sheet costs about what its texts cost (the shared-string table,
// which rows refer to by number, is kept, as UTF-8 in one block). Values are read as the
// workbook reader reads them (xlsxreader.h): a formula gives its stored result, a formula
// without one is an empty cell named in Notes(), a text longer than a cell holds is cut and
// named there too. Bad input of any kind throws EXlsxError; the limits of TXlsxReadLimits
// hold, counted while the bytes are read.
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxlimits.h"

#include <QString>
#include <functional>
#include <memory>

class TXlsxSheetStream {
public:
    // Opens the file and finds the sheet: the one of that name, or the sheet shown first when
    // the name is empty. Throws EXlsxError when the file is no readable workbook; a missing
    // sheet of that name is no error (Found() is false).
    TXlsxSheetStream(const QString &fileName, const QString &sheetName, const TXlsxReadLimits &limits = {});
    ~TXlsxSheetStream();
    TXlsxSheetStream(const TXlsxSheetStream &) = delete;
    TXlsxSheetStream &operator=(const TXlsxSheetStream &) = delete;

    bool Found() const;
    // The number of the last row the sheet's dimension names (a hint for progress only; 0
    // when the file names none).
    int RowHint() const;
    // Hands out the sheet's rows that hold cells, in sheet order, each with its cells in
    // column order (values only; Style is 0), until the sheet ends or `each` answers false.
    // The row is valid during the call only. Call once.
    void ReadRows(const std::function<bool(const TSheetRow &row)> &each);
    // What the rows read so far met (see TSheetReadNotes).
    const TSheetReadNotes &Notes() const;
    // The name of the sheet found, as the workbook writes it.
    QString SheetName() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m;
};
