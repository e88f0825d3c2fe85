#pragma once
// The seed's system tables as the metadata builder reads them, so that the stand-in server
// (and the seed's own checks) can build an account set's modules, fields and select
// statements straight from the seed, the same way the client builds them from its files.
#include "appserver/seed/seedset.h"
#include "metadata/core/metadatabuilder.h"
#include "metadata/core/metatable.h"

// One seed table with typed columns: integers as integers, Booleans as Booleans, the rest
// as text (decimals and dates in their seed form); NULL stays NULL. An unknown table is empty.
TMetaTable SeedMetaTable(const TSeedSet &seed, const QString &tableName);

// The system table of a module code (its seed table found through the declarations).
TSystemTableSource SeedSystemTableSource(const TSeedSet &seed);
