#pragma once
// Grid columns from module field descriptors, for grids that are not tied to one module
// table (lists built from the field templates).
#include "metadata/core/modulefieldregistry.h"

class TDBGridEh;

// Clears the grid's columns and adds one per descriptor, in order: titled with the
// translated caption, as wide as the user's stored width, else the field's column width,
// else 80; visible as the field is; read-only when the field is.
void AddGridColumnsFromModuleFields(TDBGridEh *grid, const TModuleFieldClassArray &fields);
// The right edge of the grid's visible columns (row-number column included).
int GridColumnsRight(const TDBGridEh *grid);
