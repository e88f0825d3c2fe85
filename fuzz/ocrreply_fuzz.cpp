// Replies of the OCR web service as a hostile or broken service may send them, read as the
// screens read them: the "words_result" member, then that text as a row of the invoice grid
// (typed columns: a date, money, a number, texts with a length) and as the lines of the text
// screen. Never a crash; a reply taken adds exactly one row, a duplicate or an unusable one
// none, and the text screen's reply is usable only when it parsed.
#include "platform/dataset/clientdataset.h"
#include "reports/ocrreply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Fill(TClientDataSet &rows, const QString &text, const QList<TOcrColumn> &columns, const QStringList &keys)
{
    const int before = rows.RecordCount();
    const TOcrReplyTake take = OcrReplyIntoRows(text, keys, columns, rows);
    const int added = rows.RecordCount() - before;
    if (added != (take == TOcrReplyTake::Taken ? 1 : 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString words = OcrWordsResultText(bytes);

    TClientDataSet rows;
    rows.FieldDefs().Add(QStringLiteral("InvoiceType"), TFieldType::WideString, 50);
    rows.FieldDefs().Add(QStringLiteral("InvoiceCode"), TFieldType::WideString, 20);
    rows.FieldDefs().Add(QStringLiteral("InvoiceNum"), TFieldType::WideString, 20);
    rows.FieldDefs().Add(QStringLiteral("TotalAmount"), TFieldType::Currency);
    rows.FieldDefs().Add(QStringLiteral("Quantity"), TFieldType::Integer);
    rows.FieldDefs().Add(QStringLiteral("InvoiceDate"), TFieldType::Date);
    rows.FieldDefs().Add(QStringLiteral("Rate"), TFieldType::Float);
    rows.FieldDefs().Add(QStringLiteral("SellerName"), TFieldType::WideMemo);
    rows.CreateDataSet();
    const QList<TOcrColumn> columns{{QStringLiteral("InvoiceType")}, {QStringLiteral("InvoiceCode")},
                                    {QStringLiteral("InvoiceNum")},  {QStringLiteral("TotalAmount")},
                                    {QStringLiteral("Quantity")},    {QStringLiteral("InvoiceDate"), true},
                                    {QStringLiteral("Rate")},        {QStringLiteral("SellerName")}};
    const QStringList keys{QStringLiteral("InvoiceCode"), QStringLiteral("InvoiceNum")};
    // The member's text, as the screens get it, and the raw reply as well; each twice, so the
    // second meets the first's row.
    for (const QString &text : {words, QString::fromUtf8(bytes)}) {
        Fill(rows, text, columns, keys);
        Fill(rows, text, columns, keys);
        const TOcrReplyLines lines = OcrReplyLines(text);
        if (lines.usable && !lines.parsed)
            std::abort();
    }
    return 0;
}
