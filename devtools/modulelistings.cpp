#include "devtools/modulelistings.h"
