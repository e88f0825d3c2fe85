#pragma once
// The AfterScroll stash: routines that walk a dataset record by record take its AfterScroll
// handler away for the walk and put it back after, so that the handler (which often
// reloads a detail grid) does not run once per record.
//
// The stash is a pool of slots: a slot in use holds one dataset and its saved handler.
// RestoreAfterScroll searches the slots in use from the highest down for the dataset, so
// when one dataset is stashed twice the first restore takes the later stash. Restoring a
// dataset that is not stashed changes nothing. Datasets are told apart by address only.
#include "platform/dataset/clientdataset.h"

// Saves the dataset's AfterScroll handler in a free slot and detaches it.
void StashAfterScroll(TClientDataSet &dataSet);
// Puts the handler saved last for this dataset back and frees its slot.
void RestoreAfterScroll(TClientDataSet &dataSet);

// Stashes for the life of the scope; restores on every path out.
class TAfterScrollStashScope {
public:
    explicit TAfterScrollStashScope(TClientDataSet &dataSet) : m_dataSet(dataSet) { StashAfterScroll(dataSet); }
    ~TAfterScrollStashScope() { RestoreAfterScroll(m_dataSet); }
    TAfterScrollStashScope(const TAfterScrollStashScope &) = delete;
    TAfterScrollStashScope &operator=(const TAfterScrollStashScope &) = delete;

private:
    TClientDataSet &m_dataSet;
};

// Slots made so far and slots free now (for tests and the diagnostic count).
int AfterScrollStashSlotCount();
int AfterScrollStashFreeCount();
// Forgets every slot (part of FreeObjectPools).
void FreeAfterScrollStash();
