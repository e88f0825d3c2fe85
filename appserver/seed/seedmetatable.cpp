/*
 * Turns seed tables into TMetaTable values for the metadata builder. SeedMetaTable copies one
 * table's columns with their field types and converts each text cell by its column's type class.
 * SeedSystemTableSource wraps that conversion in a lookup by module code.
 */
#include "appserver/seed/seedmetatable.h"

TMetaTable SeedMetaTable(const TSeedSet &seed, const QString &tableName)
{
    TMetaTable out;
    const TSeedTable *table = seed.Table(tableName);
    if (!table)
        return out;
    const TSeedTableSchema &schema = seed.SchemaOf(*table);
    std::vector<TSeedDataType> types;
    for (const QString &c : table->Columns) {
        const TSeedDataType type = TSeedSchema::DataType(schema.Column(c)->DataType);
        types.push_back(type);
        out.addColumn(c, type.FieldType);
    }
    using C = TSeedDataType::TClass;
    for (const auto &row : table->Rows) {
        QVariantList values;
        values.reserve(row.size());
        for (qsizetype c = 0; c < row.size(); ++c) {
            const TSeedValue &v = row[c];
            if (!v) {
                values << QVariant();
                continue;
            }
            // Integer cells become 64-bit only for Largeint fields and int otherwise. Boolean
            // cells are true only for the exact text 1. Every other class keeps the seed text
            // unchanged.
            switch (types[size_t(c)].Class) {
            case C::Integer:
                values << (types[size_t(c)].FieldType == TFieldType::Largeint ? QVariant(v->toLongLong())
                                                                               : QVariant(v->toInt()));
                break;
            case C::Boolean:
                values << QVariant(*v == u"1");
                break;
            default:
                values << QVariant(*v);
            }
        }
        out.addRow(values);
    }
    return out;
}

TSystemTableSource SeedSystemTableSource(const TSeedSet &seed)
{
    // The lambda keeps a reference to seed, so the seed must outlive the returned source. An
    // unknown module code yields an empty table.
    return [&seed](const QString &moduleCode) {
        const TSeedTableSchema *schema = seed.Schema().TableOfModule(moduleCode);
        return schema ? SeedMetaTable(seed, schema->Name) : TMetaTable();
    };
}
