#pragma once
// Function-key captions of order-detail grids: the columns the user reaches with a key get
// the key in their title ("Qty (F2)"), and the shortcut handler finds the column again by
// that caption.
#include <QString>
#include <QStringList>

class TAppContext;
class TDBGridEh;
struct TModuleClass;

// The keys of detail grids in the order the target fields take them.
inline const QStringList GridFunctionKeys = {QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F5"),
                                             QStringLiteral("F6"), QStringLiteral("F7"), QStringLiteral("F8"),
                                             QStringLiteral("F9"), QStringLiteral("F12")};

// The target fields of the first matching kind of detail (quantity, account payment,
// invoice), each with its key; no match leaves the grid as it is. True.
// The keys are those of GridFunctionKeys, then the same with Shift, that no other control
// of the grid's form claims (a toolbar's "保存 (F2)" keeps F2), so that one key never
// names two commands.
bool AssignGridFunctionKeys(TAppContext &context, TDBGridEh *grid, const TModuleClass &module);
// The keys the grid's columns may take, in the order they are given.
QStringList FreeGridFunctionKeys(TDBGridEh *grid);
// Appends " (key)" to the caption of the field's column unless it already ends so; false
// for an empty field name.
bool AddKeyToColumnCaption(TDBGridEh *grid, const QString &fieldName, const QString &key);
// Focuses the grid on the first visible column whose caption, blanks removed, ends with
// "(key)"; false for an empty key or when none does.
bool FocusColumnByKeyCaption(TDBGridEh *grid, const QString &key);
// Focuses the grid on the first column showing the field; false when none.
bool SelectGridColumnByField(TDBGridEh *grid, const QString &fieldName);
