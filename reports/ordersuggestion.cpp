#include "reports/ordersuggestion.h"

// Not built yet: suggestion reports search like any other.
void InitOrderSuggestionButton(TAppContext &, const TModuleClass &, TButton *, TDBGridEh *, TClientDataSet *) {}
bool SearchOrderSuggestion(TAppContext &, const TModuleClass &, QWidget *, TClientDataSet &) { return false; }
void CreateOrdersFromSuggestion(TAppContext &, const TModuleClass &, TClientDataSet &) {}
