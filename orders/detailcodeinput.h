#pragma once
// The code box of the order's detail toolbar: whether typed or scanned codes can add detail
// rows for the module, and the captions of the box's label and button.
class TfrmBaseOrder;

// Sets DetailInputKeyField / DetailInputCodeField and the labels; false when codes cannot
// add rows for the module's kind of detail.
bool PrepareDetailCodeInput(TfrmBaseOrder &screen);
void UpdateDetailCodeCaption(TfrmBaseOrder &screen);
