#include "records/widgets/keyfilterinstaller.h"

#include "common/keyfilters.h"
#include "platform/keyboardlayout.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace {

// A number field shows 0 until the user gives a value (the mass and the height of a new student),
// and a digit typed wherever the caret stands there would only follow or precede that 0. The digit
// takes the place of the 0; the decimal separator follows it, for values such as 0,5.
bool replacesShownZero(KeyField field, QChar key, const QString &text)
{
    return field == KeyField::Number && key.isDigit() && text == u"0";
}

// Watches one object that receives the keys meant for `edit`: the field itself, the combo box
// around it or the combo box's suggestion popup.
class FieldKeyFilter : public QObject {
public:
    FieldKeyFilter(QObject *watched, QLineEdit *edit, KeyField field) : QObject(watched), m_edit(edit), m_field(field)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (!TypesCharacter(*key))
            return false;
        const QChar typed = key->text().front();
        const QChar filtered = FilterFieldKey(
            m_field, typed, {m_edit->text(), QLocale().decimalPoint().front(), CanSwitchKeyboardLayout()});
        if (replacesShownZero(m_field, filtered, m_edit->text()))
            m_edit->selectAll();
        if (filtered == typed)
            return false;
        // Inserted like a typed character: the length limit, the validator and the suggestions
        // all see it.
        if (!filtered.isNull())
            m_edit->insert(QString(filtered));
        return true;
    }

private:
    QLineEdit *m_edit;
    KeyField m_field;
};

template <typename T>
T *field(const QWidget *root, const char *name)
{
    T *found = root->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("AttachKeyFilters: no field %s", name);
    return found;
}

} // namespace

bool TypesCharacter(const QKeyEvent &key)
{
    constexpr Qt::KeyboardModifiers shortcutModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return !(key.modifiers() & shortcutModifiers) && key.text().size() == 1 && key.text().front().isPrint();
}

QChar FilterFieldKey(KeyField field, QChar typed, const KeyContext &context)
{
    QChar key = typed;
    switch (field) {
    case KeyField::Name:
        if (!context.canSwitchLayout)
            key = LatinKeyToRussian(key);
        RusLetterCheck(key);
        break;
    case KeyField::Number:
        NumberCheck(key, context.text, context.decimalPoint);
        break;
    case KeyField::Pressure:
        ArtDavlKeyCheck(key);
        break;
    }
    return key;
}

void AttachKeyFilters(QWidget *root)
{
    // A combo box holds the focus for its line edit and hands the keys to it directly, as the
    // popup of suggestions does while it is open; both are watched, the line edit cannot be.
    for (const char *name : {"cbbFam", "cbbIm", "cbbOt"}) {
        auto *combo = field<QComboBox>(root, name);
        new FieldKeyFilter(combo, combo->lineEdit(), KeyField::Name);
        new FieldKeyFilter(combo->completer()->popup(), combo->lineEdit(), KeyField::Name);
    }
    for (const char *name : {"edtMass", "edtRost"}) {
        auto *edit = field<QLineEdit>(root, name);
        new FieldKeyFilter(edit, edit, KeyField::Number);
    }
    auto *pressure = field<QLineEdit>(root, "edtArtDavl");
    new FieldKeyFilter(pressure, pressure, KeyField::Pressure);
}
