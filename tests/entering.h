#pragma once
// The ways a user comes into a field of a shown window before he types into it.
#include <QTest>
#include <QWidget>

enum class Entry {
    Click, // at a point of the field
    Tab, // from the field before it
    Backtab, // Shift+Tab, from the field after it
};

// `from` is the field the user leaves by Tab or Shift+Tab; a click lands at `point`, the middle of
// the field when it is null.
inline void enterField(QWidget *field, Entry entry, QWidget *from, QPoint point = {})
{
    if (entry == Entry::Click) {
        QTest::mouseClick(field, Qt::LeftButton, {}, point);
    } else {
        const bool forward = entry == Entry::Tab;
        from->setFocus();
        QTest::keyClick(from, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    }
    QVERIFY(field->hasFocus());
}
