#pragma once
// The run command's demo keeps its dates near today: every list and report opens on the
// current month, and a demo dated in one fixed month would meet a newcomer with empty lists.
// The whole demo moves by whole months, so weekdays drift but every day keeps its place in
// its month (a day past the end of a shorter month becomes its last day) and what the demo's
// rows say about each other (an order before its audit, a plan before its finish, a record
// made before it was last edited) stays true.
//
// Nothing that happened may lie ahead of the clock: an order, an audit or an approval dated
// tomorrow is a lie, and an edit stamp ahead of the clock would make a client wait for the
// clock to pass it before it saves. What the months would carry past "now" is dated "now"
// (a bare date: today); the earlier of two moments keeps every "before" of a record, and
// every record stays in its month, so the demo's figures by month stay as they were. Dates
// that look ahead by nature (a plan's finish, the next contact, a promotion, a schedule, an
// expiry) move by the months only and may lie in the future.
//
// Moved are the date and date-time columns of the business tables, the edit stamps
// ("EditDate") with them, and a year column beside a date ("InvoiceYear" beside
// "InvoiceDate") follows its date, as do the year digits of the code beside them (an
// invoice code's 6th and 7th characters, which the client reads the year from). Order numbers keep the day they were made with; a new
// order takes the next number of its own day.
#include <QDate>
#include <QDateTime>

class TSeedSet;

// The newest order date ("OrderDate") of the seed's business tables; invalid when none.
QDate NewestSeedBusinessDay(const TSeedSet &seed);

struct TSeedDateShift {
    int months = 0;    // whole months forward
    int heldAtNow = 0; // values that would have passed "now" and were dated "now"
};

// Moves the dates so that the newest business day falls in the month of `now` and no date of
// something that happened lies after `now` (a date without a time: after its day).
TSeedDateShift MoveSeedDatesBefore(TSeedSet &seed, const QDateTime &now);

// The same with "now" at the last second of the month of `month`; returns the months moved
// (0 when the seed has no business day or already lies there).
int MoveSeedDatesToMonth(TSeedSet &seed, const QDate &month);
