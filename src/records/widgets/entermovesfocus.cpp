/*
 * Puts one shared event filter on a page's input fields and answers a plain Enter with a Tab sent
 * to the same field, leaving the choice of the next field to Qt's focus chain.
 */
#include "records/widgets/entermovesfocus.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

void EnterMovesFocus::install(QWidget *page)
{
    auto *filter = new EnterMovesFocus(page);
    // Only fields that already exist are found, so the page's controls must be built before this
    // call.
    for (QWidget *field : page->findChildren<QWidget *>()) {
        // An editable combo box takes the keys for its own line edit.
        const bool lineEdit = qobject_cast<QLineEdit *>(field) && !qobject_cast<QComboBox *>(field->parentWidget());
        if (lineEdit || qobject_cast<QComboBox *>(field) || qobject_cast<QRadioButton *>(field))
            field->installEventFilter(filter);
    }
}

bool EnterMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter on the keypad carries KeypadModifier, so that bit is masked out; Shift+Enter or
    // Ctrl+Enter still reaches the field unchanged.
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(watched, &tab);
    return true;
}
