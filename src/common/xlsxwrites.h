#pragma once
// libxlsxwriter answers each call with an error code, and a cell it refuses (a text longer than a
// cell holds, a row past the sheet's end) is simply missing from the workbook. Every call goes
// through CheckXlsx, so that a refused one fails the whole workbook with its reason instead.
#include <QString>
#include <stdexcept>
#include <xlsxwriter.h>

class XlsxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest text a workbook cell holds.
constexpr int XlsxCellChars = 32767;

// Throws XlsxError naming what was being written, with the library's own words as the detail.
inline void CheckXlsx(lxw_error error, const QString &what)
{
    if (error != LXW_NO_ERROR)
        throw XlsxError(QStringLiteral("Книга Excel не записана: %1 (%2)")
                            .arg(what, QString::fromUtf8(lxw_strerror(error)))
                            .toStdString());
}
