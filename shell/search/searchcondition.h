#pragma once
// A search panel read as a condition and a readable description. The panel's controls are
// visited in child order; each visible, non-label control whose help keyword names a field
// of the module's main table and whose field has an operator adds its terms, joined with
// " and ", and an item "并且【caption operator value】" to the description. A "Between"
// field has two controls in a row: the first gives ">=", the second "<=". A text field
// whose operator the user picked from its search-operator pop-up searches with that one.
//
// SQL mode (no data set): the terms carry the field's table alias and its OriFieldName and
// are meant for the server. Filter mode: the terms carry no alias and are tested against
// the data set's fields; a control whose field the data set lacks is left out of the
// description (terms of its earlier key fields stay in the condition).
#include <QString>

class QWidget;
class TClientDataSet;
class TModuleFieldRegistry;
struct TModuleClass;

void BuildSearchCondition(const TModuleFieldRegistry &fields, const TModuleClass &module, const QWidget *panel,
                          QString &condition, const TClientDataSet *dataSet, QString &description);
