/*
 * Holds order-screen checks that run during detail entry. The single-detail rule walks every
 * detail row under a quiet scope and passes only when all rows, and any candidate key, share the
 * first row's input key. A wrapper shows its error as a hint. The quantity assistant opens only
 * while the detail grid's current column is the module's quantity field, and it remembers the
 * chosen option per module in the user's ini file.
 */
#include "orders/saving/orderchecks.h"

#include "foundation/datasetscopes.h"
#include "foundation/inifunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/moduleclass.h"
#include "orders/screen/baseorderform.h"
#include "orders/editing/calculatequantityform.h"
#include "orders/screen/orderoptions.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/shelltext.h"

#include <memory>

namespace {

const QString CalculateQuantityOptionKey = QStringLiteral("CalculateQuantityOptionIndex");

// The field of the detail grid's current column; empty when no column is current.
QString SelectedDetailFieldName(const TfrmBaseOrder &screen)
{
    TDBGridEh *grid = screen.dbgOrderDetail;
    if (!grid)
        return {};
    const QModelIndex index = grid->currentIndex();
    // The model column is mapped to a grid column; -1 means none, for example when the field has
    // no visible column.
    const int column = index.isValid() ? grid->gridColumnOfField(index.column()) : -1;
    return column >= 0 ? grid->columns().at(column).fieldName : QString();
}

} // namespace

bool CheckSingleDetailRule(TfrmBaseOrder &screen, const QString &candidateKey, QString &error)
{
    error.clear();
    // The rule applies only when the module asks for one detail row and the screen has an input
    // key field; otherwise it passes.
    if (!screen.MP || !screen.MP->OnlyOneRecordInDetail || screen.DetailInputKeyField.isEmpty())
        return true;
    TClientDataSet *detail = screen.dtsDetail;
    if (!detail || !detail->Active() || !detail->FindField(screen.DetailInputKeyField))
        return true;

    // A row being entered is posted first, as moving off it would.
    detail->CheckBrowseMode();
    bool passes = true;
    {
        // AfterScroll, the linked views and the current row come back on every way out.
        TQuietScope quiet(*detail, TQuietScope::ReturnToRecord);
        const TField &key = detail->FieldByName(screen.DetailInputKeyField);
        QString reference;
        bool first = true;
        // Rows A, A pass; rows A, B fail; a candidate B against rows A fails on the first row. An
        // empty detail always passes, candidate or not.
        for (detail->First(); !detail->Eof() && passes; detail->Next()) {
            const QString value = key.AsString();
            if (first) {
                reference = value;
                first = false;
            } else if (value != reference) {
                passes = false;
            }
            if (!candidateKey.isEmpty() && candidateKey != reference)
                passes = false;
        }
    }
    if (!passes)
        error = Tx(u"本单据只允许有一个明细。");
    return passes;
}

bool ShowSingleDetailRuleHint(TfrmBaseOrder &screen, const QString &candidateKey)
{
    QString error;
    if (CheckSingleDetailRule(screen, candidateKey, error))
        return true;
    // The hint is shown here, and false tells the caller to stop its entry.
    ShowHintMessage(error);
    return false;
}

bool CalculateQuantityWithAssistant(TfrmBaseOrder &screen, TCurrency &quantity)
{
    if (!screen.MP || screen.MP->QuantityField.isEmpty() ||
        SelectedDetailFieldName(screen).compare(screen.MP->QuantityField, Qt::CaseInsensitive) != 0)
        return false;
    const QString fileName = UserParametersIniFileName();
    const QString section = screen.MP->ModuleCode;
    // A missing or unreadable stored option starts the assistant at option 0.
    const int storedOption =
        TextToInt32(ReadIniString(fileName, section, CalculateQuantityOptionKey).trimmed()).value_or(0);

    auto form = std::make_unique<TfrmCalculateQuantityAssistant>(&screen);
    form->DefaultOptionIndex = storedOption;
    form->exec();
    const bool confirmed = form->IsOK;
    const int chosenOption = form->OptionIndex;
    const TCurrency result = form->ResultQuantity;
    // The form is destroyed before anything is written, once its results have been copied out.
    form.reset();

    if (!confirmed)
        return false;
    // The ini file is written only when the user picked a different option.
    if (chosenOption != storedOption)
        WriteIniString(fileName, section, CalculateQuantityOptionKey, QString::number(chosenOption));
    quantity = result;
    return true;
}
