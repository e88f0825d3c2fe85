#pragma once
// The small dialog that asks for the production date of a goods item with a shelf life:
// two linked date pickers (production and expiration, always the shelf life apart) and a
// disabled track bar showing how many days of the shelf life have passed by the server
// clock. One instance is made on first use and kept.
#include <QDate>

class TAppContext;

// True with the production date when the user confirmed.
bool InputProductionDate(TAppContext &context, int shelfLifeDays, QDate &productionDate);
