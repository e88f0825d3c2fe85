/*
 * Two checks the dialogs share: one trims a required edit and reports it when it is empty. The
 * other turns a failed Config.ini write into a warning instead of an exception.
 */
#include "shell/dialogs/dialogchecks.h"

#include "foundation/widgets/messageroutines.h"
#include "platform/inifile.h"
#include "platform/widgets/controlprops.h"
#include "shell/shelltext.h"
#include "shell/startup/configini.h"

#include <QLineEdit>

bool CheckRequiredEdit(QLineEdit *edit)
{
    if (!edit)
        return false;
    // The text is trimmed in place, so "  " counts as empty and the caller reads the trimmed text
    // afterwards.
    edit->setText(edit->text().trimmed());
    if (!edit->text().isEmpty())
        return true;
    ShowHintMessage(QStringLiteral("【") + Hint(edit) + QStringLiteral("】") + Tx(u"不能为空。"));
    edit->setFocus();
    return false;
}

bool SaveDialogSettings(const std::function<void()> &writes)
{
    try {
        writes();
        return true;
    } catch (const EIniFileError &e) {
        // The reason in the user's language first, the system's own words below it.
        QString reason = Tx(u"无法写入文件：") + ConfigIni::FileName();
        if (!e.detail().isEmpty())
            reason += LineSeparator + e.detail();
        QString result;
        ShowMessageDialogSimple(DialogTypeWarn, Tx(u"警告"), Tx(u"设置未能保存。"), reason, nullptr, result);
        return false;
    }
}
