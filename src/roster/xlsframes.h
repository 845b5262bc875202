#pragma once
// What the reading of an .xls file in a child process writes back: the cells holding values, row
// after row and in each row column after column, then an end. All numbers little-endian.
//   'C' u32 row, u16 column, kind, value: 'N' f64 | 'D' date text | 'T' date-and-time text |
//       'S' text; a text is u32 length + UTF-8 bytes (a date "YYYY-MM-DD", with " HH:MM:SS" after it)
//   'E' u32 number of cells sent: the whole sheet went out
//   'F' i32 freexl's error code: freexl could not read the file
#include <cstdint>

namespace xlsframes {

constexpr char Cell = 'C', End = 'E', Failed = 'F';
constexpr char Number = 'N', Date = 'D', DateTime = 'T', Text = 'S';

} // namespace xlsframes

// The hidden argument that makes a copy of the running executable read the .xls file on its
// standard input and write its cells to its standard output, before anything else of the
// executable runs. Every executable that reads lists carries it: the program, its tests, the
// benchmarks.
extern const char XlsReadingArgument[];
