/*
 * Fills a language combo and applies a chosen language. An item's key is its column index, which
 * also serves as the language flag.
 */
#include "shell/dialogs/displaylanguage.h"

#include "foundation/widgets/languagetable.h"
#include "metadata/core/featureswitches.h"
#include "platform/widgets/comboboxeh.h"
#include "shell/appcontext.h"
#include "shell/dialogs/dialogchecks.h"
#include "shell/startup/configini.h"

void FillDisplayLanguageList(TComboBoxEh *combo)
{
    combo->clearItems();
    const TLanguageTable &table = LanguageTable();
    if (table.ColumnCount() == 0) {
        combo->addKeyedItem(TLanguageTable::CaptionOfColumn(QStringLiteral("Chinese")), QStringLiteral("0"));
    } else {
        for (int i = 0; i < table.ColumnCount(); ++i)
            combo->addKeyedItem(table.Caption(i), QString::number(i));
    }
    const int flag = CurrentLanguageFlag();
    // A flag past the list, such as flag 2 with a single column loaded, leaves nothing selected
    // instead of an index out of range.
    combo->setCurrentIndex(flag < combo->count() ? flag : -1);
}

void SwitchDisplayLanguage(TAppContext &context, int language)
{
    SaveDialogSettings([&] {
        ConfigIni::Write(QStringLiteral("Language"), QStringLiteral("LanguageFlag"), QString::number(language));
    });
    // The flag is applied for this run after the save attempt, whether or not the save succeeded.
    SetCurrentLanguageFlag(language);
    context.Metadata.Languages.CurrentLanguageFlag = language;
    // Before the account set is open there are no fields yet; after it, the visible name
    // variant is the new language's.
    SetLanguageNameFieldCaptions(context.Metadata);
}
