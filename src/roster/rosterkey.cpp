/*
 * Folds spelling differences out of a student's details, so equal strings mean the same person or
 * policy.
 */
#include "roster/rosterkey.h"

namespace {

QString foldedName(const QString &name)
{
    // Lowercasing first lets one replacement cover Ё too.
    return name.simplified().toLower().replace(QChar(0x0451), QChar(0x0435)); // ё → е
}

} // namespace

QString PersonKey(const QString &fam, const QString &im, const QString &ot, const QDate &dr)
{
    const QString surname = foldedName(fam);
    if (surname.isEmpty() || !dr.isValid())
        return {};
    // The bars keep a word moved between name and patronymic from giving an equal key.
    return surname + QLatin1Char('|') + foldedName(im) + QLatin1Char('|') + foldedName(ot) + QLatin1Char('|')
           + dr.toString(Qt::ISODate);
}

QString PolicyKey(const QString &number)
{
    QString key = number;
    key.remove(QLatin1Char(' '));
    return key.toUpper();
}
