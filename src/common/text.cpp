/*
 * Stateless helpers that trim, test and sort texts; address parts are trimmed by the same rule as
 * everything else before the emptiness check.
 */
#include "common/text.h"

#include <QCollator>
#include <algorithm>

namespace {

bool isBlankOrControl(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control;
}

} // namespace

QString AddressPart(const QString &value, const QString &prefix)
{
    const QString trimmed = TrimControls(value);
    return trimmed.isEmpty() ? QString() : prefix + trimmed;
}

bool IsDigitsOnly(const QString &text)
{
    // QChar::isDigit would also accept the decimal digits of other scripts.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString TrimControls(const QString &text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), isBlankOrControl);
    // The backward search stops at first, so a text of blanks alone gives last == first and an
    // empty result.
    const auto last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), isBlankOrControl).base();
    return QString(first, last - first);
}

QStringList SortedCaseInsensitive(QStringList texts)
{
    // A default-constructed collator follows the default locale's order, not code point order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(texts.begin(), texts.end(), collator);
    return texts;
}
