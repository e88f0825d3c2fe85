#pragma once
// What every account set of this server shares, built once at start from the system tables
// the server hands out: the module metadata (composed exactly as the client composes it),
// the table schema generated from it, the numbers of the interface hints the data methods
// answer with, and the column names that hold text (so that "+" on them joins texts).
#include "appserver/accountsets/accountsetschema.h"
#include "metadata/core/modulemetadata.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>

class TSystemData;

class TAccountSetModel {
public:
    // Builds the metadata from the system data; the language columns come from the
    // language table as the client takes them.
    explicit TAccountSetModel(const TSystemData &systemData);
    TAccountSetModel(const TAccountSetModel &) = delete;
    TAccountSetModel &operator=(const TAccountSetModel &) = delete;

    const TModuleMetadata &Metadata() const { return *m_md; }
    TModuleMetadata &Metadata() { return *m_md; }
    const TAccountSetSchema &Schema() const { return *m_schema; }

    // The number of an interface hint by its code. A code the hint table lacks still gives a
    // refusal (a number above 0, which the client shows as an unknown error), never success.
    qint32 HintNo(const QString &code) const;
    static constexpr qint32 UnknownHintNo = 32767;

    // Whether a column name is a text column in some module table (letter case ignored).
    bool IsTextColumn(QStringView column) const;
    // True for a column that holds a day only ('YYYY-MM-DD') in every table that has it.
    bool IsDateOnlyColumn(QStringView column) const;

    // The module or an error the client sees ("module N is not defined").
    const TModuleClass &Module(int32_t moduleNo) const;

private:
    std::unique_ptr<TModuleMetadata> m_md;
    std::unique_ptr<TAccountSetSchema> m_schema;
    QHash<QString, qint32> m_hints;
    QSet<QString> m_textColumns;
    QSet<QString> m_dateOnlyColumns;
};
