// tesmora-seed: checks the seed tables, loads them into an account-set database, grows
// that database to benchmark volumes and writes the shipped system-data files.
//
//   tesmora-seed --data DIR [--database FILE [--scale goods=N,skus=N,customers=N,saleorders=N,largesaleorder=N,movements=N]]
//                [--systemdata DIR]
#include "appserver/seed/seedloader.h"
#include "appserver/seed/seedscaler.h"
#include "appserver/seed/seedset.h"
#include "appserver/seed/systemdatawriter.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

#include <sqlite3.h>

// Exits 0 on success, 2 for a missing --data or for --scale without --database, and 1 with the
// message of any EAppError, which includes every ESeedError thrown below.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tesmora-seed"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Checks and loads the demo account set's seed tables."));
    parser.addHelpOption();
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Folder of the seed tables."),
                                  QStringLiteral("dir"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("SQLite file to load the account set into (must not exist)."),
                                      QStringLiteral("file"));
    const QCommandLineOption systemData(QStringLiteral("systemdata"),
                                        QStringLiteral("Folder to write the system-data files into."),
                                        QStringLiteral("dir"));
    const QCommandLineOption scale(QStringLiteral("scale"),
                                   QStringLiteral("Grow the loaded database: goods=N,skus=N,customers=N,saleorders=N,"
                                                  "largesaleorder=N."),
                                   QStringLiteral("counts"));
    parser.addOptions({data, database, systemData, scale});
    // process prints the help or a parse error and exits on its own for --help and for unknown
    // options.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!parser.isSet(data)) {
        err << "tesmora-seed: --data is required\n";
        return 2;
    }
    // Scaling works only on a database loaded in this same run.
    if (parser.isSet(scale) && !parser.isSet(database)) {
        err << "tesmora-seed: --scale needs --database\n";
        return 2;
    }
    try {
        // The seed is loaded and checked before any database or folder is touched, so a bad seed
        // writes nothing.
        const TSeedSet seed = TSeedSet::Load(parser.value(data));
        qint64 rows = 0;
        // Row counts are summed over every table as 64-bit integers.
        for (const TSeedTable &t : seed.Tables())
            rows += qint64(t.Rows.size());
        out << "seed: " << seed.Tables().size() << " tables, " << rows << " rows\n";

        if (parser.isSet(database)) {
            const QString path = parser.value(database);
            // An existing file is refused, so the seed is never loaded on top of other data.
            if (QFile::exists(path))
                throw ESeedError(QStringLiteral("%1 exists already; the seed loads into a new database").arg(path));
            sqlite3 *db = nullptr;
            if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                nullptr) != SQLITE_OK) {
                // SQLite may hand back a connection handle even when opening fails, so it is
                // closed before throwing.
                sqlite3_close(db);
                throw ESeedError(QStringLiteral("%1: cannot be created").arg(path));
            }
            // Any exception during loading or scaling closes the connection and is rethrown; only
            // EAppError is caught by the handler below.
            try {
                const TSeedLoadResult loaded = TSeedLoader(seed).Load(db, TSeedLoader::AccountSetKinds());
                out << "database: " << loaded.Tables << " tables, " << loaded.Rows << " rows loaded\n";
                if (parser.isSet(scale)) {
                    // Scaling runs on the same connection right after loading. It grows the tables
                    // just loaded by the counts parsed from the option.
                    const TSeedScaleResult grown = ScaleDemoAccountSet(db, ParseSeedScale(parser.value(scale)));
                    out << "scaled: " << grown.Goods << " goods, " << grown.Skus << " SKUs, " << grown.Customers
                        << " customers, " << grown.SaleOrders
                        << " sale orders with " << grown.SaleOrderRows << " rows, " << grown.MovementOrders
                        << " stock-moving orders with " << grown.Movements << " rows added\n";
                }
            } catch (...) {
                sqlite3_close(db);
                throw;
            }
            sqlite3_close(db);
        }
        if (parser.isSet(systemData)) {
            // The writer loads its own in-memory copy of the system tables from the seed,
            // independent of any --database file.
            const TSystemDataWriter writer(seed);
            const int n = writer.WriteFiles(parser.value(systemData));
            out << "system data: " << n << " files, edit count " << writer.EditCount() << "\n";
        }
    } catch (const EAppError &e) {
        err << "tesmora-seed: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
