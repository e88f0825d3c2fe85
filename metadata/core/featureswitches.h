#pragma once
// Metadata adjustments that follow the application type's switches and the display
// language: fields of switched-off features are hidden, and the per-language variants of
// base-data name fields get their captions and visibility.
#include "metadata/core/modulemetadata.h"

// Hides, in every business module, the fields that refer to colour, size or SKU modules
// while those features are off, and the shelf-life fields while shelf life is off.
void ApplyGoodsFeatureSwitches(TModuleMetadata &md);
// Hiding: not visible, not in reports, not printed, not searched or grouped, no control.
void HideModuleField(TModuleFieldClass &field);

// Only the current language's variant of each base-data name field is visible and
// editable; each variant's caption is the name caption + "(" + language display name + ")".
void SetLanguageNameFieldCaptions(TModuleMetadata &md);

QString GetModuleNameField(const TModuleClass &module);
// The current language's variant of the module's name field when that variant is a field of
// table 1; any other name unchanged.
QString GetLanguageFieldName(const TModuleMetadata &md, const TModuleClass &module, const QString &fieldName);
// The detail field keyed by the goods key (all of DetailUseKeyField with colour or size on,
// else its first part); null for modules of another use type or when none matches.
TModuleFieldClass *GetDetailKeyModuleField(const TModuleMetadata &md, const TModuleClass &module);
