#pragma once
// Copying the rows of a dataset into another in one pass over the columns, for the copies
// the cache and the module-data loading make of whole tables (up to a million rows):
// appending and posting row by row costs a pass over the target per row.
//
// The target gets the source's fields (name, type, size, precision) minus the excluded
// ones, then the extra definitions whose names it does not have yet; the rows of the
// source's view, in view order, as loaded (no change log). Its filter is switched off; its
// AfterOpen stays quiet during the copy and is called once at the end.
#include "platform/dataset/clientdataset.h"

#include <QStringList>
#include <vector>

void CopyRowsInto(TClientDataSet &source, TClientDataSet &target, const std::vector<TFieldDef> &extraDefs = {},
                  const QStringList &excludedColumns = {});
// Only the given view positions of the source, in the given order (an edit in progress in
// the source is not posted first).
void CopyRowsInto(const TClientDataSet &source, TClientDataSet &target, const std::vector<int> &positions,
                  const QStringList &excludedColumns = {});
// CopyRowsInto where the target may hold the rows in the source's physical places: the
// target shows the same rows in the same order (its natural order is the source's view),
// and when every row of the source is in the view its columns are shared, not gathered
// (copied only when one side writes to them).
void ShareRowsInto(TClientDataSet &source, TClientDataSet &target, const std::vector<TFieldDef> &extraDefs = {},
                   const QStringList &excludedColumns = {});
// CopyRowsInto of a source that is done with: the columns it holds row for row, in their
// own order and without leftover bytes, are taken rather than copied (a loaded reply of a
// million rows is not held twice while it is shaped), the others copied. The source is
// closed afterwards.
void MoveRowsInto(TClientDataSet &source, TClientDataSet &target, const std::vector<TFieldDef> &extraDefs = {},
                  const QStringList &excludedColumns = {});
