#include "records/widgets/radiogroup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(QWidget *parent)
    : QGroupBox(parent), m_buttons(new QButtonGroup(this)), m_layout(new QHBoxLayout(this))
{
    // Choices stay side by side at their natural width instead of spreading over a wide box.
    m_layout->addStretch();
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Moving the choice unchecks the old button after the group already points at the new
        // one, so only a switch to "nothing" reports -1.
        if (checked || m_buttons->checkedId() == -1)
            emit itemIndexChanged(checked ? id : -1);
    });
}

void RadioGroup::setItems(const QStringList &items)
{
    qDeleteAll(m_buttons->buttons());
    m_items = items;
    for (int i = 0; i < m_items.size(); ++i) {
        auto *button = new QRadioButton(m_items.at(i), this);
        m_buttons->addButton(button, i);
        m_layout->insertWidget(i, button);
    }
}

int RadioGroup::itemIndex() const
{
    return m_buttons->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *button = m_buttons->button(index)) {
        button->setChecked(true);
    } else if (QAbstractButton *checked = m_buttons->checkedButton()) {
        // An exclusive group refuses to uncheck its last button.
        m_buttons->setExclusive(false);
        checked->setChecked(false);
        m_buttons->setExclusive(true);
    }
}

QString RadioGroup::selectedText() const
{
    return m_items.value(itemIndex());
}

void RadioGroup::setByText(const QString &text)
{
    setItemIndex(qMax(0, int(m_items.indexOf(text))));
}

bool RadioGroup::event(QEvent *event)
{
    // By now the form has set the flat property.
    if (event->type() == QEvent::Polish && isFlat())
        m_layout->setContentsMargins(0, 0, 0, 0);
    return QGroupBox::event(event);
}

void RadioGroup::paintEvent(QPaintEvent *event)
{
    if (!isFlat())
        QGroupBox::paintEvent(event);
}
