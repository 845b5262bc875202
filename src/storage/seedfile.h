#pragma once
// Reading the seed files MKB10.csv, MO.csv and Plan.csv that fill the dictionaries of a new
// database.
#include <QStringList>

#include <stdexcept>

// A seed file that is missing or cannot be read; the message names the file.
class SeedFileError : public std::runtime_error {
public:
    explicit SeedFileError(const QString &message);
};

// Fields separated by ";". Blanks before a field are skipped, and a field left empty produces no
// field at all, so "A;;B" gives "A", "B". An apostrophe or a double quote opens a stretch closed
// by the same character, in which ";" does not separate; the quotes stay in the field.
QStringList SplitSeedLine(const QString &line);

// The file's lines, split at CRLF or LF, without the empty line after a final line break.
// A byte-order mark selects UTF-8 or UTF-16; without one the file is Windows-1251.
QStringList ReadSeedFileLines(const QString &path);
