/*
 * Routes a double click on an edit to the shared long-text dialog and writes a confirmed text
 * back. A plain edit gets the text directly; a data-aware edit gets it through its bound field and
 * data set.
 */
#include "shell/smalldialogs/editcontrolclass.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbedit.h"
#include "shell/smalldialogs/edittextform.h"

#include <QLineEdit>

void TEditControlClass::EditControlDblClick(QObject *sender)
{
    auto *edit = qobject_cast<QLineEdit *>(sender);
    if (!edit)
        return;
    auto *dbEdit = qobject_cast<TDBEdit *>(edit);
    TfrmEditText *form = EditTextForm();
    form->TextContent = edit->text();
    form->TextContentReadOnly = edit->isReadOnly() || !edit->isEnabled();
    form->hide();
    form->exec();
    if (!form->IsOK)
        return;
    if (!dbEdit) {
        edit->setText(form->TextContent);
        return;
    }
    TField *field = dbEdit->dataLink()->field();
    if (!field)
        return;
    TClientDataSet &ds = field->DataSet();
    // The data set goes into edit state before the field takes the string. Post runs only if the
    // data set is still in edit or insert state afterwards.
    ds.Edit();
    field->SetAsString(form->TextContent);
    if (ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert)
        ds.Post();
}
