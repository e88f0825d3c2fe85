#pragma once
// The system tables the stand-in serves by index, and their edit counter. Normally they
// come from the seed (the same tables the client ships). A test may give a folder of
// tab-separated files instead, one per table named "<ModuleCode>.tsv", plus
// "editcount.txt". A table file starts with one line of column definitions
// "Name:Type[:Size]" (Type as in TFieldType: Integer, Largeint, Boolean, Float,
// Currency, DateTime, WideString, WideMemo, Blob...), then one line per row; "\N" is
// Null, and "\t", "\n", "\r", "\\" are escapes. Lines starting with "#" are comments.
//
// The index order is the one the client builds: "frmModule", "frmModuleSQL",
// "frmModuleField", "frmOrderModuleFieldTemplate", "frmReportModuleFieldTemplate",
// then every base-data module of "frmModule" numbered up to 9999, in number order
// (the walk stops at the first base-data module above 9999).
#include "metadata/core/metadatabuilder.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class TSeedSet;

class TSystemData {
public:
    // The seed's system tables in the seed's order, with its edit counter.
    static TSystemData FromSeed(const TSeedSet &seed);
    // Reads every table of the folder; EAppError naming the file and line on a bad file.
    static TSystemData Load(const QString &folder);

    qint32 EditCount() const { return m_editCount; }
    const QStringList &IndexList() const { return m_index; }
    // The data packet (unpacked) of a table, nullopt for an unknown code or index.
    std::optional<QByteArray> PacketByCode(const QString &moduleCode) const;
    std::optional<QByteArray> PacketByIndex(int index) const;
    // The tables as the metadata build reads them: exactly what the client receives, so
    // that both sides build the same modules, fields and statements. The source reads
    // this object, which must outlive it.
    TSystemTableSource TableSource() const;

    // The data packet of one table file's text (exposed for the tests of the format).
    static QByteArray TableToPacket(const QString &text, const QString &fileName);

private:
    qint32 m_editCount = 0;
    QHash<QString, QByteArray> m_packets;
    QStringList m_index;
};
