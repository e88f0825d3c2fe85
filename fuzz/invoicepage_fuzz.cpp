// What the invoice screen's page-reading script answers, as a hostile or broken tax page may
// make it: read into documents and inputs, then filled as a loaded page is. Never a crash;
// every write names an input the reading holds (the screen writes back by those positions)
// and carries one of the invoice's values; without SetAllHtmlID each value goes at most once.
#include "checkinvoice/invoicepagefill.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reading = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString html;
    const QList<TPageDocument> documents = ReadPageDocuments(reading, &html);

    InvoicePropertyRecordType invoice;
    invoice.InvoiceCode = QStringLiteral("3100194130");
    invoice.InvoiceNo = QStringLiteral("01234567");
    invoice.InvoiceAmount = TCurrency::fromInt(1234);
    invoice.InvoiceDate = TDateTimeValue::fromDateTime(2024, 3, 15, 0, 0);
    invoice.TaxpayerID = QStringLiteral("91310106MA1FL3XY2K");
    invoice.Payer = QStringLiteral("杭州锦程服饰有限公司");
    for (const bool setAll : {false, true}) {
        TTaxBureauPage bureau;
        bureau.InvoiceCodeHtmlID = QStringLiteral("fpdm");
        bureau.InvoiceNoHtmlID = QStringLiteral("fphm");
        bureau.TaxpayerIDHtmlID = QStringLiteral("nsr");
        bureau.PayerHtmlID = QStringLiteral("fk");
        bureau.InvoiceDateHtmlID = QStringLiteral("kprq");
        bureau.InvoiceAmountHtmlID = QStringLiteral("je");
        bureau.SetAllHtmlID = setAll;
        InvoiceTagSettingRecordType flags;
        // Twice, as a page loaded again: the second pass only gets what the first did not.
        QSet<QString> given;
        for (int pass = 0; pass < 2; ++pass) {
            const QList<TPageInputWrite> writes = FillInvoicePage(documents, bureau, invoice, flags);
            for (const TPageInputWrite &w : writes) {
                if (w.document < 0 || w.document >= documents.size() || w.input < 0 ||
                    w.input >= documents[w.document].inputs.size())
                    std::abort();
                const bool known = w.value == invoice.InvoiceCode || w.value == invoice.InvoiceNo ||
                                   w.value == invoice.TaxpayerID || w.value == invoice.Payer ||
                                   w.value == invoice.InvoiceAmount.toString() ||
                                   w.value == DateToYMDText(invoice.InvoiceDate);
                if (!known)
                    std::abort();
                if (!setAll && given.contains(w.value))
                    std::abort();
                given.insert(w.value);
            }
        }
    }
    return 0;
}
