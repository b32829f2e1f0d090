#pragma once

#include "grid/cell_compare.h"

#include <QByteArrayView>

#include <vector>

namespace grid {

// One cell of the column rows are sorted by.
struct SortCell
{
    QByteArrayView bytes;
    bool isNull = false;
};

// Sorts `rows` stably by `cells` (cells[i] belongs to rows[i]): NULLs first
// when ascending and last when descending, then by the column kind's order
// (compareCells). Rows that compare equal keep their order either way.
//
// Texts and numbers are sorted as small fixed-size keys (a number, or the
// first 16 case-folded bytes of a text) kept next to each other in memory;
// the cells themselves are read only to break ties the keys can't.
void sortRowsByCells(std::vector<qsizetype>& rows, ColumnKind kind, const std::vector<SortCell>& cells,
                     bool descending);

} // namespace grid
