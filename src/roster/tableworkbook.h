#pragma once
// A plain table as a workbook: the roster's lists sent to institutions and the duplicates sent for
// checking are rows under headings, nothing more.
#include "storage/resulttable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <span>

// A heading over several columns, in a row above the column headings.
struct HeadingGroup {
    QString text;
    int firstColumn = 0; // from 0
    int lastColumn = 0;
};

struct WorkbookTable {
    QList<HeadingGroup> groups; // none: the column headings are the first row
    QStringList headings;
    QList<QVariantList> rows; // an integer is written as a number, anything else as its text
};

// A stored date as the lists show it, "dd.MM.yyyy"; the empty text for no date.
QString WorkbookDate(QStringView iso);

// How a column of a result table is written: as its text, as a number (nothing for 0: a course
// not known), or a stored date as WorkbookDate shows it.
enum class CellKind { Text, Number, Date };

struct ResultColumn {
    const char *heading;
    const char *field; // the result table's column
    CellKind kind = CellKind::Text;
};

// The rows of a result table as the cells of the workbook's columns.
class ResultColumns {
public:
    // Throws std::runtime_error when the table lacks one of the columns.
    ResultColumns(const ResultTable &table, std::span<const ResultColumn> columns);
    QStringList headings() const;
    QVariantList cells(int row) const; // row from 1

private:
    const ResultTable &m_table;
    std::span<const ResultColumn> m_columns;
    QList<int> m_fields;
};

// Writes the table on the first sheet, whole or not at all: an older file of that name stays as it
// was on any failure. Throws std::runtime_error with the Russian reason.
void WriteTableWorkbook(const WorkbookTable &table, const QString &xlsxPath);
