#include "devtools/modulepicker.h"

int ShowModulePicker(TAppContext &)
{
    return 0;
}
