#pragma once
// Keyboard layout of the process, by Windows language identifier (1049 Russian, 1033 English).
#include <QString>

constexpr int LanguageRussian = 1049;
constexpr int LanguageEnglish = 1033;

// The system's layout name for a language: "0000" and the identifier as four upper-case hex digits.
QString KeyboardLayoutName(int languageId);

// Activates the language's layout where the platform lets a process do so, and answers the short
// name shown next to the field: "РУ" for Russian, "EN" for any other language.
QString SwitchKeyboardLayout(int languageId);

// Only Windows lets a process choose its layout; elsewhere name fields map Latin keys themselves.
bool CanSwitchKeyboardLayout();
