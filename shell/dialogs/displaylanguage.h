#pragma once
// The display-language choice that the server dialog and the log-in dialog both offer:
// the list of the language table's columns and the switch to one of them.
class TAppContext;
class TComboBoxEh;

// Fills the combo with the language table's columns (only "中文" while no table is loaded)
// and selects the current display language. Call before attaching a change handler.
void FillDisplayLanguageList(TComboBoxEh *combo);

// Makes `language` the display language of this run and stores it in Config.ini
// [Language] LanguageFlag (a failed write is told by SaveDialogSettings; the choice holds
// for the run anyway). The name-field captions of the loaded metadata follow the choice.
void SwitchDisplayLanguage(TAppContext &context, int language);
