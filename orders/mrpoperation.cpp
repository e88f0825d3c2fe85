/*
 * The registration entry point of the MRP screens; its body adds nothing to the factory.
 */
#include "orders/mrpoperation.h"

void RegisterMrpScreens(TModuleFormFactory &)
{
}
