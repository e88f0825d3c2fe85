#include "shell/dialogs/dialogchecks.h"

#include "foundation/widgets/messageroutines.h"
#include "platform/widgets/controlprops.h"
#include "shell/shelltext.h"

#include <QLineEdit>

bool CheckRequiredEdit(QLineEdit *edit)
{
    if (!edit)
        return false;
    edit->setText(edit->text().trimmed());
    if (!edit->text().isEmpty())
        return true;
    ShowHintMessage(QStringLiteral("【") + Hint(edit) + QStringLiteral("】") + Tx(u"不能为空。"));
    edit->setFocus();
    return false;
}
