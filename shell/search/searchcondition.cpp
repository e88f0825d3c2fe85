#include "shell/search/searchcondition.h"

#include "foundation/datefunctions.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/radiogroup.h"
#include "shell/fieldcontrols/fieldcontrolevents.h"
#include "shell/search/searchterms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// What one control contributes before it is split into terms.
struct TSearchInput {
    QString fieldName;
    QString alias;
    QString op;
    QString value;
};

// Reads the control's value by its kind; the field name and alias may change with it. The
// most derived kinds come first: date edits are button edits, and both are line edits.
void readControlValue(const QWidget *control, const TModuleFieldClass &field, TSearchInput &in)
{
    if (auto *date = qobject_cast<const TDateTimeEditEh *>(control)) {
        TDateTime value;
        if (TryTextToDateTime(date->text(), value))
            in.value = SearchRangeEndText(in.op, date->text());
    } else if (auto *popup = qobject_cast<const TButtonEdit *>(control)) {
        if (in.op == QLatin1String("=")) {
            // The edit shows a name; the key the user chose is in its tag.
            in.fieldName = field.KeyFieldName;
            if (!popup->text().isEmpty())
                in.value = QString::number(Tag(popup));
        } else {
            in.value = popup->text();
            in.alias.clear();
        }
    } else if (auto *edit = qobject_cast<const QLineEdit *>(control)) {
        in.value = edit->text();
    } else if (auto *keyed = qobject_cast<const TComboBoxEh *>(control)) {
        if (!field.KeyFieldName.isEmpty())
            in.fieldName = field.KeyFieldName;
        in.value = GetComboKeyItem(keyed);
        if (in.value.isEmpty())
            in.value = keyed->currentText();
    } else if (auto *combo = qobject_cast<const QComboBox *>(control)) {
        in.value = combo->currentText();
    } else if (auto *check = qobject_cast<const QCheckBox *>(control)) {
        if (check->isChecked())
            in.value = QStringLiteral("1");
    } else if (auto *radio = qobject_cast<const TRadioGroup *>(control)) {
        const int index = radio->itemIndex();
        if (index >= 0 && index < radio->items().size())
            in.value = radio->items().at(index);
    }
}

} // namespace

namespace {

// One control's terms appended to the condition and its item to the description; false when
// it adds none. betweenCount counts the "Between" controls met so far, in panel order.
bool appendControlTerms(const TModuleFieldRegistry &fields, const TModuleClass &module, const QWidget *control,
                        int &betweenCount, const TClientDataSet *dataSet, const QString &andWord,
                        QString &condition, QString &description, bool &hasText)
{
    hasText = false;
    if (control->isHidden() || qobject_cast<const QLabel *>(control))
        return false;
    const QString keyword = HelpKeyword(control);
    if (keyword.isEmpty())
        return false;
    // Only the main table's fields take part.
    TModuleFieldClass *field = nullptr;
    if (!fields.FindModuleField(module.ModuleNo, 1, keyword, field))
        return false;
    TSearchInput in{keyword, field->KeyFieldNameTableAlias, field->OperatorTypeCode, QString()};
    if (const QString chosen = ChosenSearchOperator(control); !chosen.isEmpty())
        in.op = chosen;
    if (in.op == QLatin1String("Between")) {
        // The "from" control comes before the "to" control.
        in.op = betweenCount % 2 == 0 ? QStringLiteral(">=") : QStringLiteral("<=");
        ++betweenCount;
    }
    if (in.op.isEmpty())
        return false;
    if (!dataSet && !field->OriFieldName.isEmpty())
        in.fieldName = field->OriFieldName;
    if (auto *date = qobject_cast<const TDateTimeEditEh *>(control))
        hasText = !date->text().trimmed().isEmpty();
    else if (auto *edit = qobject_cast<const QLineEdit *>(control))
        hasText = !edit->text().isEmpty();
    readControlValue(control, *field, in);
    if (in.value.isEmpty())
        return false;
    hasText = true;
    ApplySearchPattern(in.op, in.value);
    if (!AppendSearchTerms(condition, in.fieldName, in.value, in.op, in.alias, dataSet))
        return false;
    description += SearchDescriptionItem(andWord, TranslateText(field->FieldCaption), in.op, in.value);
    return true;
}

void buildCondition(const TModuleFieldRegistry &fields, const TModuleClass &module, const QWidget *panel,
                    QString &condition, const TClientDataSet *dataSet, QString &description,
                    const QList<QWidget *> &leftOut)
{
    condition.clear();
    description.clear();
    if (!panel)
        return;
    const QString andWord = TranslateText(QStringLiteral("并且"));
    int betweenCount = 0;
    for (QWidget *control : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        bool hasText = false;
        if (!leftOut.contains(control)) {
            appendControlTerms(fields, module, control, betweenCount, dataSet, andWord, condition, description,
                               hasText);
            continue;
        }
        // A control left out still counts its place in a range.
        QString ignoredCondition, ignoredDescription;
        appendControlTerms(fields, module, control, betweenCount, dataSet, andWord, ignoredCondition,
                           ignoredDescription, hasText);
    }
}

const char *const UnfitSearchValueProperty = "unfitSearchValue";

} // namespace

void BuildSearchCondition(const TModuleFieldRegistry &fields, const TModuleClass &module, const QWidget *panel,
                          QString &condition, const TClientDataSet *dataSet, QString &description)
{
    buildCondition(fields, module, panel, condition, dataSet, description, {});
}

void BuildSearchConditionExcept(const TModuleFieldRegistry &fields, const TModuleClass &module, const QWidget *panel,
                                QString &condition, const TClientDataSet *dataSet, QString &description,
                                const QList<QWidget *> &leftOut)
{
    buildCondition(fields, module, panel, condition, dataSet, description, leftOut);
}

QList<QWidget *> FindUnfitSearchControls(const TModuleFieldRegistry &fields, const TModuleClass &module,
                                         const QWidget *panel, const TClientDataSet &dataSet)
{
    QList<QWidget *> unfit;
    if (!panel || !dataSet.Active())
        return unfit;
    // Each control's terms are tried alone on an empty copy of the structure: the terms a
    // field's type cannot take fail to compile there, whatever the rows hold.
    TClientDataSet probe;
    probe.CopyStructure(dataSet);
    probe.SetFilterOptions(dataSet.FilterOptions());
    const QString andWord = TranslateText(QStringLiteral("并且"));
    int betweenCount = 0;
    for (QWidget *control : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QString terms, description;
        bool hasText = false;
        const bool added =
            appendControlTerms(fields, module, control, betweenCount, &dataSet, andWord, terms, description, hasText);
        if (!added) {
            // A date edit whose text reads as no date gives no term, though the user typed one.
            if (hasText && qobject_cast<const TDateTimeEditEh *>(control))
                unfit << control;
            continue;
        }
        try {
            probe.SetFiltered(false);
            probe.SetFilter(terms);
            probe.SetFiltered(true);
        } catch (const EFilterError &) {
            unfit << control;
        }
    }
    return unfit;
}

void MarkUnfitSearchControl(QWidget *control, bool unfit)
{
    if (!control || control->property(UnfitSearchValueProperty).toBool() == unfit)
        return;
    control->setProperty(UnfitSearchValueProperty, unfit);
    QPalette pal = control->palette();
    const QColor colour = unfit ? QColor(255, 200, 200) : QApplication::palette().color(QPalette::Base);
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::Button, unfit ? colour : QApplication::palette().color(QPalette::Button));
    control->setPalette(pal);
}

bool IsUnfitSearchControlMarked(const QWidget *control)
{
    return control && control->property(UnfitSearchValueProperty).toBool();
}
