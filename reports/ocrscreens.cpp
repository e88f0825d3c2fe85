#include "reports/ocrscreens.h"

// Placeholder until the screens are built: the registry keeps its placeholders.
void RegisterOcrScreens(TModuleFormFactory &)
{
}
