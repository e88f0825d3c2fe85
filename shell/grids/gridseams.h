#pragma once
// What the module grids reach in the screens above the shell. The order screens install
// the storage-location quantity entry at start-up; until then a column of that use type
// has its button and the button does nothing.
#include <functional>

class TDBGridEh;

struct TGridSeams {
    // The edit button of a "StorageLocationCodeQuantity" column: grid and grid column; the
    // entry itself decides whether the grid is editable and owned by an order screen.
    std::function<void(TDBGridEh *grid, int column, bool &handled)> StorageLocationCodeQuantityEditButtonClick;
};

TGridSeams &GridSeams();
