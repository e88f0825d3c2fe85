/*
 * Reads one worksheet of an xlsx package row by row, streaming the sheet part rather than loading
 * it whole. The constructor follows the package's root relationships to the workbook, then the
 * workbook's relationships to its styles, shared strings and sheets. It picks the sheet by name or
 * by the active tab, loads the styles and the shared strings, and reads the sheet's dimension for
 * a row hint. ReadRows then streams the same sheet part, turns each cell into a value through
 * TImpl::value and hands each row that has cells to the caller. Cut texts and formulas saved
 * without a result are collected in the notes.
 */
#include "platform/spreadsheet/xlsxsheetstream.h"

#include "platform/spreadsheet/xlsxpackage.h"
#include "platform/spreadsheet/xlsxstyles.h"
#include "platform/spreadsheet/xlsxxml.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>

#include <cstring>
#include <string>
#include <vector>

using namespace XlsxXml;

namespace {

// Added to the serial numbers of a workbook that uses the 1904 date system, so its dates count
// from the same epoch as the default system.
constexpr double Date1904Offset = 1462;

// The folder part of a part name, e.g. "xl/workbook.xml" gives "xl"; a name without a slash gives
// an empty folder.
QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// E.g. "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels" and "a.xml" gives "_rels/a.xml.rels".
QString relsPartOf(const QString &part)
{
    const QString folder = folderOf(part);
    const QString file = part.mid(folder.size() + (folder.isEmpty() ? 0 : 1));
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

// Target holds the part name already resolved against the folder of the part that owns the
// relationships.
struct TRelationship {
    QString Id, Type, Target;
};

// Nodes that are not Relationship elements, and external targets, are skipped; they neither count
// against limits.Entries nor appear in the list.
std::vector<TRelationship> readRelationships(TXlsxPackageReader &package, const QString &part, const QString &folder,
                                             const TXlsxReadLimits &limits)
{
    TXmlPart xml(package.Read(part), part);
    std::vector<TRelationship> list;
    for (pugi::xml_node n = xml.Root("Relationships").first_child(); n; n = n.next_sibling()) {
        if (!IsNamed(n, "Relationship") || std::strcmp(n.attribute("TargetMode").value(), "External") == 0)
            continue;
        // Checked before the push, so the list holds at most limits.Entries relationships.
        if (int(list.size()) >= limits.Entries)
            throw EXlsxError(QStringLiteral("Too many relationships"), part);
        TRelationship r{QString::fromUtf8(n.attribute("Id").value()), QString::fromUtf8(n.attribute("Type").value()),
                        ResolvePartName(folder, QString::fromUtf8(n.attribute("Target").value()))};
        if (r.Target.isEmpty())
            throw EXlsxError(QStringLiteral("Bad relationship target"), part);
        list.push_back(r);
    }
    return list;
}

// A cell's text as the reader keeps it: escapes decoded, cut to what a cell holds.
QString cellText(QString text, bool &cut)
{
    // Escapes are only decoded when the text contains "_x", so ordinary text skips the decoding.
    if (text.contains(QLatin1String("_x")))
        text = DecodeTextEscapes(text);
    cut = text.size() > XlsxMaxCellTextChars;
    if (cut) {
        qsizetype keep = XlsxMaxCellTextChars;
        // When the last kept unit is a high surrogate, it is dropped too, so a surrogate pair is
        // never split and the cut text may be one unit shorter than XlsxMaxCellTextChars.
        if (text[keep - 1].isHighSurrogate())
            --keep;
        text.truncate(keep);
    }
    return text;
}

// Feeds a part piece by piece to an XML stream reader; `token` sees every token. A document
// type declaration is refused, so no entity is ever defined.
template <class Token>
void streamPart(TXlsxPackageReader &package, const QString &part, Token token)
{
    // The reader is fed by several calls to addData; drain reads tokens until it needs more bytes,
    // and `ended` records that the document end has been seen.
    QXmlStreamReader xml;
    bool ended = false;
    const auto drain = [&] {
        while (!ended) {
            const QXmlStreamReader::TokenType type = xml.readNext();
            if (type == QXmlStreamReader::EndDocument) {
                ended = true;
                return;
            }
            if (type == QXmlStreamReader::Invalid) {
                // Running out of bytes is not an error while pieces are still arriving; the check
                // after ReadPieces catches a part that really ends early.
                if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                    return; // more bytes to come
                throw EXlsxError(QStringLiteral("Bad XML: %1").arg(xml.errorString()), part, xml.characterOffset());
            }
            if (type == QXmlStreamReader::DTD)
                throw EXlsxError(QStringLiteral("Document type declarations are not allowed"), part);
            token(xml);
        }
    };
    package.ReadPieces(part, [&](const char *data, qsizetype size) {
        xml.addData(QByteArray(data, size));
        drain();
    });
    if (!ended)
        throw EXlsxError(QStringLiteral("The XML part ends early"), part);
}

// Thrown to stop reading when the caller wants no more rows.
struct TStopReading {};

} // namespace

// State shared by the constructor and ReadRows: the open package, the chosen sheet part, the
// styles and the packed shared strings.
struct TXlsxSheetStream::TImpl {
    TXlsxReadLimits Limits;
    std::unique_ptr<TXlsxPackageReader> Package;
    QString SheetPart;
    QString SheetName;
    int RowHint = 0;
    bool Date1904 = false;
    TXlsxStyleTable Styles;
    TSheetReadNotes Notes;
    // The shared strings as UTF-8, one after the other; Offsets[i]..Offsets[i + 1] is string i.
    std::string Strings;
    // Starts with a single 0, so the number of strings is always Offsets.size() - 1.
    std::vector<size_t> Offsets{0};
    // Bit i of word i / 64 says whether shared string i was cut to XlsxMaxCellTextChars.
    std::vector<uint64_t> CutStrings; // a bit per string

    void readSharedStrings(const QString &part);
    QString sharedString(qint64 index, bool &cut) const
    {
        // Callers check that the index lies below the string count; e.g. index 70 is bit 6 of word
        // 1.
        cut = (CutStrings[size_t(index) >> 6] >> (index & 63)) & 1u;
        const size_t from = Offsets[size_t(index)];
        return QString::fromUtf8(Strings.data() + from, qsizetype(Offsets[size_t(index) + 1] - from));
    }
    TCellValue value(const QString &type, bool hasV, const QString &v, const QString &inlineText, int style,
                     bool &cut) const;
};

// The sheet is looked up through the relationships rather than by a fixed path, so any part names
// the package uses are followed.
TXlsxSheetStream::TXlsxSheetStream(const QString &fileName, const QString &sheetName, const TXlsxReadLimits &limits)
    : m(std::make_unique<TImpl>())
{
    m->Limits = limits;
    m->Package = TXlsxPackageReader::OpenFile(fileName, limits);
    TXlsxPackageReader &package = *m->Package;
    if (!package.Contains(QStringLiteral("[Content_Types].xml")))
        throw EXlsxError(QStringLiteral("The part is missing"), QStringLiteral("[Content_Types].xml"));
    QString workbookPart;
    // Only the first relationship whose type ends in "/officeDocument" is used as the workbook.
    for (const TRelationship &r : readRelationships(package, QStringLiteral("_rels/.rels"), {}, limits))
        if (r.Type.endsWith(QLatin1String("/officeDocument"))) {
            workbookPart = r.Target;
            break;
        }
    if (workbookPart.isEmpty())
        throw EXlsxError(QStringLiteral("No workbook part is named"), QStringLiteral("_rels/.rels"));
    QHash<QString, TRelationship> rels;
    QString stylesPart, stringsPart;
    // Workbook relationships are indexed by Id so that each sheet element can find its target; the
    // styles and shared strings targets are taken from the same list.
    for (const TRelationship &r : readRelationships(package, relsPartOf(workbookPart), folderOf(workbookPart), limits)) {
        if (r.Type.endsWith(QLatin1String("/styles")))
            stylesPart = r.Target;
        else if (r.Type.endsWith(QLatin1String("/sharedStrings")))
            stringsPart = r.Target;
        rels.insert(r.Id, r);
    }

    TXmlPart workbook(package.Read(workbookPart), workbookPart);
    const pugi::xml_node root = workbook.Root("workbook");
    m->Date1904 = IsTrue(Attribute(Child(root, "workbookPr"), "date1904"), false);
    long long activeTab = 0;
    // An activeTab that is missing or does not parse counts as tab 0.
    if (const pugi::xml_attribute a = Attribute(Child(Child(root, "bookViews"), "workbookView"), "activeTab"))
        if (!ParseInt(a.value(), activeTab))
            activeTab = 0;
    // The sheet named, or the one shown first; a tab that is no worksheet leaves the first
    // worksheet, as the workbook reader does.
    int position = 0;
    QString first, firstName;
    for (pugi::xml_node n = Child(root, "sheets").first_child(); n; n = n.next_sibling()) {
        if (!IsNamed(n, "sheet"))
            continue;
        // The position counts every sheet element, including those whose target is no worksheet,
        // so it matches the tab numbering that activeTab uses.
        const int at = position++;
        const auto rel = rels.constFind(QString::fromUtf8(Attribute(n, "id", true).value()));
        if (rel == rels.constEnd())
            throw EXlsxError(QStringLiteral("A sheet has no relationship"), workbookPart);
        if (!rel->Type.endsWith(QLatin1String("/worksheet")))
            continue;
        const QString name = DecodeTextEscapes(QString::fromUtf8(n.attribute("name").value()));
        if (first.isEmpty()) {
            first = rel->Target;
            firstName = name;
        }
        // With no name given, the sheet at the active tab is chosen; otherwise the name must match
        // exactly, with case.
        if (sheetName.isEmpty() ? at == activeTab : name == sheetName) {
            m->SheetPart = rel->Target;
            m->SheetName = name;
            break;
        }
    }
    if (first.isEmpty())
        throw EXlsxError(QStringLiteral("The workbook has no worksheet"), workbookPart);
    // Falls back to the first worksheet only when no name was given; a given name that matches no
    // sheet leaves SheetPart empty, so Found() returns false.
    if (sheetName.isEmpty() && m->SheetPart.isEmpty()) {
        m->SheetPart = first;
        m->SheetName = firstName;
    }
    if (!m->SheetPart.isEmpty() && !package.Contains(m->SheetPart))
        throw EXlsxError(QStringLiteral("The part is missing"), m->SheetPart);

    if (!stylesPart.isEmpty() && package.Contains(stylesPart)) {
        TXmlPart xml(package.Read(stylesPart), stylesPart);
        m->Styles = ReadXlsxStyles(xml.Root("styleSheet"), stylesPart, limits);
    }
    // Shared strings are only loaded when a sheet was found, as only ReadRows uses them.
    if (!m->SheetPart.isEmpty() && !stringsPart.isEmpty() && package.Contains(stringsPart))
        m->readSharedStrings(stringsPart);
    // The dimension comes before the rows: only the sheet's first piece is read for it.
    if (!m->SheetPart.isEmpty()) {
        // The callback throws TStopReading at the dimension or at sheetData, whichever comes
        // first, so reading stops at the start of the part; a sheet without a dimension leaves
        // RowHint at 0.
        try {
            streamPart(package, m->SheetPart, [&](QXmlStreamReader &xml) {
                if (!xml.isStartElement())
                    return;
                if (xml.name() == u"dimension") {
                    TCellRange range;
                    // The hint is the last row of the dimension range, e.g. "A1:D120" gives 120.
                    if (ParseRangeReference(xml.attributes().value(QLatin1String("ref")).toUtf8().toStdString(), range))
                        m->RowHint = range.Row2;
                }
                if (xml.name() == u"dimension" || xml.name() == u"sheetData")
                    throw TStopReading{};
            });
        } catch (const TStopReading &) {
        }
    }
}

TXlsxSheetStream::~TXlsxSheetStream() = default;

bool TXlsxSheetStream::Found() const
{
    return !m->SheetPart.isEmpty();
}

int TXlsxSheetStream::RowHint() const
{
    return m->RowHint;
}

const TSheetReadNotes &TXlsxSheetStream::Notes() const
{
    return m->Notes;
}

QString TXlsxSheetStream::SheetName() const
{
    return m->SheetName;
}

// Each si item becomes one string: the text of all its t elements, rich runs included, joined;
// phonetic rPh runs are left out.
void TXlsxSheetStream::TImpl::readSharedStrings(const QString &part)
{
    QString text;
    bool inItem = false, inText = false, inPhonetic = false;
    streamPart(*Package, part, [&](QXmlStreamReader &xml) {
        const auto name = xml.name();
        if (xml.isStartElement()) {
            if (name == u"si") {
                inItem = true;
                text.clear();
            } else if (name == u"rPh") {
                inPhonetic = true;
            } else if (name == u"t" && inItem && !inPhonetic) {
                inText = true;
            }
        } else if (xml.isCharacters()) {
            // At most what can make a cell's text (an escape "_xHHHH_" is 7 characters long).
            if (inText && text.size() <= qsizetype(XlsxMaxCellTextChars) * 7)
                text += xml.text();
        } else if (xml.isEndElement()) {
            if (name == u"t") {
                inText = false;
            } else if (name == u"rPh") {
                inPhonetic = false;
            } else if (name == u"si" && inItem) {
                inItem = false;
                // Offsets.size() is the count of strings stored so far plus one, so this allows at
                // most Limits.SharedStrings strings.
                if (qint64(Offsets.size()) > Limits.SharedStrings)
                    throw EXlsxError(QStringLiteral("More than %1 shared strings").arg(Limits.SharedStrings), part);
                bool cut = false;
                const QByteArray utf8 = cellText(text, cut).toUtf8();
                const size_t index = Offsets.size() - 1;
                // A new word of bits is added each time the index reaches a multiple of 64.
                if (CutStrings.size() <= index >> 6)
                    CutStrings.push_back(0);
                if (cut)
                    CutStrings[index >> 6] |= uint64_t(1) << (index & 63);
                Strings.append(utf8.constData(), size_t(utf8.size()));
                Offsets.push_back(Strings.size());
            }
        }
    });
    Strings.shrink_to_fit();
    Offsets.shrink_to_fit();
}

// Maps the cell type attribute and the raw text to a value; an empty type is a number, as is "n".
TCellValue TXlsxSheetStream::TImpl::value(const QString &type, bool hasV, const QString &v, const QString &inlineText,
                                          int style, bool &cut) const
{
    cut = false;
    if (type == u"inlineStr")
        return TCellValue::FromText(cellText(inlineText, cut));
    if (type == u"str") // a formula's text result; an empty text is a result too
        return hasV ? TCellValue::FromText(cellText(v, cut)) : TCellValue{};
    // Apart from inline and formula text, a value that is blank after trimming is an empty cell.
    const QString text = v.trimmed();
    if (text.isEmpty())
        return {};
    const QByteArray bytes = text.toUtf8();
    if (type.isEmpty() || type == u"n") {
        double number = 0;
        if (!ParseDouble(bytes.constData(), number))
            throw EXlsxError(QStringLiteral("Bad number \"%1\"").arg(text.left(40)), SheetPart);
        // A style index that is out of range of IsDate makes the number plain; only date styles
        // turn it into a date.
        if (size_t(style) < Styles.IsDate.size() && Styles.IsDate[size_t(style)])
            return TCellValue::FromDate(Date1904 ? number + Date1904Offset : number);
        return TCellValue::FromNumber(number);
    }
    if (type == u"s") {
        long long index = 0;
        // Valid indexes run from 0 to the string count minus one.
        if (!ParseInt(bytes.constData(), index) || index < 0 || index >= qint64(Offsets.size()) - 1)
            throw EXlsxError(QStringLiteral("Bad shared string index"), SheetPart);
        return TCellValue::FromText(sharedString(index, cut));
    }
    if (type == u"b") {
        if (text != u"0" && text != u"1")
            throw EXlsxError(QStringLiteral("Bad Boolean value"), SheetPart);
        return TCellValue::FromBoolean(text == u"1");
    }
    // Error values are kept as their text, cut to 32 characters.
    if (type == u"e")
        return TCellValue::FromError(text.left(32));
    if (type == u"d") {
        // The epoch takes the time spec of the parsed value, so both sides are compared alike;
        // e.g. "1900-01-01T00:00:00" is 2 days after 1899-12-30 and gives 2.
        const QDateTime when = QDateTime::fromString(text.left(40), Qt::ISODateWithMs);
        if (!when.isValid())
            throw EXlsxError(QStringLiteral("Bad date value"), SheetPart);
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), when.timeSpec());
        return TCellValue::FromDate(double(epoch.msecsTo(when)) / 86400000.0);
    }
    // Any other type attribute fails the whole read.
    throw EXlsxError(QStringLiteral("Unknown cell type"), SheetPart);
}

// Does nothing when no sheet was found; otherwise calls `each` once per row that has cells, in
// sheet order, until it returns false or the part ends.
void TXlsxSheetStream::ReadRows(const std::function<bool(const TSheetRow &row)> &each)
{
    if (m->SheetPart.isEmpty())
        return;
    const QString &part = m->SheetPart;
    const qint64 styleCount = qint64(m->Styles.Styles.size());
    TSheetRow row;
    int lastRow = 0, lastColumn = 0;
    qint64 cells = 0;
    bool inData = false, inRow = false, inCell = false, inV = false, inF = false, inInline = false, inText = false,
         inPhonetic = false;
    // The cell being read.
    int column = 0, style = 0;
    QString type, v, inlineText, formula;
    bool hasV = false, hasFormula = false;
    const auto bad = [&](const QString &what) { return EXlsxError(what, part); };
    // The count always goes up, but only the first MaxCells references are kept in the list.
    const auto note = [](QStringList &list, qint64 &count, int r, int c) {
        if (++count <= TSheetReadNotes::MaxCells)
            list.push_back(CellReference(r, c));
    };
    try {
        streamPart(*m->Package, part, [&](QXmlStreamReader &xml) {
            const auto name = xml.name();
            if (xml.isStartElement()) {
                const QXmlStreamAttributes attributes = xml.attributes();
                if (name == u"sheetData") {
                    inData = true;
                } else if (name == u"row" && inData) {
                    // A row without an r attribute follows the previous one; rows must strictly
                    // increase and stay within XlsxMaxRows.
                    long long number = lastRow + 1;
                    if (attributes.hasAttribute(QLatin1String("r")) &&
                        !ParseInt(attributes.value(QLatin1String("r")).toUtf8().constData(), number))
                        throw bad(QStringLiteral("Bad row number"));
                    if (number <= lastRow || number > XlsxMaxRows)
                        throw bad(QStringLiteral("Row %1 is out of order or outside the sheet").arg(number));
                    lastRow = int(number);
                    lastColumn = 0;
                    inRow = true;
                    row.Row = lastRow;
                    row.Cells.clear();
                } else if (name == u"c" && inRow) {
                    // A cell without r takes the column after the previous cell; a cell with r
                    // must lie in the current row, and columns must strictly increase within
                    // XlsxMaxColumns.
                    int cellRow = lastRow;
                    column = lastColumn + 1;
                    if (attributes.hasAttribute(QLatin1String("r"))) {
                        const QByteArray ref = attributes.value(QLatin1String("r")).toUtf8();
                        if (!ParseCellReference(std::string_view(ref.constData(), size_t(ref.size())), cellRow, column) ||
                            cellRow != lastRow)
                            throw bad(QStringLiteral("Bad cell reference \"%1\"").arg(QString::fromUtf8(ref)));
                    }
                    if (column <= lastColumn || column > XlsxMaxColumns)
                        throw bad(QStringLiteral("Cells out of order"));
                    long long s = 0;
                    // A style index must name one of the file's styles; 0 is accepted even when
                    // the file has no styles.
                    if (attributes.hasAttribute(QLatin1String("s")) &&
                        (!ParseInt(attributes.value(QLatin1String("s")).toUtf8().constData(), s) || s < 0 ||
                         (s >= styleCount && s != 0)))
                        throw bad(QStringLiteral("Bad style index"));
                    // Cells are counted over the whole sheet, empty ones included, against
                    // Limits.Cells.
                    if (++cells > m->Limits.Cells)
                        throw bad(QStringLiteral("More than %1 cells").arg(m->Limits.Cells));
                    style = int(s);
                    type = attributes.value(QLatin1String("t")).toString();
                    v.clear();
                    inlineText.clear();
                    formula.clear();
                    hasV = hasFormula = false;
                    inCell = true;
                } else if (inCell) {
                    if (name == u"f") {
                        hasFormula = inF = true;
                    } else if (name == u"v") {
                        inV = hasV = true;
                    } else if (name == u"is") {
                        inInline = true;
                    } else if (name == u"rPh") {
                        inPhonetic = true;
                    } else if (name == u"t" && inInline && !inPhonetic) {
                        inText = true;
                    }
                }
            } else if (xml.isCharacters()) {
                // The same bound as for shared strings; the formula text stops growing past
                // XlsxMaxFormulaChars.
                constexpr qsizetype Most = qsizetype(XlsxMaxCellTextChars) * 7;
                if (inV && v.size() <= Most)
                    v += xml.text();
                else if (inF && formula.size() <= XlsxMaxFormulaChars)
                    formula += xml.text();
                else if (inText && inlineText.size() <= Most)
                    inlineText += xml.text();
            } else if (xml.isEndElement()) {
                if (name == u"v") {
                    inV = false;
                } else if (name == u"f") {
                    inF = false;
                } else if (name == u"t") {
                    inText = false;
                } else if (name == u"rPh") {
                    inPhonetic = false;
                } else if (name == u"is") {
                    inInline = false;
                } else if (name == u"c" && inCell) {
                    inCell = false;
                    bool cut = false;
                    TCell cell;
                    cell.Column = column;
                    cell.Value = m->value(type, hasV, v, inlineText, style, cut);
                    // A formula saved without its result has nothing to show until a
                    // spreadsheet program calculates it.
                    if (cell.Value.IsEmpty() && hasFormula && type != u"inlineStr") {
                        note(m->Notes.FormulasWithoutValue, m->Notes.FormulasWithoutValueCount, lastRow, column);
                        const bool date = size_t(style) < m->Styles.IsDate.size() && m->Styles.IsDate[size_t(style)];
                        m->Notes.UnstoredFormulas[{lastRow, column}] = {
                            formula.size() > XlsxMaxFormulaChars ? QString() : formula, date};
                    }
                    if (cut)
                        note(m->Notes.CutTexts, m->Notes.CutTextsCount, lastRow, column);
                    row.Cells.push_back(std::move(cell));
                    lastColumn = column;
                } else if (name == u"row" && inRow) {
                    inRow = false;
                    // A row without cells is never passed on; a false return throws TStopReading,
                    // which the catch below turns into a normal return.
                    if (!row.Cells.empty() && !each(row))
                        throw TStopReading{};
                } else if (name == u"sheetData") {
                    inData = false;
                }
            }
        });
    } catch (const TStopReading &) {
    }
}
