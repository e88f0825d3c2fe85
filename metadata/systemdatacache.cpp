/*
 * Keeps the local system tables in step with the server through one shared edit counter.
 * InitSystemDataList and AddSystemBaseDataToList build the entry list, whose positions are the
 * indexes the server is asked by. LoadSystemData fetches entries one by one through
 * m_fetchByIndex. For all entries it can instead make one m_fetchByIndexList call, whose reply is
 * held in m_prefetched and read by GetSystemDataByIndex. A table from the server overwrites its
 * file and records its counter in the entry, and StoreServerEditCount writes the counter to the
 * ini only when that proves every file current.
 */
#include "metadata/systemdatacache.h"

#include "foundation/inifunctions.h"
#include "foundation/typenamelists.h"
#include "metadata/core/datasettable.h"
#include "metadata/core/moduletypes.h"
#include "metadata/core/systemdatalist.h"
#include "metadata/metadataui.h"
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"
#include "server/accountsetcalls.h"

#include <QDir>
#include <exception>

namespace {
const QString kSection = QStringLiteral("SystemData");
const QString kKey = QStringLiteral("EditCount");

// Fills one of the foundation's number=code lists as well, for the routines there.
void mirrorTypeList(const TNumberCodeList &source, TStringList &target)
{
    // The target is replaced wholesale, and each item becomes "number=code".
    target.Clear();
    for (int i = 0; i < source.Count(); ++i)
        target.Add(source.Item(i).first + u'=' + source.Item(i).second);
}
} // namespace

TSystemDataCache::TSystemDataCache(const QString &systemDataFolder) : m_folder(systemDataFolder) {}

void TSystemDataCache::UseServer(TServerCallContext &context)
{
    // The lambdas capture the context by reference, so it must outlive every fetch made through
    // them.
    m_fetchByIndex = [&context](int index, qint32 &editCount, TPacketVariant &packet) {
        CallInterfaceGetSystemDataByIndex(context, index, editCount, packet);
    };
    m_fetchEditCount = [&context] { return CallInterfaceGetSystemDataEditCount(context); };
    m_fetchByIndexList = [&context](const QList<int> &indexes, qint32 &editCount, std::vector<TPacketVariant> &tables) {
        return CallInterfaceGetSystemDataByIndexList(context, indexes, editCount, tables);
    };
}

void TSystemDataCache::SetFetchers(TFetchByIndex byIndex, TFetchEditCount editCount, TFetchByIndexList byIndexList)
{
    m_fetchByIndex = std::move(byIndex);
    m_fetchEditCount = std::move(editCount);
    m_fetchByIndexList = std::move(byIndexList);
}

QString TSystemDataCache::GetSystemDataFileName(const QString &moduleCode) const
{
    return QDir(m_folder).filePath(moduleCode + QStringLiteral(".dataset"));
}

QString TSystemDataCache::GetSystemDataConfigFileName() const
{
    return QDir(m_folder).filePath(QStringLiteral("SystemDataConfig.ini"));
}

qint32 TSystemDataCache::ReadSystemDataEditCount() const
{
    bool ok = false;
    // A missing, empty or non-numeric value reads as 0.
    const int v = ReadIniString(GetSystemDataConfigFileName(), kSection, kKey).trimmed().toInt(&ok);
    return ok ? v : 0;
}

void TSystemDataCache::WriteSystemDataEditCount(qint32 count) const
{
    WriteIniString(GetSystemDataConfigFileName(), kSection, kKey, QString::number(count));
}

void TSystemDataCache::InitSystemDataList()
{
    m_entries.clear();
    // A new list forgets the server's earlier answer, so the next load of every entry asks again.
    m_answeredEditCount.reset();
    for (const QString &code : FixedSystemDataCodes())
        m_entries.push_back(TEntry{code, std::nullopt, {}, std::nullopt});
}

void TSystemDataCache::AddSystemBaseDataToList(const TModuleRegistry &modules)
{
    QStringList codes;
    for (const TEntry &e : m_entries)
        codes << e.ModuleCode;
    const int before = int(codes.size());
    // Only codes appended past the existing ones become new entries, so earlier positions, which
    // are the server indexes, do not move.
    AddSystemBaseDataCodes(modules, codes);
    for (int i = before; i < codes.size(); ++i)
        m_entries.push_back(TEntry{codes[i], std::nullopt, {}, std::nullopt});
}

int TSystemDataCache::IndexOfSystemData(const QString &moduleCode) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].ModuleCode.compare(moduleCode, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

TPacketVariant TSystemDataCache::GetSystemDataByIndex(const QString &moduleCode)
{
    const int index = IndexOfSystemData(moduleCode);
    // sent is the counter of the local files; the fetch overwrites counter with the server's.
    const qint32 sent = SystemDataEditCount;
    qint32 counter = sent;
    TPacketVariant packet;
    // During a load of every entry the prefetched reply is used even after a failed call. Its
    // counter is then still the sent one, so the file is read.
    if (m_prefetched && index >= 0) {
        // Asked together with every other entry.
        counter = m_prefetched->EditCount;
        // Tables is empty when the counter matched, so a short vector leaves packet Null.
        if (size_t(index) < m_prefetched->Tables.size())
            packet = m_prefetched->Tables[size_t(index)];
    } else if (m_fetchByIndex) {
        m_fetchByIndex(index, counter, packet);
    }
    TClientDataSet dataSet;
    // Equal counters mean the local file is used, whether the server agreed, the call failed or no
    // fetcher is set.
    if (counter == sent) {
        dataSet.LoadFromFile(GetSystemDataFileName(moduleCode));
        return dataSet.Data();
    }
    // A changed counter with a Null packet gives an inactive dataset and throws. The file and
    // StoredEditCount are then left as they were, so StoreServerEditCount will not write the new
    // counter.
    dataSet.SetData(packet.value_or(QByteArray()));
    if (!dataSet.Active())
        throw EAppError(QStringLiteral("The server sent no data for %1").arg(moduleCode));
    dataSet.SaveToFile(GetSystemDataFileName(moduleCode));
    if (index >= 0)
        m_entries[size_t(index)].StoredEditCount = counter;
    return dataSet.Data();
}

void TSystemDataCache::LoadSystemData(int index, TModuleMetadata &md)
{
    m_prefetched.reset();
    if (index < 0 && m_fetchByIndexList && !m_entries.empty()) {
        // One call for all: the counter of the local files sent once, and when the server's
        // differs every table comes in the same reply. A failed call leaves the counter as
        // sent, so the files are used, as when each table's call fails.
        QList<int> indexes;
        for (size_t i = 0; i < m_entries.size(); ++i)
            indexes << int(i);
        TPrefetched prefetched{SystemDataEditCount, {}};
        // The files were found current earlier in this start (the metadata is loaded in two
        // rounds): the server is not asked again.
        const bool knownCurrent = m_answeredEditCount && *m_answeredEditCount == SystemDataEditCount;
        if (!knownCurrent && m_fetchByIndexList(indexes, prefetched.EditCount, prefetched.Tables))
            m_answeredEditCount = prefetched.EditCount;
        m_prefetched = std::move(prefetched);
    }
    // Clears m_prefetched on every exit, including by exception, so a later single-entry
    // GetSystemDataByIndex cannot read a stale reply.
    struct TForget {
        std::optional<TPrefetched> &prefetched;
        ~TForget() { prefetched.reset(); }
    } forget{m_prefetched};
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // For index n only that entry is processed; -1 processes them all.
        if (index >= 0 && int(i) != index)
            continue;
        TEntry &e = m_entries[i];
        try {
            e.Packet = FetchSystemData(e.ModuleCode);
        } catch (const std::exception &) {
            // This entry keeps what it had; the next one follows.
        }
        try {
            // Cleared first, so an unregistered entry ends with an empty list. A failed fetch
            // rebuilds from the packet the entry already had.
            e.CodeList.Clear();
            const TModuleClass *module = md.Modules.GetModuleByCode(e.ModuleCode);
            if (!module)
                continue;
            if (e.Packet && !e.Packet->isEmpty())
                e.CodeList.BuildFromTable(MetaTableFromPacket(*e.Packet), e.ModuleCode.mid(3));
            if (TNumberCodeList *handle = md.CodeLists.ListForModuleCode(e.ModuleCode))
                *handle = e.CodeList;
            // Three type lists are also mirrored into the foundation's global lists.
            if (e.ModuleCode == u"frmFieldDataType")
                mirrorTypeList(e.CodeList, FieldDataTypeList());
            else if (e.ModuleCode == u"frmControlType")
                mirrorTypeList(e.CodeList, ControlTypeList());
            else if (e.ModuleCode == u"frmOperatorType")
                mirrorTypeList(e.CodeList, OperatorTypeList());
        } catch (const std::exception &) {
        }
    }
}

TPacketVariant TSystemDataCache::GetSystemData(const QString &moduleCode) const
{
    const int index = IndexOfSystemData(moduleCode);
    // A listed entry answers from memory, possibly Null; any other code reads its file.
    if (index >= 0)
        return m_entries[size_t(index)].Packet;
    return ReadSystemDataFile(moduleCode);
}

TPacketVariant TSystemDataCache::ReadSystemDataFile(const QString &moduleCode) const
{
    try {
        TClientDataSet dataSet;
        dataSet.LoadFromFile(GetSystemDataFileName(moduleCode));
        return dataSet.Data();
    } catch (const std::exception &e) {
        // Without a UI the error stays silent and only the Null result signals it.
        if (m_ui) {
            const QString head = Translate ? Translate(QStringLiteral("安装包不正确。")) : QStringLiteral("安装包不正确。");
            const auto *app = dynamic_cast<const EAppError *>(&e);
            const QString detail = app ? app->message() : QString::fromUtf8(e.what());
            m_ui->ShowSystemMessage(head + QStringLiteral("\r\n") + detail);
        }
        return std::nullopt;
    }
}

bool TSystemDataCache::StoreServerEditCount()
{
    // The counter the server answered when every table was asked for is the one the stored
    // tables belong to: not asked again.
    const qint32 server = m_answeredEditCount ? *m_answeredEditCount : m_fetchEditCount ? m_fetchEditCount() : 0;
    // The server's counter equals the local one, so the files already belong to it.
    if (server == SystemDataEditCount) {
        WriteSystemDataEditCount(server);
        return true;
    }
    // Otherwise every entry must have been stored in this start with exactly the server's counter.
    // For example, with local 4, server 5 and one entry that failed, the ini keeps 4 and the next
    // start asks again.
    for (const TEntry &e : m_entries) {
        if (!e.StoredEditCount || *e.StoredEditCount != server)
            return false;
    }
    WriteSystemDataEditCount(server);
    return true;
}

void TSystemDataCache::Clear()
{
    // Only the entries are dropped; the fetchers and the answered counter are kept.
    m_entries.clear();
}
