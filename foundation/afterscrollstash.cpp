/*
 * Keeps saved AfterScroll handlers in one process-wide vector of slots, with a stack of free slot
 * indexes beside it. StashAfterScroll reuses the most recently freed slot before it grows the
 * vector, and RestoreAfterScroll scans the vector for the dataset and hands its slot back. The
 * vector never shrinks until FreeAfterScrollStash clears it, and the created count reported to the
 * object pool follows its size.
 */
#include "foundation/afterscrollstash.h"

#include "foundation/objectpool.h"

#include <vector>

namespace {

struct TStashSlot {
    TDataSetNotifyEvent handler;
    TClientDataSet *dataSet = nullptr; // none: the slot is free
};

struct TStashState {
    std::vector<TStashSlot> entries;
    std::vector<int> free; // the free stack; its back is the top
    TPoolLock lock;
};

TStashState &stash()
{
    static TStashState s;
    return s;
}

} // namespace

void StashAfterScroll(TClientDataSet &dataSet)
{
    TStashState &s = stash();
    EnterPoolLock(s.lock);
    int index;
    if (s.free.empty()) {
        // With three slots all in use, the new index is 3 and the created count becomes 4.
        index = int(s.entries.size());
        s.entries.emplace_back();
        SetPoolCreatedCount(TPoolKind::DataSetNotifyEventStash, int(s.entries.size()));
    } else {
        index = s.free.back();
        s.free.pop_back();
    }
    TStashSlot &slot = s.entries[size_t(index)];
    slot.handler = std::move(dataSet.AfterScroll);
    slot.dataSet = AsObject(&dataSet);
    // Cleared after the move so the dataset runs no handler during the walk.
    dataSet.AfterScroll = nullptr;
}

void RestoreAfterScroll(TClientDataSet &dataSet)
{
    TStashState &s = stash();
    EnterPoolLock(s.lock);
    // A dataset that holds no slot runs the loop to its end and nothing changes.
    for (int index = int(s.entries.size()) - 1; index >= 0; --index) {
        TStashSlot &slot = s.entries[size_t(index)];
        if (slot.dataSet != AsObject(&dataSet))
            continue;
        // The freed index goes on top of the free stack, so the next stash takes this slot.
        s.free.push_back(index);
        slot.dataSet = nullptr;
        dataSet.AfterScroll = std::move(slot.handler);
        slot.handler = nullptr;
        return;
    }
}

int AfterScrollStashSlotCount()
{
    return int(stash().entries.size());
}

int AfterScrollStashFreeCount()
{
    return int(stash().free.size());
}

void FreeAfterScrollStash()
{
    TStashState &s = stash();
    s.entries.clear();
    s.free.clear();
    SetPoolCreatedCount(TPoolKind::DataSetNotifyEventStash, 0);
}
