#pragma once
// The pieces of the .xlsx writer that serialise one sheet: the cell formats a set of sheets
// shares (fonts, borders, number formats and cell formats, each entry written once), the
// shared-string table, the worksheet part and its drawing. WriteXlsx builds a whole package
// from them; the sheet rewrite uses them to add sheets to a package someone else wrote,
// appending its formats after the file's own.
#include "platform/spreadsheet/workbook.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

inline const char *const XlsxXmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Maps the sheets' styles to cell-format indexes of the styles part.
class TXlsxStyleWriter {
public:
    // A styles part of its own: cell format 0 (and font 0, border 0) is the plain style.
    TXlsxStyleWriter();
    // New entries go after a file's tables of these sizes; the plain style is the file's cell
    // format 0, new fonts take the file's default font name and size. Custom number formats
    // are numbered from firstNumberFormatId.
    // An entry equal to one the file holds already (its element, written without formatting
    // as pugixml writes it raw, in Existing...) is used instead of a new one; so writing the
    // same sheet again gives the same cell formats, and the tables do not grow.
    struct TAppendTo {
        int Fonts = 0, Borders = 0, CellFormats = 0;
        int FirstNumberFormatId = 164;
        QString FontName;
        double DefaultFontSize = 11;
        std::map<QByteArray, int> ExistingFonts, ExistingBorders, ExistingCellFormats;
        std::map<QString, int> ExistingNumberFormats; // format code → id
    };
    // An element as pugixml writes it raw (XlsxParts::printXml), for comparing with the
    // Existing... keys.
    static QByteArray CanonicalElement(const QByteArray &element);
    explicit TXlsxStyleWriter(const TAppendTo &file);

    // The cell-format index for a style; dateKind 1 a date, 2 a date with time, 3 a time of
    // day (no day part), 0 neither.
    int CellFormat(const TCellStyle &style, int dateKind);

    // The whole styles part (for a writer of its own).
    QByteArray Xml() const;
    // The entries made so far, as element lists ("<font>...</font><font>..."), in index order;
    // with the counts of each table.
    QByteArray NumberFormatElements() const;
    QByteArray FontElements() const;
    QByteArray BorderElements() const;
    QByteArray CellFormatElements() const;
    int NumberFormatCount() const { return int(m_customFormats.size()); }
    int FontCount() const { return int(m_fonts.size()); }
    int BorderCount() const { return int(m_borders.size()); }
    int CellFormatCount() const { return int(m_xfs.size()); }

private:
    using TFontKey = std::tuple<bool, double, uint32_t>;
    using TBorderKey = std::tuple<TBorderWeight, TBorderWeight, TBorderWeight, TBorderWeight>;
    using TCellFormatKey = std::tuple<int, int, int, THorizontalAlignment, TVerticalAlignment, bool, bool>;
    int formatId(const QString &code);
    QByteArray fontElement(const TFontKey &key) const;
    QByteArray borderElement(const TBorderKey &key) const;
    QByteArray cellFormatElement(const TCellFormatKey &key) const;
    // The index of the key: an entry the file has, else one made (after the file's count).
    template <typename K>
    int entryIndex(std::map<K, int> &made, std::map<K, int> &found, const K &key,
                   const std::map<QByteArray, int> &existing, int fileCount,
                   QByteArray (TXlsxStyleWriter::*element)(const K &) const);

    bool m_appending = false;
    TAppendTo m_file;
    QByteArray m_fontName = "<name val=\"Calibri\"/><family val=\"2\"/>";
    std::map<TFontKey, int> m_fonts, m_foundFonts; // made (local index) / found in the file
    std::map<TBorderKey, int> m_borders, m_foundBorders;
    std::map<TCellFormatKey, int> m_xfs, m_foundXfs;
    std::map<QString, int> m_customFormats;
};

class TXlsxSharedStrings {
public:
    int Index(const QString &text);
    QByteArray Xml() const;

private:
    QHash<QString, int> m_index;
    std::vector<QString> m_list;
    qint64 m_uses = 0;
};

// The worksheet part. Texts go to the shared strings, or inline into the cells when strings
// is null (so a package's own string table need not change). Selected marks the sheet's tab
// as selected. The sheet's only relationship, when it has pictures, is its drawing as "rId1".
QByteArray WorksheetXml(const TWorksheet &sheet, bool selected, TXlsxStyleWriter &styles, TXlsxSharedStrings *strings);
// The drawing part of the sheet's pictures: picture i embeds relationship "rId<i+1>".
QByteArray WorksheetDrawingXml(const TWorksheet &sheet);
// A relationships part: rId1, rId2... of the given type words ("drawing") and targets.
QByteArray RelationshipsXml(const std::vector<std::pair<QByteArray, QByteArray>> &typeAndTarget);
