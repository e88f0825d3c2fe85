#include "shell/search/searchcondition.h"

#include "foundation/datefunctions.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/radiogroup.h"
#include "shell/fieldcontrols/fieldcontrolevents.h"
#include "shell/search/searchterms.h"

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

void BuildSearchCondition(const TModuleFieldRegistry &fields, const TModuleClass &module, const QWidget *panel,
                          QString &condition, const TClientDataSet *dataSet, QString &description)
{
    condition.clear();
    description.clear();
    if (!panel)
        return;
    const QString andWord = TranslateText(QStringLiteral("并且"));
    int betweenCount = 0;
    for (const QWidget *control : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (control->isHidden() || qobject_cast<const QLabel *>(control))
            continue;
        const QString keyword = HelpKeyword(control);
        if (keyword.isEmpty())
            continue;
        // Only the main table's fields take part.
        TModuleFieldClass *field = nullptr;
        if (!fields.FindModuleField(module.ModuleNo, 1, keyword, field))
            continue;
        TSearchInput in{keyword, field->KeyFieldNameTableAlias, field->OperatorTypeCode, QString()};
        if (const QString chosen = ChosenSearchOperator(control); !chosen.isEmpty())
            in.op = chosen;
        if (in.op == QLatin1String("Between")) {
            // The "from" control comes before the "to" control.
            in.op = betweenCount % 2 == 0 ? QStringLiteral(">=") : QStringLiteral("<=");
            ++betweenCount;
        }
        if (in.op.isEmpty())
            continue;
        if (!dataSet && !field->OriFieldName.isEmpty())
            in.fieldName = field->OriFieldName;
        readControlValue(control, *field, in);
        if (in.value.isEmpty())
            continue;
        ApplySearchPattern(in.op, in.value);
        if (!AppendSearchTerms(condition, in.fieldName, in.value, in.op, in.alias, dataSet))
            continue;
        description += SearchDescriptionItem(andWord, TranslateText(field->FieldCaption), in.op, in.value);
    }
}
