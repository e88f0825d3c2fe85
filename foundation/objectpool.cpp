/*
 * Holds the four program-wide object pools (string lists, memory streams, client datasets and
 * record sets) in one function-local static created on first use, each with a factory and a reset
 * routine. Callers take an object either raw, returning it by pointer or, for memory streams, by
 * pool index, or as a TPooled handle that carries the index, the pool generation read at
 * acquisition and a give-back function. FreeObjectPools empties all four pools and also frees the
 * timer pool, the progress window pool and the after-scroll stash.
 */
#include "foundation/objectpool.h"

#include "foundation/afterscrollstash.h"
#include "foundation/progresswindow.h"
#include "foundation/timerpool.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/recordset.h"

namespace {

void resetStringList(TStringListEh &list)
{
    list.Clear();
}

void resetMemoryStream(TMemoryStream &stream)
{
    stream.Clear();
}

struct TObjectPools {
    TObjectPool<TStringListEh> stringLists{TPoolKind::StringList, [] { return std::make_unique<TStringListEh>(); },
                                           resetStringList};
    TObjectPool<TMemoryStream> memoryStreams{TPoolKind::MemoryStream, [] { return std::make_unique<TMemoryStream>(); },
                                             resetMemoryStream};
    TObjectPool<TClientDataSet> clientDataSets{TPoolKind::ClientDataSet,
                                               [] { return std::make_unique<TClientDataSet>(); },
                                               ResetPooledClientDataSet};
    TObjectPool<TRecordSet> recordSets{TPoolKind::ADODataSet, [] { return std::make_unique<TRecordSet>(); },
                                       ResetPooledADODataSet};
};

TObjectPools &pools()
{
    static TObjectPools state;
    return state;
}

// The handle names its object and index; both must still match, so that a handle can
// never give back an object that was replaced after a failed reset.
template <class T> void giveBack(TObjectPool<T> &pool, T *object, int index, uint32_t generation)
{
    if (pool.ObjectAt(index) == object)
        pool.ReleaseIndex(index, generation);
}

void giveBackStringList(TStringListEh *list, int index, uint32_t generation)
{
    giveBack(pools().stringLists, list, index, generation);
}

void giveBackMemoryStream(TMemoryStream *stream, int index, uint32_t generation)
{
    giveBack(pools().memoryStreams, stream, index, generation);
}

void giveBackClientDataSet(TClientDataSet *dataSet, int index, uint32_t generation)
{
    giveBack(pools().clientDataSets, dataSet, index, generation);
}

void giveBackRecordSet(TRecordSet *recordSet, int index, uint32_t generation)
{
    giveBack(pools().recordSets, recordSet, index, generation);
}

} // namespace

void ResetPooledClientDataSet(TClientDataSet &dataSet)
{
    // The index is unset before it is deleted, so the index being deleted is no longer the
    // dataset's current one.
    const QString index = dataSet.IndexName();
    if (!index.isEmpty()) {
        dataSet.SetIndexName(QString());
        dataSet.DeleteIndex(index);
    }
    // With the dataset closed, its filter off and its definitions cleared, the next caller defines
    // its structure from nothing.
    if (dataSet.Active())
        dataSet.Close();
    dataSet.SetFiltered(false);
    dataSet.FieldDefs().Clear();
}

void ResetPooledADODataSet(TRecordSet &recordSet)
{
    // Unlike the client dataset, no index or definitions are touched here.
    if (recordSet.Active())
        recordSet.Close();
    recordSet.SetFiltered(false);
}

void CreateObjectPools()
{
    // Calling pools() builds the static now instead of at the first acquisition.
    pools();
}

void FreeObjectPools()
{
    TObjectPools &p = pools();
    p.stringLists.Clear();
    p.memoryStreams.Clear();
    p.clientDataSets.Clear();
    p.recordSets.Clear();
    // The other pooled resources are freed here as well, so one call at shutdown releases all of
    // them.
    FreeTimerPool();
    FreeProgressBarPool();
    FreeAfterScrollStash();
}

TObjectPool<TStringListEh> &StringListPool()
{
    return pools().stringLists;
}

TObjectPool<TMemoryStream> &MemoryStreamPool()
{
    return pools().memoryStreams;
}

TObjectPool<TClientDataSet> &ClientDataSetPool()
{
    return pools().clientDataSets;
}

TObjectPool<TRecordSet> &ADODataSetPool()
{
    return pools().recordSets;
}

// ---- string lists

TStringListEh *GetPooledStringList()
{
    int index = -1;
    const int before = StringListPool().Count();
    TStringListEh *list = StringListPool().Acquire(index);
    // A change in Count means Acquire created a new list, which then records its pool index in its
    // tag.
    if (StringListPool().Count() != before)
        list->SetTag(index); // where the list keeps its pool index
    return list;
}

void ReleasePooledStringList(TStringListEh *list)
{
    StringListPool().Release(list);
}

TPooled<TStringListEh> GetPooledStringListHandle()
{
    TStringListEh *list = GetPooledStringList();
    // The index is found with IndexOf because GetPooledStringList does not hand it out; the
    // generation read now is passed back to ReleaseIndex on give-back.
    return {list, StringListPool().IndexOf(list), StringListPool().Generation(), giveBackStringList};
}

// ---- memory streams

TMemoryStream *GetPooledMemoryStream(int &poolIndex)
{
    // The caller must keep poolIndex, since ReleasePooledMemoryStream takes the index, not the
    // stream.
    return MemoryStreamPool().Acquire(poolIndex);
}

void ReleasePooledMemoryStream(int poolIndex)
{
    MemoryStreamPool().ReleaseIndex(poolIndex);
}

TPooled<TMemoryStream> GetPooledMemoryStreamHandle()
{
    int index = -1;
    TMemoryStream *stream = GetPooledMemoryStream(index);
    // The generation is read right after Acquire, so the handle carries the value current at
    // acquisition.
    return {stream, index, MemoryStreamPool().Generation(), giveBackMemoryStream};
}

// ---- client datasets and record sets

TClientDataSet *GetPooledClientDataSet()
{
    int index = -1;
    return ClientDataSetPool().Acquire(index);
}

void ReleasePooledClientDataSet(TClientDataSet *dataSet)
{
    ClientDataSetPool().Release(dataSet);
}

TPooled<TClientDataSet> GetPooledClientDataSetHandle()
{
    int index = -1;
    TClientDataSet *dataSet = ClientDataSetPool().Acquire(index);
    return {dataSet, index, ClientDataSetPool().Generation(), giveBackClientDataSet};
}

TRecordSet *GetPooledADODataSet()
{
    int index = -1;
    return ADODataSetPool().Acquire(index);
}

void ReleasePooledADODataSet(TRecordSet *recordSet)
{
    ADODataSetPool().Release(recordSet);
}

TPooled<TRecordSet> GetPooledADODataSetHandle()
{
    int index = -1;
    TRecordSet *recordSet = ADODataSetPool().Acquire(index);
    return {recordSet, index, ADODataSetPool().Generation(), giveBackRecordSet};
}
