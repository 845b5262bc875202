#include "common/numbers.h"

#include <QRegularExpression>

ConversionError::ConversionError(const QString &message) : std::runtime_error(message.toStdString()) {}

double CommaTextToFloat(const QString &text)
{
    // [0-9] rather than \d: Qt matches \d against every Unicode digit.
    static const QRegularExpression commaNumber(QStringLiteral("^[+-]?[0-9]+(,[0-9]+)?([eE][+-]?[0-9]+)?$"));
    bool converted = false;
    double value = 0;
    if (commaNumber.match(text).hasMatch())
        value = QString(text).replace(u',', u'.').toDouble(&converted);
    if (!converted) // also an exponent beyond the range of a double
        throw ConversionError(QStringLiteral("'%1' не является числом").arg(text));
    return value;
}

QString FloatToCommaText(double value)
{
    return QString::number(value, 'g', 15).replace(u'.', u',');
}
