#pragma once
// Process-wide pools of the short-lived helper objects every part of the program takes
// many times a second: string lists, memory streams, client datasets and local record sets
// (timers, the AfterScroll stash and progress windows have headers of their own).
//
// A caller takes an object, uses it and gives it back exactly once; the pool resets it on
// return and hands it out again later, the last one given back first. Pools grow on demand
// and never shrink before FreeObjectPools. Prefer the handles (TPooled<T>), which give the
// object back on every path out of the scope; the plain Get/Release routines are for
// objects whose use does not fit one scope, and for the few kept for the life of the process.
//
// Giving back an object that is already free or that never came from the pool is ignored,
// so the free stack never holds an object twice; a handle also ignores an object it took
// before FreeObjectPools.
//
// Reset on return:
//   string list    its items are cleared; every setting (Sorted, Duplicates, Delimiter,
//                  CaseSensitive, ...) stays as the last user left it, so each user sets
//                  what it relies on
//   memory stream  emptied
//   client dataset a selected index is deselected and deleted, the dataset closed,
//                  filtering switched off, the field definitions cleared
//   record set     closed, filtering switched off (field definitions stay)
//
// All of it runs on the user-interface thread only; the pools take no lock.
#include "foundation/memorystream.h"
#include "foundation/pooldiagnostics.h"
#include "platform/stringlist.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class TClientDataSet;
class TRecordSet;

// The lock of a pool. The program has one user-interface thread and the pool routines
// never call out while they change a pool, so there is nothing to wait for.
struct TPoolLock {};
inline bool EnterPoolLock(TPoolLock &)
{
    return true;
}

// Identity: callers compare a dataset or control with a stored object reference through it.
template <class T> T *AsObject(T *object)
{
    return object;
}

// One pool of objects of kind T: every object it made (its position is its pool index) and
// a stack of the indexes now free.
template <class T> class TObjectPool {
public:
    using TCreate = std::function<std::unique_ptr<T>()>;
    using TReset = std::function<void(T &)>;

    TObjectPool(TPoolKind kind, TCreate create, TReset reset)
        : m_kind(kind), m_create(std::move(create)), m_reset(std::move(reset))
    {
    }
    TObjectPool(const TObjectPool &) = delete;
    TObjectPool &operator=(const TObjectPool &) = delete;

    // The object given back last, or a new one. index receives its pool index.
    T *Acquire(int &index)
    {
        EnterPoolLock(m_lock);
        if (m_free.empty()) {
            std::unique_ptr<T> object = m_create();
            index = int(m_objects.size());
            T *raw = object.get();
            m_objects.push_back(std::move(object));
            m_isFree.push_back(false);
            m_indexOf.emplace(raw, index);
            SetPoolCreatedCount(m_kind, int(m_objects.size()));
            return raw;
        }
        index = m_free.back();
        m_free.pop_back();
        m_isFree[size_t(index)] = false;
        return m_objects[size_t(index)].get();
    }

    // Resets the object of that index and puts it on the free stack. False, nothing done,
    // for an index that is out of range, already free or from an earlier generation.
    // The reset runs before the object is free, so that anything it triggers that takes
    // an object cannot be handed this one half reset. A reset that throws replaces the
    // object with a fresh one: no pool routine reports an error.
    bool ReleaseIndex(int index, uint32_t generation) noexcept
    {
        if (generation != m_generation || index < 0 || index >= Count() || m_isFree[size_t(index)])
            return false;
        EnterPoolLock(m_lock);
        m_isFree[size_t(index)] = true; // a reset that releases it again finds it free
        try {
            m_reset(*m_objects[size_t(index)]);
        } catch (...) {
            replace(index);
        }
        m_free.push_back(index);
        return true;
    }
    bool ReleaseIndex(int index) noexcept { return ReleaseIndex(index, m_generation); }
    bool Release(const T *object) noexcept { return ReleaseIndex(IndexOf(object)); }

    int IndexOf(const T *object) const
    {
        const auto it = m_indexOf.find(object);
        return it == m_indexOf.end() ? -1 : it->second;
    }
    T *ObjectAt(int index) const { return index >= 0 && index < Count() ? m_objects[size_t(index)].get() : nullptr; }
    bool IsFree(int index) const { return index >= 0 && index < Count() && m_isFree[size_t(index)]; }
    int Count() const { return int(m_objects.size()); }
    int FreeCount() const { return int(m_free.size()); }
    // Changes at every Clear, so that a handle from before it cannot free a new object.
    uint32_t Generation() const { return m_generation; }

    // Destroys every object, in use or not (the end of the process).
    void Clear()
    {
        m_free.clear();
        m_isFree.clear();
        m_indexOf.clear();
        std::vector<std::unique_ptr<T>> objects = std::move(m_objects);
        m_objects.clear();
        ++m_generation;
        SetPoolCreatedCount(m_kind, 0);
        objects.clear();
    }
    // Gives up every object without destroying it, for objects whose owner is gone at the
    // end of the process (the counts are left alone: they may be gone too).
    void Abandon()
    {
        for (std::unique_ptr<T> &object : m_objects)
            (void)object.release();
        m_objects.clear();
        m_free.clear();
        m_isFree.clear();
        m_indexOf.clear();
        ++m_generation;
    }

private:
    void replace(int index) noexcept
    {
        try {
            std::unique_ptr<T> fresh = m_create();
            m_indexOf.erase(m_objects[size_t(index)].get());
            m_indexOf.emplace(fresh.get(), index);
            m_objects[size_t(index)] = std::move(fresh);
        } catch (...) {
            // Nothing better to hand out: the object stays as the reset left it.
        }
    }

    TPoolKind m_kind;
    TCreate m_create;
    TReset m_reset;
    TPoolLock m_lock;
    std::vector<std::unique_ptr<T>> m_objects;
    std::vector<bool> m_isFree;
    std::vector<int> m_free; // the free stack; its back is the top
    std::unordered_map<const T *, int> m_indexOf;
    uint32_t m_generation = 0;
};

// A pooled object held for one scope: given back when the handle goes, or at reset().
template <class T> class TPooled {
public:
    using TGiveBack = void (*)(T *object, int index, uint32_t generation);

    TPooled() = default;
    TPooled(T *object, int index, uint32_t generation, TGiveBack giveBack)
        : m_object(object), m_index(index), m_generation(generation), m_giveBack(giveBack)
    {
    }
    TPooled(TPooled &&other) noexcept
        : m_object(std::exchange(other.m_object, nullptr)), m_index(other.m_index),
          m_generation(other.m_generation), m_giveBack(other.m_giveBack)
    {
    }
    TPooled &operator=(TPooled &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
            m_index = other.m_index;
            m_generation = other.m_generation;
            m_giveBack = other.m_giveBack;
        }
        return *this;
    }
    TPooled(const TPooled &) = delete;
    TPooled &operator=(const TPooled &) = delete;
    ~TPooled() { reset(); }

    T *get() const { return m_object; }
    T &operator*() const { return *m_object; }
    T *operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    int index() const { return m_index; }

    // Gives the object back now.
    void reset() noexcept
    {
        if (T *object = std::exchange(m_object, nullptr))
            m_giveBack(object, m_index, m_generation);
    }

private:
    T *m_object = nullptr;
    int m_index = -1;
    uint32_t m_generation = 0;
    TGiveBack m_giveBack = nullptr;
};

// Makes the pools' shared state; pools also make it on first use. Calling it again is harmless.
void CreateObjectPools();
// Destroys every pooled object of every pool (also those still taken) and empties the
// pools and their counts. Handles still alive afterwards give back nothing.
void FreeObjectPools();

TStringListEh *GetPooledStringList();
void ReleasePooledStringList(TStringListEh *list);
TPooled<TStringListEh> GetPooledStringListHandle();

TMemoryStream *GetPooledMemoryStream(int &poolIndex);
void ReleasePooledMemoryStream(int poolIndex);
TPooled<TMemoryStream> GetPooledMemoryStreamHandle();

TClientDataSet *GetPooledClientDataSet();
void ReleasePooledClientDataSet(TClientDataSet *dataSet);
TPooled<TClientDataSet> GetPooledClientDataSetHandle();

TRecordSet *GetPooledADODataSet();
void ReleasePooledADODataSet(TRecordSet *recordSet);
TPooled<TRecordSet> GetPooledADODataSetHandle();

// The reset applied on return, for code that empties such an object the same way.
void ResetPooledClientDataSet(TClientDataSet &dataSet);
void ResetPooledADODataSet(TRecordSet &recordSet);

// The pools themselves, for tests and diagnostics.
TObjectPool<TStringListEh> &StringListPool();
TObjectPool<TMemoryStream> &MemoryStreamPool();
TObjectPool<TClientDataSet> &ClientDataSetPool();
TObjectPool<TRecordSet> &ADODataSetPool();
