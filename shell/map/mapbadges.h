#pragma once
// The red number badges of a navigation map and of the main window's button of that map:
// every badge label of an open map shows its module's record count ("99+" from 99 on) over
// a red disc, hidden when nothing needs attention; the button's badge shows the map's total.
#include <QString>

class TAppContext;
struct TModuleClass;
class TServerCallBatch;

// The text of a badge for a count above 0.
QString MapBadgeText(int count);

// Recounts the badges of the open map named by the code and passes the total on to the
// main window's badge of that map; 0, and the main window untouched, when the map is not
// open.
int RefreshMapBadges(TAppContext &context, const QString &mapModuleCode);
// The main window's badge of the map shows the total (a plain number) when it is above 0
// and is hidden otherwise; nothing when the main window has no badge for that map.
int RefreshMainMenuBadge(TAppContext &context, const QString &mapModuleCode, int total);
// Recounts every map that lists the module (after its orders were audited, unaudited,
// approved or deleted): an open map's badges and the main window's badge of each map, open
// or not; nothing when no map lists it.
void RefreshMapBadgesForModule(TAppContext &context, int moduleNo);
// The total a map's badges come to, counted from the map's rows without the map being open:
// one count for each row whose module has a counter.
int CountMapBadgeTotal(TAppContext &context, int mapModuleNo);
// Counts every map that has a badge on the main window, open or not (from the log-in on, a
// button shows what waits behind it before its map was ever opened).
void RefreshMainMenuBadges(TAppContext &context);
// Whether the main window has a button (and its badge) for the map: a visible top-level map
// the employee has the right to.
bool HasMainMenuButton(TAppContext &context, const TModuleClass &map);
// Sends ahead, with calls sent together, the count RefreshMainMenuBadges asks at the log-in when
// every map has its button: for the built-in administrator (employee 1), whose buttons are known
// before his rights have arrived. For anyone else the count waits for his rights, so that no
// count of a map he may not open is asked.
void ReadAheadMainMenuBadges(TAppContext &context, TServerCallBatch &together);
