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
#include <QList>
#include <QString>

class QWidget;
class TClientDataSet;
class TModuleFieldRegistry;
struct TModuleClass;

void BuildSearchCondition(const TModuleFieldRegistry &fields, const TModuleClass &module, const QWidget *panel,
                          QString &condition, const TClientDataSet *dataSet, QString &description);

// The same, leaving out the listed controls (a range's control left out still counts its
// place, so its partner keeps its operator).
void BuildSearchConditionExcept(const TModuleFieldRegistry &fields, const TModuleClass &module, const QWidget *panel,
                                QString &condition, const TClientDataSet *dataSet, QString &description,
                                const QList<QWidget *> &leftOut);

// The panel's controls whose value cannot be a value of their field in the data set (a text
// in a number field, a date edit whose text reads as no date), in panel order. Each control's
// filter terms are tried alone against the data set's structure; the rows are not read.
QList<QWidget *> FindUnfitSearchControls(const TModuleFieldRegistry &fields, const TModuleClass &module,
                                         const QWidget *panel, const TClientDataSet &dataSet);
// Marks a search control whose value does not fit (a light red background), or takes the
// mark away.
void MarkUnfitSearchControl(QWidget *control, bool unfit);
bool IsUnfitSearchControlMarked(const QWidget *control);
