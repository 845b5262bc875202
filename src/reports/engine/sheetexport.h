#pragma once
// The prepared pages as an Excel workbook, one sheet per page, set up to print on A4 as the report
// does. Each table of a page keeps its rows, columns and merged cells, each line of the paragraphs
// around it takes a row, and a cell that holds a number is written as a number so that the sheet
// can compute with it.
#include <QString>
#include <memory>
#include <vector>

class QTextDocument;

// Throws ReportError when the file cannot be written.
void WriteWorkbook(const QString &path, const std::vector<std::unique_ptr<QTextDocument>> &pages, bool landscape);
