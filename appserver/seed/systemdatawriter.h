#pragma once
// The system tables as the client ships them: one data packet per table, saved as
// "<ModuleCode>.dataset" in the system-data folder with "SystemDataConfig.ini" holding the
// edit counter the files belong to. The tables are the five metadata tables and every
// system base-data module in module-number order (the same list, in the same order, by
// which the server hands them out), each read from its table under the module's fixed
// condition.
#include "appserver/seed/seedset.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class TClientDataSet;
struct sqlite3;

class TSystemDataWriter {
public:
    explicit TSystemDataWriter(const TSeedSet &seed);
    ~TSystemDataWriter();
    TSystemDataWriter(const TSystemDataWriter &) = delete;
    TSystemDataWriter &operator=(const TSystemDataWriter &) = delete;

    // The module codes of the system tables, in server index order.
    const QStringList &ModuleCodes() const { return m_codes; }
    // The edit counter of the shipped files (setting "SystemDataEditCount").
    int EditCount() const;

    // The table of a module code as an open dataset; ESeedError for a code that is not a
    // system table.
    std::unique_ptr<TClientDataSet> DataSet(const QString &moduleCode) const;
    // Its data packet.
    QByteArray Packet(const QString &moduleCode) const;
    // Writes every table and "SystemDataConfig.ini" into the folder (created when missing);
    // returns the number of tables written.
    int WriteFiles(const QString &folder) const;

private:
    struct TSource {
        QString Table;
        QString Condition;
    };
    TSource SourceOf(const QString &moduleCode) const;

    const TSeedSet &m_seed;
    sqlite3 *m_db = nullptr; // the system tables, loaded once
    QStringList m_codes;
};
