/*
 * Builds, once and from the tables a TSystemData hands out, the module metadata, the schema
 * derived from it and three lookups: hint numbers by code, text column names and day-only column
 * names. The constructor fills everything; the queries afterwards only read those hashes. Column
 * names are stored lower-cased, so each query lowers the asked name the same way.
 */
#include "appserver/accountsets/accountsetmodel.h"

#include "appserver/accountsets/systemdata.h"
#include "metadata/core/datasettable.h"
#include "metadata/core/metadatabuilder.h"
#include "platform/rpc/rpcerrors.h"

#include <QRegularExpression>

namespace {

bool IsTextType(const QString &dataType)
{
    // Matches char(n), varchar(n), nchar(n), nvarchar(n), text and ntext in any letter case:
    // "NVARCHAR(50)" matches, while "varchar(max)" and "int" do not.
    static const QRegularExpression text(QStringLiteral("^(n?(var)?char\\(\\d+\\)|n?text)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return text.match(dataType.trimmed()).hasMatch();
}

} // namespace

TAccountSetModel::TAccountSetModel(const TSystemData &systemData) : m_md(std::make_unique<TModuleMetadata>())
{
    const TSystemTableSource source = systemData.TableSource();
    const TMetaTable languages = source(QStringLiteral("frmSystemLanguage"));
    for (int c = 0; c < languages.columnCount(); ++c)
        m_md->Languages.ColumnNames << languages.column(c).name;
    m_md->Languages.Captions = m_md->Languages.ColumnNames;
    BuildModuleMetadataFromTables(*m_md, source);
    m_schema = std::make_unique<TAccountSetSchema>(*m_md);

    QSet<QString> otherColumns;
    for (const TSchemaTable &t : m_schema->Tables()) {
        for (const TSchemaColumn &c : t.Columns) {
            // The text test and the date split are independent, so a name can land in the text set
            // and in one of the two date sets.
            if (IsTextType(c.DataType))
                m_textColumns.insert(c.Name.toLower());
            (c.DataType.compare(QLatin1String("date"), Qt::CaseInsensitive) == 0 ? m_dateOnlyColumns : otherColumns)
                .insert(c.Name.toLower());
        }
    }
    // A name that is a date in one table and a time stamp in another is no day-only column.
    for (const QString &name : otherColumns)
        m_dateOnlyColumns.remove(name);

    const TModuleClass *hintModule = m_md->Modules.GetModuleByCode(QStringLiteral("frmInterfaceHint"));
    const TMetaTable hints = source(QStringLiteral("frmInterfaceHint"));
    // Without an frmInterfaceHint module, the key and code columns fall back to the names
    // InterfaceHintNo and InterfaceHintCode.
    const QString noColumn = hintModule ? hintModule->PrimaryKeyField : QStringLiteral("InterfaceHintNo");
    const QString codeColumn = hintModule ? hintModule->PrimaryCodeField : QStringLiteral("InterfaceHintCode");
    for (int r = 0; r < hints.rowCount(); ++r) {
        const TMetaTable::TRecord row = hints.record(r);
        // A code that appears twice keeps the number of the later row.
        m_hints.insert(row.textValue(codeColumn), row.intValue(noColumn));
    }
}

qint32 TAccountSetModel::HintNo(const QString &code) const
{
    // A missing code gives 0 here, and a stored number of 0 or below is treated the same way: both
    // answer 32767, so a hint row numbered 0 never reads as success.
    const qint32 no = m_hints.value(code, 0);
    return no > 0 ? no : UnknownHintNo;
}

bool TAccountSetModel::IsTextColumn(QStringView column) const
{
    return m_textColumns.contains(column.toString().toLower());
}

bool TAccountSetModel::IsDateOnlyColumn(QStringView column) const
{
    return m_dateOnlyColumns.contains(column.toString().toLower());
}

const TModuleClass &TAccountSetModel::Module(int32_t moduleNo) const
{
    const TModuleClass *module = m_md->Modules.GetModuleByNo(moduleNo);
    // Unknown numbers throw instead of returning null, so callers may use the reference without
    // checking it.
    if (!module)
        throw EServerError(QStringLiteral("Module %1 is not defined.").arg(moduleNo));
    return *module;
}
