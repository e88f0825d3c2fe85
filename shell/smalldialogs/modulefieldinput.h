#pragma once
// The input control of one module field for the single-value dialog. The full module-field
// controls of the screens plug in through SetModuleFieldControlMaker; until then a plain
// control by the field's control type serves (line edit, date edit, combo from the pick
// list, button edit, radio group, image), made in search mode: no data source, no prefix.
//
// Names follow the one rule of field controls: the input control "dynamic" + "_Detail_"
// (detail-table fields only) + FieldName, its caption label "Label_" + that name. Both
// carry the field in their help context.
#include <QString>
#include <functional>

class QWidget;
struct TModuleFieldClass;

struct TModuleFieldControlRequest {
    QWidget *form = nullptr;  // owner of the controls
    QWidget *panel = nullptr; // parent of the controls
    TModuleFieldClass *field = nullptr;
    int x = 0;          // the caller's position before the position step
    int y = 0;
    int width = 256;    // input width
    bool keyCaptions = true;
    bool flow = true;
};

// Builds the caption label and the input control of the field; answers the input control,
// or null when the field gets none (empty or unknown control type).
using TModuleFieldControlMaker = std::function<QWidget *(const TModuleFieldControlRequest &request)>;

// Replaces the maker; an empty one restores the plain default.
void SetModuleFieldControlMaker(TModuleFieldControlMaker maker);
QWidget *MakeModuleFieldControl(const TModuleFieldControlRequest &request);
// The plain default.
QWidget *CreatePlainModuleFieldControl(const TModuleFieldControlRequest &request);

// "dynamic" + "_Detail_" for table 2 + FieldName.
QString ModuleFieldInputControlName(const TModuleFieldClass &field);
