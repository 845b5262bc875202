/*
 * Turns the text of the search box into a WHERE condition, with the typed text kept apart from the
 * SQL as bound parameters.
 */
#include "records/studentsearch.h"

#include "common/text.h"

#include <QStringList>

namespace {

QString containing(const QString &part)
{
    return u'%' + part + u'%';
}

} // namespace

SearchCondition StudentSearchCondition(const QString &text)
{
    if (text.isEmpty())
        return {};
    if (IsDigitsOnly(text))
        return {QStringLiteral("SPNum like ?"), {containing(text)}, true};

    static const QStringList nameColumns{QStringLiteral("Fam"), QStringLiteral("Im"), QStringLiteral("Ot")};
    // Words go to columns by position: "Ива Пет" gives "Fam like ? and Im like ?" with %Ива% and
    // %Пет%.
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts).mid(0, nameColumns.size());
    SearchCondition condition{{}, {}, !words.isEmpty()};
    QStringList clauses;
    for (qsizetype i = 0; i < words.size(); ++i) {
        clauses << nameColumns[i] + QStringLiteral(" like ?");
        condition.params << containing(words[i]);
    }
    condition.where = clauses.join(QStringLiteral(" and "));
    return condition;
}
