/*
 * Builds the connection settings page from two tables of checkable buttons, one for the type and
 * one for the mode, plus fields for the server name and the access key. Clicks leave the page as
 * signals, and the owner sets the pressed buttons through ShowState; the page itself saves
 * nothing. A newly made server key is displayed in a box that stays hidden until ShowServerKey and
 * is emptied when the page is left.
 */
#include "storage/widgets/connectionpage.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// One row of a button table. The tag becomes the button's id in its QButtonGroup, so it has to
// equal the number of the matching ConnectionType or ConnectionMode. The mode table leaves
// explanation null, and the loop over it doesn't read that field.
struct ChoiceButton {
    const char *name;
    const char *caption;
    int tag;
    const char *explanation;
};

const ChoiceButton TypeButtons[] = {
    {"btnSinglePC", "Одиночный компьютер", 0, "Идеально подходит в случаях когда в наличии всего один компьютер"},
    {"btnServer", "Компьютер - сервер", 1,
     "Ставиться на главный компьютер, при этом на сервере можно работать так же как и на сетевом компьютере"},
    {"btnLanPC", "Сетевой компьютер", 2,
     "Подключается к серверу и работает с базой сервера. \rДля подключения требуется ввести название сервера или "
     "IP адрес и порт сервера, при подключении через интернет"},
};

const ChoiceButton ModeButtons[] = {
    {"btnLocalConnection", "Подключение по локальной сети", 1, nullptr},
    {"btnInternetConnection", "Подключение через интернет", 2, nullptr},
};

// The button comes back without a parent: the group tracks it but doesn't own it. The page becomes
// its owner once the layout holding the button belongs to the page.
QPushButton *choiceButton(const ChoiceButton &choice, QButtonGroup *group)
{
    auto *button = new QPushButton(QString::fromUtf8(choice.caption));
    button->setObjectName(QString::fromLatin1(choice.name));
    button->setCheckable(true);
    button->setMinimumHeight(36);
    group->addButton(button, choice.tag);
    return button;
}

// The caller makes the line edit and keeps the pointer, so the page can fill the key directly
// while the note, key and copy button are shown and hidden as one box.
QWidget *serverKeyBox(QLineEdit *key)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("pnlServerKey"));
    auto *layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *note = new QLabel(QStringLiteral("Ключ доступа для сетевых компьютеров. Скопируйте его сейчас и введите "
                                           "на каждом сетевом компьютере: больше он показан не будет."));
    note->setWordWrap(true);
    layout->addWidget(note, 0, 0, 1, 2);
    key->setObjectName(QStringLiteral("edtServerKey"));
    key->setReadOnly(true);
    layout->addWidget(key, 1, 0);
    auto *copy = new QPushButton(QStringLiteral("Копировать"));
    copy->setObjectName(QStringLiteral("btnCopyServerKey"));
    // With key as the context object, the connection ends when the line edit is destroyed, so the
    // captured pointer can't outlive it.
    QObject::connect(copy, &QPushButton::clicked, key, [key] { QGuiApplication::clipboard()->setText(key->text()); });
    layout->addWidget(copy, 1, 1);
    // An explicit hide keeps the box out of sight when the page is shown; it takes ShowServerKey
    // to reveal it.
    box->hide();
    return box;
}

} // namespace

ConnectionPage::ConnectionPage(QWidget *parent)
    : QWidget(parent), m_types(new QButtonGroup(this)), m_modes(new QButtonGroup(this)), m_serverName(new QLineEdit),
      m_accessKey(new QLineEdit), m_serverKeyBox(nullptr), m_serverKey(new QLineEdit)
{
    setObjectName(QStringLiteral("tsConnection"));
    auto *layout = new QGridLayout(this);
    auto *heading = new QLabel(QStringLiteral("Выберите тип подключения"));
    heading->setObjectName(QStringLiteral("lblConnectionHeading"));
    QFont headingFont = heading->font();
    headingFont.setPointSize(headingFont.pointSize() + 4);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading, 0, 0, 1, 2, Qt::AlignHCenter);

    int row = 1;
    for (const ChoiceButton &choice : TypeButtons) {
        layout->addWidget(choiceButton(choice, m_types), row, 0);
        // The texts carry "\r" as their line break.
        auto *label = new QLabel(QString::fromUtf8(choice.explanation).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        label->setWordWrap(true);
        layout->addWidget(label, row++, 1);
    }
    // Button groups are exclusive by default, so from here on pressing one type releases the
    // other, and a click can't leave the group with nothing pressed.
    m_types->button(0)->setChecked(true);

    auto *modes = new QHBoxLayout;
    for (const ChoiceButton &choice : ModeButtons)
        modes->addWidget(choiceButton(choice, m_modes));
    m_modes->button(1)->setChecked(true);
    layout->addLayout(modes, row++, 0, 1, 2);

    m_serverName->setObjectName(QStringLiteral("edtServerName"));
    m_serverName->setPlaceholderText(QStringLiteral("имя или IP адрес сервера"));
    layout->addWidget(new QLabel(QStringLiteral("Сервер")), row, 0, Qt::AlignRight);
    layout->addWidget(m_serverName, row++, 1);
    m_accessKey->setObjectName(QStringLiteral("edtAccessKey"));
    m_accessKey->setEchoMode(QLineEdit::Password);
    m_accessKey->setPlaceholderText(QStringLiteral("ключ, показанный на компьютере-сервере"));
    layout->addWidget(new QLabel(QStringLiteral("Ключ доступа")), row, 0, Qt::AlignRight);
    layout->addWidget(m_accessKey, row++, 1);
    m_serverKeyBox = serverKeyBox(m_serverKey);
    layout->addWidget(m_serverKeyBox, row++, 0, 1, 2);
    // row is now 8: heading 0, types 1 to 3, modes 4, server 5, access key 6, key box 7. The empty
    // row 8 takes the spare height and holds the rest at the top.
    layout->setRowStretch(row, 1);
    layout->setColumnStretch(1, 1);
    layout->setContentsMargins(40, 24, 40, 24);
    layout->setVerticalSpacing(14);

    // A button's id is the value config.xml stores for its choice.
    connect(m_types, &QButtonGroup::idClicked, this, [this](int id) { emit typeChosen(ConnectionType(id)); });
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) { emit modeChosen(ConnectionMode(id)); });
}

QString ConnectionPage::ServerName() const
{
    return m_serverName->text();
}

void ConnectionPage::SetServerName(const QString &name)
{
    m_serverName->setText(name);
}

// setChecked doesn't raise idClicked, so showing a stored state sends no typeChosen or modeChosen
// back to the owner.
void ConnectionPage::ShowState(ConnectionType type, ConnectionMode mode)
{
    if (auto *button = m_types->button(int(type)))
        button->setChecked(true);
    if (auto *button = m_modes->button(int(mode))) // no mode chosen leaves the pair as it was
        button->setChecked(true);
}

QString ConnectionPage::AccessKey() const
{
    // Blanks caught at either end when the key is pasted would otherwise become part of it.
    return m_accessKey->text().trimmed();
}

void ConnectionPage::ClearAccessKey()
{
    m_accessKey->clear();
}

// This also works before the page is visible: the box then appears together with the page, because
// hideEvent arrives only when a visible page gets hidden.
void ConnectionPage::ShowServerKey(const QString &key)
{
    if (key.isEmpty())
        return;
    m_serverKey->setText(key);
    m_serverKeyBox->show();
}

void ConnectionPage::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous()) { // another page, not the window minimised while the user copies
        // The text goes as well as the box, so showing the box again can't bring back an old key.
        m_serverKey->clear();
        m_serverKeyBox->hide();
    }
    QWidget::hideEvent(event);
}
