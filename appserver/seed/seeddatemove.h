#pragma once
// The run command's demo keeps its dates near today: every list and report opens on the
// current month, and a demo dated in one fixed month would meet a newcomer with empty lists.
// The whole demo moves by whole months, so weekdays drift but every day keeps its place in
// its month (a day past the end of a shorter month becomes its last day) and what the demo's
// rows say about each other (an order before its audit, a plan before its finish) stays true.
//
// Moved are the date and date-time columns of the business tables, except the edit stamps
// ("EditDate"): those are the server's own clock readings, and a stamp ahead of the clock
// would make a client wait for the clock to pass it before it saves. Order numbers keep the
// day they were made with; a new order takes the next number of its own day.
#include <QDate>

class TSeedSet;

// The newest order date ("OrderDate") of the seed's business tables; invalid when none.
QDate NewestSeedBusinessDay(const TSeedSet &seed);

// Moves the dates so that the newest business day falls in the month of `month`; returns
// the number of months moved (0 when the seed has no business day or already lies there).
int MoveSeedDatesToMonth(TSeedSet &seed, const QDate &month);
