#pragma once
// The stand-in's --tax-pages-base: the demo's tax-bureau query pages moved to another
// address (local copies of the pages for tests and the run command).
#include <QString>

class TSeedSet;

// Every web address of the seed's "TaxRegionBureau" keeps its path and query and takes the
// base's scheme, host, port and path in front. The system-data edit counter moves with the
// base, so a client that stored the tables under the seed's own counter fetches them again.
// False for a base that is not an http or https address (nothing changed then).
bool PointTaxPagesAt(TSeedSet &seed, const QString &base);
