#pragma once
// Orders of the student list. A sort only permutes row numbers, so a list of a hundred thousand
// students sorts without copying a cell.
#include "storage/resulttable.h"

#include <vector>

// Rows 1..RowCount() ordered by one column: the ID column by number, any other as text in the
// SYSTEMNOCASE order (case-insensitive, Ё right after Е). Equal keys keep the query order.
std::vector<int> SortedRows(const ResultTable &table, int field, Qt::SortOrder order);
