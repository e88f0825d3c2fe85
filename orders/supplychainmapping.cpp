/*
 * Sets no entry of the workflow table; calling it changes nothing.
 */
#include "orders/supplychainmapping.h"

void InstallSupplyChainMappingHooks()
{
}
