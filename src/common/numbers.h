#pragma once
// Numbers written with a decimal comma whatever the locale: the content version in the Options
// table and the version test of a merged database must read the same on every installation.
#include <QString>

#include <stdexcept>

// A text that is not a number with a decimal comma; the message is shown to the user.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &message);
};

// Optional sign, digits, optionally "," and digits, optionally an exponent ("3,32", "-1,5e3").
// Throws ConversionError for anything else, "3.3", "", " 3" and "1 000" included.
double CommaTextToFloat(const QString &text);

// General format, up to 15 significant digits, "," as decimal separator, never digit-grouped:
// 3.32 gives "3,32", 100 gives "100".
QString FloatToCommaText(double value);
