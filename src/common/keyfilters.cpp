#include "common/keyfilters.h"

namespace {

constexpr QChar Swallowed(0);
constexpr QChar NoReplacement(0);

// The two rows line up key for key: the US layout's unshifted keys and their Russian letters.
constexpr QStringView LatinKeys = u"QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`";
constexpr QStringView RussianKeys = u"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";
static_assert(LatinKeys.size() == RussianKeys.size());

// The ICD-10 code's point follows the letter and two digits.
constexpr int CodePointPosition = 3;

void filterDiagnoseStart(QChar &key)
{
    if (!key.isLetter())
        key = Swallowed;
}

bool refusedAfterFirstCharacter(QChar key, const QString &text, int selStart)
{
    // After the letter come only digits and the point, and nothing goes in front of the letter.
    if (text.front().isLetter())
        return key.isLetter() || selStart == 0;
    // A code that lost its letter takes only a letter.
    return key.isDigit();
}

void filterDiagnoseRest(QChar &key, const QString &text, int selStart)
{
    if (refusedAfterFirstCharacter(key, text, selStart)) {
        key = Swallowed;
        return;
    }
    if (key.isLetter())
        return;
    if (text.size() == CodePointPosition && selStart == CodePointPosition)
        key = u'.';
    else if (!key.isDigit())
        key = Swallowed;
}

} // namespace

void FilterKey(QChar &key, const QString &allowed, const QString &replaced, const QString &existing, QChar replaceWith)
{
    key = key.toUpper();
    if (AlwaysAllowedKeys.contains(key))
        return;
    if (replaced.contains(key)) {
        if (replaceWith != NoReplacement)
            key = replaceWith;
        if (existing.contains(key))
            key = Swallowed;
    } else if (!allowed.contains(key)) {
        key = Swallowed;
    }
}

void RusLetterCheck(QChar &key)
{
    FilterKey(key, RussianLetters, QStringLiteral(" -"), QString(), NoReplacement);
}

void ArtDavlKeyCheck(QChar &key)
{
    FilterKey(key, Digits, QStringLiteral("/"), QString(), NoReplacement);
}

void NumberCheck(QChar &key, const QString &existing, QChar decimalSeparator)
{
    FilterKey(key, Digits, DecimalKeys, existing, decimalSeparator);
}

void FilterDiagnoseKey(QChar &key, const QString &text, int selLength, int selStart)
{
    if (AlwaysAllowedKeys.contains(key))
        return;
    // The field is empty or wholly selected: the key starts a new code.
    if (selLength >= text.size())
        filterDiagnoseStart(key);
    else
        filterDiagnoseRest(key, text, selStart);
}

QChar LatinKeyToRussian(QChar key)
{
    const qsizetype index = LatinKeys.indexOf(key.toUpper());
    return index < 0 ? key : RussianKeys[index];
}
