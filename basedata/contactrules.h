#pragma once
// When a customer contact is due: the list colours due contacts and the map counts them.
#include "basedata/datarow.h"
#include "foundation/datefunctions.h"

// True when the next contact is not due: no "NextContactDatetime", one not earlier than
// now (the computer's clock), or a set "NextContactFinishFlag".
bool IsNextContactNotDue(const TDataRow &row, TDateTime now);
