/*
 * Holds the one shared hook table, created on first use.
 */
#include "shell/grids/gridseams.h"

TGridSeams &GridSeams()
{
    static TGridSeams seams;
    return seams;
}
