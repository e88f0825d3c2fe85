#pragma once
// The system tables: local files "SystemData/<ModuleCode>.dataset" shipped with the
// program, kept in step with the server by one edit counter stored in
// "SystemDataConfig.ini" ([SystemData] EditCount). At each start every listed table is
// asked for by its position in the shared list, with the counter of the local files; while
// the server's counter is the same the file is used, otherwise the server's table replaces
// the file.
//
// The counter that the files correspond to is written at the end of the start-up, and only
// when every listed table came back from the server and was stored in this start; a table
// that could not be fetched or saved keeps the old counter, so the next start asks again
// instead of trusting a stale file forever.
#include "foundation/packing.h"
#include "metadata/core/modulemetadata.h"
#include "metadata/core/numbercodelist.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class TMetadataUi;
struct TServerCallContext;

class TSystemDataCache {
public:
    // index, in: the local counter, out: the server's; packet: the table, unpacked (Null
    // when the call failed).
    using TFetchByIndex = std::function<void(int index, qint32 &editCount, TPacketVariant &packet)>;
    using TFetchEditCount = std::function<qint32()>;
    // Every index of the list in one call: in, the local counter, out, the server's; tables:
    // one per index asked, unpacked, when the counter differs (left empty otherwise or when
    // the call failed). True when the server answered.
    using TFetchByIndexList =
        std::function<bool(const QList<int> &indexes, qint32 &editCount, std::vector<TPacketVariant> &tables)>;

    struct TEntry {
        QString ModuleCode;
        TPacketVariant Packet;
        TNumberCodeList CodeList;
        // The server counter of the table this start stored in the entry's file.
        std::optional<qint32> StoredEditCount;
    };

    explicit TSystemDataCache(const QString &systemDataFolder);

    // Fetches through the server wrappers of the given context.
    void UseServer(TServerCallContext &context);
    void SetFetchers(TFetchByIndex byIndex, TFetchEditCount editCount, TFetchByIndexList byIndexList = {});
    void SetUi(TMetadataUi *ui) { m_ui = ui; }
    // Translation of the messages shown; identity when unset.
    std::function<QString(const QString &)> Translate;

    QString GetSystemDataFileName(const QString &moduleCode) const;
    QString GetSystemDataConfigFileName() const;
    qint32 ReadSystemDataEditCount() const;
    void WriteSystemDataEditCount(qint32 count) const;

    // The counter sent with every request of this start.
    qint32 SystemDataEditCount = 0;

    void InitSystemDataList();
    void AddSystemBaseDataToList(const TModuleRegistry &modules);
    // Fetches entry n, or every entry for -1, and builds its number/code list; the seven
    // lists the metadata reads by name are copied into md.CodeLists. An error of one entry
    // is swallowed and the next entry follows. Every entry is asked for in one call when
    // the server offers it: the counter once, and the tables that changed together.
    void LoadSystemData(int index, TModuleMetadata &md);
    int IndexOfSystemData(const QString &moduleCode) const;
    int Count() const { return int(m_entries.size()); }
    const TEntry &Entry(int i) const { return m_entries[size_t(i)]; }

    // The table from the server when its counter differs (stored to the file), else from
    // the file. Throws when the file cannot be read or written.
    TPacketVariant GetSystemDataByIndex(const QString &moduleCode);
    TPacketVariant FetchSystemData(const QString &moduleCode) { return GetSystemDataByIndex(moduleCode); }
    // The stored packet of a listed entry (Null when it failed to load); the file of any
    // other table.
    TPacketVariant GetSystemData(const QString &moduleCode) const;
    // The file's packet; on any error the message "安装包不正确。" with the error and Null.
    TPacketVariant ReadSystemDataFile(const QString &moduleCode) const;

    // End of the start-up: asks the server for its counter and writes it when every listed
    // table was stored with that counter in this start (or nothing changed). True when the
    // ini holds the server's counter afterwards.
    bool StoreServerEditCount();

    void Clear();

private:
    QString m_folder;
    TFetchByIndex m_fetchByIndex;
    TFetchEditCount m_fetchEditCount;
    TFetchByIndexList m_fetchByIndexList;
    // What the call for every entry answered, while LoadSystemData(-1) runs: the server's
    // counter and the tables by entry index (empty when the counter was ours).
    struct TPrefetched {
        qint32 EditCount = 0;
        std::vector<TPacketVariant> Tables;
    };
    std::optional<TPrefetched> m_prefetched;
    // The server's counter as it answered the call for every entry in this start; while it
    // is the counter of the local files, they are current and need not be asked again.
    std::optional<qint32> m_answeredEditCount;
    TMetadataUi *m_ui = nullptr;
    std::vector<TEntry> m_entries;
};
