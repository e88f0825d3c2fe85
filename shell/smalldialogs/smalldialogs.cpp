/*
 * Frees every shared small dialog in turn through each dialog's own free function.
 */
#include "shell/smalldialogs/smalldialogs.h"

#include "shell/smalldialogs/edittextform.h"
#include "shell/smalldialogs/inputnumberform.h"
#include "shell/smalldialogs/qrcodeform.h"
#include "shell/smalldialogs/selectitemform.h"
#include "shell/smalldialogs/showdatagridform.h"

void FreeSmallDialogs()
{
    FreeEditTextForm();
    FreeInputNumberForm();
    FreeShowDataGridForm();
    FreeSelectItemForm();
    FreeQrCodeForm();
}
