#pragma once
// What the invoice verification screen writes into a tax bureau's query page, kept apart
// from the browser: the page is seen as a list of documents (the top-level document, then
// its frames in order), each a list of input elements with tag, type, identifier and name.
// The browser side collects that list from the live page and writes the chosen values back
// by position; tests drive the same rules over a fake page.
//
// Also here: the "same site" rule that decides which addresses the embedded browser may
// open itself.
#include "orders/screen/ordercommands.h"

#include <QList>
#include <QString>

class QUrl;

// Which invoice values were already put into a page input. All false for a new screen and
// never reset while it lives, so a page loaded again only gets what it has not had yet.
struct InvoiceTagSettingRecordType {
    bool InvoiceCode = false;
    bool InvoiceNo = false;
    bool InvoiceAmount = false;
    bool InvoiceDate = false;
    bool TaxpayerID = false;
    bool Payer = false;
};

// The row of "frmTaxRegionBureau" for the invoice's bureau: the page address and the start
// of the identifier (or name) of the input that takes each value; empty: the page has none.
struct TTaxBureauPage {
    QString URL;
    QString InvoiceCodeHtmlID;
    QString InvoiceNoHtmlID;
    QString TaxpayerIDHtmlID;
    QString PayerHtmlID;
    QString InvoiceDateHtmlID;
    QString InvoiceAmountHtmlID;
    bool SetAllHtmlID = false; // fill every matching input on every load
};

struct TPageInput {
    QString tag;  // the element's tag name
    QString type; // its type attribute
    QString id;
    QString name;
};

// One document of the page. A frame whose document could not be read (another origin)
// stays in the list, unreadable, so that frame positions keep their meaning.
struct TPageDocument {
    bool readable = true;
    QList<TPageInput> inputs;
};

// What the page-reading script answers, as JSON text: {"html": the top-level document's
// markup, "documents": [{"readable": flag, "inputs": [{"tag", "type", "id", "name"}...]}...]}.
// The page is outside input: anything missing or of another type reads as empty (no
// documents, a document that is not readable, an input with empty texts). `html` gets the
// markup when given.
QList<TPageDocument> ReadPageDocuments(const QString &reading, QString *html = nullptr);

// A value to put into input number `input` of document number `document`.
struct TPageInputWrite {
    int document = 0;
    int input = 0;
    QString value;
    friend bool operator==(const TPageInputWrite &, const TPageInputWrite &) = default;
};

// The value for an input's identifier or name: the first line of the bureau row whose text
// is not empty and starts the identifier (case-sensitive) and whose flag is still false
// (or SetAllHtmlID) wins and sets its flag. In order: invoice code, number, taxpayer
// identifier, payer, date ("YYYY-MM-DD"), amount (the money value's text). Empty: no match.
QString InvoiceValueForHtmlID(const QString &idOrName, const TTaxBureauPage &bureau,
                              const InvoicePropertyRecordType &invoice, InvoiceTagSettingRecordType &flags);

// Fills one document with the inputs of one type ("TEXT", "NUMBER"; compared upper-cased):
// an input gets the value for its identifier, or when that is empty the value for its name.
// Appends the writes; true when anything was filled.
bool FillPageDocument(const TPageDocument &document, int documentIndex, const QString &wantedType,
                      const TTaxBureauPage &bureau, const InvoicePropertyRecordType &invoice,
                      InvoiceTagSettingRecordType &flags, QList<TPageInputWrite> &writes);

// One fill pass over a loaded page: the top-level document with text inputs, only when that
// filled nothing with number inputs; when still nothing, each frame in order the same way,
// stopping at the first frame that was filled.
QList<TPageInputWrite> FillInvoicePage(const QList<TPageDocument> &documents, const TTaxBureauPage &bureau,
                                       const InvoicePropertyRecordType &invoice,
                                       InvoiceTagSettingRecordType &flags);

// The site of a host: its registrable domain (one label below its public suffix, after the
// public-suffix list of the system when there is one), or the host itself for an IP address,
// a single-label name or a host that is itself a public suffix. Lower case.
QString SiteOfHost(const QString &host);
// Both http or https addresses on the same site.
bool IsSameSite(const QUrl &a, const QUrl &b);
// Only addresses of these schemes are opened in the screen's browser.
bool IsWebAddress(const QUrl &url);
