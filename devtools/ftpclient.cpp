#include "devtools/ftpclient.h"
