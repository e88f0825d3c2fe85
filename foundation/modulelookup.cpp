/*
 * Returns one lookup, a function-local static built on first call.
 */
#include "foundation/modulelookup.h"

TModuleLookup &ModuleLookup()
{
    static TModuleLookup lookup;
    return lookup;
}
