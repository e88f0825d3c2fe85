#pragma once
// How linked views (the table model, data-aware controls) follow a dataset.
// A listener is told about changes while the dataset's controls are enabled;
// while they are disabled nothing is sent, and the final EnableControls sends
// one dataSetChanged.
class TClientDataSet;

class TDataSetListener {
public:
    virtual ~TDataSetListener() = default;
    // Rows appeared, vanished or moved (open, close, post, delete, filter,
    // index, load, enable controls): re-read everything.
    virtual void dataSetChanged(TClientDataSet &) {}
    // One value of the row at view position `viewPos` changed (field -1: several).
    virtual void recordChanged(TClientDataSet &, int viewPos, int field) {}
    // The fields themselves changed (new structure, labels, visibility).
    virtual void structureChanged(TClientDataSet &) {}
    // The dataset was loaded anew in one step (a reload of an open one, or new rows handed
    // to it): fields and rows may both be new, told once. A listener that can tell the same
    // fields from new ones keeps what it built on them; by default both of the above.
    virtual void dataSetReopened(TClientDataSet &ds)
    {
        structureChanged(ds);
        dataSetChanged(ds);
    }
    // The cursor moved to view position `viewPos` (-1: no current record).
    virtual void scrolled(TClientDataSet &, int viewPos) {}
    // Browse/Edit/Insert changed.
    virtual void stateChanged(TClientDataSet &) {}
    // The dataset is being destroyed: drop every reference to it.
    virtual void dataSetDestroyed(TClientDataSet &) {}
};
