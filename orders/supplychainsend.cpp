/*
 * Sets no entry of the workflow table; calling it changes nothing.
 */
#include "orders/supplychainsend.h"

void InstallSupplyChainSendHooks()
{
}
