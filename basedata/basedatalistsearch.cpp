#include "basedata/basedatalistsearch.h"

// Defined here so that the type's identity lives in this library, which keeps the
// dynamic_cast from the other libraries reliable.
TBaseDataListSearch::~TBaseDataListSearch() = default;
