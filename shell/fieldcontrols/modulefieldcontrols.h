#pragma once
// The edit and search panels of module screens, built at run time from the fields of a
// module table: per field a caption label and one or two input controls, the control
// class chosen by the field's control type. With a data source (edit mode) the controls
// are data-aware and bound to the field; without one (search mode) they are plain and
// hold search values. Every control is named by the rule of fieldcontrolnames.h and
// carries its field descriptor in its help context.
//
// Layout: caption labels 128 px, controls 24 px high, rows 28 px apart. The caller owns the
// position (x, y) that starts at (0, 2), the input width W (128-px units), the flow switch
// (rows filled left to right; off: columns filled top to bottom) and the key-caption counter.
#include "platform/widgets/controlevents.h"

#include <QString>

class QWidget;
class TAppContext;
class TButton;
class TDataSource;
struct TModuleFieldClass;

inline constexpr int FieldCaptionWidth = 128;
inline constexpr int FieldControlHeight = 24;
inline constexpr int FieldRowStep = 28;

// The position step before a control of height h: in flow mode a control that would pass
// the panel's right edge starts a new row; in column mode one that would pass the bottom
// starts the next column (x already points at it), otherwise x goes back to the start of
// its column. Both then keep 8 px from the left neighbour.
void NextFieldControlPosition(const QWidget *panel, int &x, int &y, bool flow, int height, int width);

// The label and control(s) of one field at the caller's position, which then advances.
// The last input control made; null for a field without control type (nothing made, the
// position unchanged) or of an unknown type (only the label). A field of the "Button" kind
// makes, in edit mode, one push button in the place of caption and input, captioned with
// the field's caption, that runs the screen's command the field names (the seam
// FieldCommand) and is disabled when the screen has none or the field is read-only; in
// search mode it is of an unknown type.
QWidget *CreateModuleFieldControl(TAppContext &context, QWidget *form, QWidget *panel, TDataSource *source,
                                  const QString &prefix, int &keyCounter, bool keyCaptions, bool flow, int width,
                                  int &y, int &x, const TKeyEvent &onKeyDown, TModuleFieldClass *field);

// The controls of the registered fields of (module, table) in registry order: those with
// EditFlag (edit mode) or SearchFlag (search mode), finance fields only for employees who
// may see them, and, with a field list (a comma list), only the fields it names. In flow
// mode the panel's height then fits the last control. The last control made.
QWidget *CreateModuleFieldControlsEx(TAppContext &context, QWidget *form, QWidget *panel, int moduleNo,
                                     const QString &prefix, const QString &fieldList, bool keyCaptions, bool flow,
                                     int columns, const TKeyEvent &onKeyDown, TDataSource *source, int tableNo = 1);
// Every field, no prefix: the edit panels.
QWidget *CreateModuleFieldControls(TAppContext &context, QWidget *form, QWidget *panel, int moduleNo,
                                   bool keyCaptions, bool flow, int columns, const TKeyEvent &onKeyDown,
                                   TDataSource *source, int tableNo = 1);
// The search controls, then the "搜索 (Ctrl+F)" button after the last of them; the panel's
// height fits the button. Null (and no button) when no control was made.
TButton *CreateSearchControlsAndButton(TAppContext &context, QWidget *form, QWidget *panel, int moduleNo,
                                       const QString &prefix, const QString &fieldList, const TNotifyEvent &onSearch,
                                       bool keyCaptions, bool flow, int columns, const TKeyEvent &onKeyDown,
                                       int tableNo = 1);
TButton *CreateModuleSearchPanel(TAppContext &context, QWidget *form, QWidget *panel, int moduleNo,
                                 const TNotifyEvent &onSearch, bool keyCaptions, bool flow, int columns,
                                 const TKeyEvent &onKeyDown, int tableNo = 1);

// Height of a column-mode panel for n fields of input width W: rows of 28 px in as many
// columns of W + 140 as the panel's width holds (at least one), + 4.
void AdjustInputPanelHeight(QWidget *form, QWidget *panel, int fieldCount, int width);

// Makes these controls the field controls of the single-value dialog and the pick lists
// of the control factory. Called once at start-up.
void InstallModuleFieldControls(TAppContext &context);
