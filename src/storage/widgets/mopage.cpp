/*
 * Lets the user pick a municipal entity from a sorted list and shows its full name and address
 * below. The page doesn't look the details up: a pick raises moChanged, and the owner answers by
 * calling ShowDetails. SetNames leaves the two detail labels as they were.
 */
#include "storage/widgets/mopage.h"

#include "common/text.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QLabel *detailLabel(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setFrameShape(QFrame::StyledPanel);
    // Keeps the frame at a readable height while the label has no text yet.
    label->setMinimumHeight(48);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

MoPage::MoPage(QWidget *parent)
    : QWidget(parent), m_mo(new QComboBox), m_fullName(detailLabel("lblMOFullName")),
      m_address(detailLabel("lblMOAddress"))
{
    setObjectName(QStringLiteral("tsMO"));
    m_mo->setObjectName(QStringLiteral("cbbMO"));
    m_mo->setEditable(false);
    m_mo->setMaxVisibleItems(20);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(60, 40, 60, 40);
    layout->setSpacing(8);
    layout->addWidget(
        new QLabel(QStringLiteral("Выберите или введите наименование вашего муниципального образования")));
    layout->addWidget(m_mo);
    layout->addSpacing(16);
    layout->addWidget(new QLabel(QStringLiteral("Полное наименование муниципального образования")));
    layout->addWidget(m_fullName);
    layout->addSpacing(16);
    layout->addWidget(new QLabel(QStringLiteral("Адрес муниципального образования")));
    layout->addWidget(m_address);
    layout->addStretch();

    // activated fires for the user's choice, even of the item already selected, and not for
    // changes made in code, so setting the index through MOBox() raises no moChanged.
    connect(m_mo, &QComboBox::activated, this, &MoPage::moChanged);
}

void MoPage::SetNames(const QStringList &names)
{
    // Keeps listeners attached through MOBox() from seeing the index jump during the refill.
    const QSignalBlocker quiet(m_mo);
    m_mo->clear();
    m_mo->addItems(SortedCaseInsensitive(names));
    // Filling an empty box selects its first item; -1 undoes that, so no entity looks chosen
    // before someone picks one.
    m_mo->setCurrentIndex(-1);
}

void MoPage::ShowDetails(const QString &fullName, const QString &address)
{
    m_fullName->setText(fullName);
    m_address->setText(address);
}
