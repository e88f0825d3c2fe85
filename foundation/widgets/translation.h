#pragma once
// Translation of the interface's Chinese texts into the display language.
//
// Rules, the first that applies:
//  1. language 0: the text unchanged;
//  2. language 7: the Traditional Chinese form, character for character;
//  3. an empty text stays empty;
//  4. the exact text is in the language table: its translation;
//  5. the text ends in a suffix word ("序号", "编号", "名称", "报表", "审核标志") and the part
//     before it is in the table: that part's translation, a blank, the word's translation;
//  6. the text starts with a prefix word ("入库", "退回", "统计") and the rest is in the table:
//     the word's translation, a blank, the rest's translation;
//  7. a trailing run of blanks, ASCII letters, digits, "_" and "%&()+:[]←↑→↓" is kept as it
//     stands after the translated head (captions ending in " (F5)" or ":" keep that end);
//     a text without such a run that holds "|" is translated on both sides of the first "|";
//     anything else stays unchanged.
#include <QString>

class QWidget;
class TClientDataSet;

QString TranslateTextToLanguage(const QString &text, int language);
// The one routine every literal goes through: the current display language.
QString TranslateText(const QString &text);
// True and the translation when the exact text is a key of the table.
bool LookupTranslation(const QString &text, int language, QString &result);

QString GetLanguageColumnName(int language);
QString GetLanguageCaption(int language);
// The field name unchanged for language 0, else name + "_" + the language's column name.
QString AddLanguageSuffix(const QString &fieldName, int language);
QString AppendCurrentLanguageSuffix(const QString &fieldName);

// Translates a form once, when it is set up: its title; the texts and hints of its labels,
// buttons and check boxes and the captions of its panels and group boxes, in creation
// order; menu items and grid column titles only while a language other than Chinese is
// shown. Translating twice translates the translations again.
void TranslateForm(QWidget *form);

// Replaces the values of the listed fields (comma separated; unknown names skipped) in
// every record by their translation, while a language other than Chinese is shown. The
// record number is restored; AfterScroll does not fire and linked views stay still.
void TranslateDatasetFields(TClientDataSet &dataSet, const QString &fieldList);
