/*
 * Builds the Windows layout name of a language, activates that layout in Windows builds and
 * answers the caption, which follows the requested language even when no layout was activated.
 */
#include "platform/keyboardlayout.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_WIN
void activateLayout(const QString &name)
{
    const HKL layout = LoadKeyboardLayoutW(reinterpret_cast<LPCWSTR>(name.utf16()), KLF_ACTIVATE);
    if (layout)
        ActivateKeyboardLayout(layout, KLF_SETFORPROCESS);
}
#else
// The desktop session owns the layout on other systems; a process cannot change it.
void activateLayout(const QString &) {}
#endif

} // namespace

QString KeyboardLayoutName(int languageId)
{
    // 1049 is 0x419, padded to four digits, so the name is "00000419".
    return QStringLiteral("0000%1").arg(languageId, 4, 16, QLatin1Char('0')).toUpper();
}

QString SwitchKeyboardLayout(int languageId)
{
    activateLayout(KeyboardLayoutName(languageId));
    return languageId == LanguageRussian ? QStringLiteral("РУ") : QStringLiteral("EN");
}

bool CanSwitchKeyboardLayout()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}
