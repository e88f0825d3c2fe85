#pragma once
// Edit stamps of the base-data cache: the newest EditDate a cached table holds, its
// starting value, and the form in which it travels to the server.
#include "foundation/datefunctions.h"

#include <QString>

// 1970-01-01 00:00:00: an empty slot asks the server for every row.
TDateTime InitialMaxEditDate();
// "YYYYMMDD HH:NN:SS" (eight digits of the date, a blank, the time with ":"); fractions of a
// second are cut off, so a stamp never claims a second that has not fully passed.
QString FormatEditStamp(TDateTime stamp);
