/*
 * Builds a form of eight student numbers, a hospital choice and a comment, and moves its contents
 * to and from name and text pairs. One table of names and labels drives the number boxes, their
 * captions, Load and Values, so a box and its name are matched by position alone. The hospital
 * travels as its row number in the list, not as its text, so SetHospitals has to fill the list
 * before Load selects a row.
 */
#include "storage/widgets/generaldatapage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

struct NumberBox {
    const char *name;
    const char *label;
};

// The order sets the places in the grid, the saving order and the pairing with m_numbers. The
// names go out through Values and are asked for again by Load, so they have to stay the same
// between the two.
const NumberBox NumberBoxes[] = {
    {"PlanStudII", "Всего студентов II курса"}, {"PlanStudIII", "Всего студентов III курса"},
    {"PlanStudIV", "Всего студентов IV курса"}, {"PlanStudV", "Всего студентов V курса"},
    {"PlanStudIIM", "из них юношей II курса"},  {"PlanStudIIIM", "из них юношей III курса"},
    {"PlanStudIVM", "из них юношей IV курса"},  {"PlanStudVM", "из них юношей V курса"},
};

const QString HospitalName = QStringLiteral("UZZRDogovor");
const QString CommentName = QStringLiteral("Comment");
const QString HospitalLabel = QStringLiteral("УЗ ЗР с кем заключен ГПД на оказание услуг");
const QString CommentLabel = QStringLiteral("Примечание");
constexpr int BoxLength = 16;

QLineEdit *numberBox(const NumberBox &box)
{
    auto *edit = new QLineEdit(QStringLiteral("0"));
    edit->setObjectName(QStringLiteral("edt") + QString::fromLatin1(box.name));
    edit->setMaxLength(BoxLength);
    edit->setAlignment(Qt::AlignCenter);
    edit->setMaximumWidth(140);
    return edit;
}

} // namespace

GeneralDataPage::GeneralDataPage(QWidget *parent) : QWidget(parent), m_hospital(new QComboBox), m_comment(new QLineEdit)
{
    setObjectName(QStringLiteral("tsOptions"));
    auto *group = new QGroupBox(QStringLiteral("Число студентов подлежащих диспансеризации в 2015 году"));
    auto *grid = new QGridLayout(group);
    constexpr int PerColumn = 4;
    for (int i = 0; i < int(std::size(NumberBoxes)); ++i) {
        QLineEdit *edit = numberBox(NumberBoxes[i]);
        m_numbers << edit;
        // Fills downwards, four boxes to a pair of columns: box 5 (PlanStudIIIM) gets row 1, its
        // label in column 2 and its edit in column 3, beside PlanStudIII.
        const int column = (i / PerColumn) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(NumberBoxes[i].label)), i % PerColumn, column);
        grid->addWidget(edit, i % PerColumn, column + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    m_hospital->setObjectName(QStringLiteral("cbbUZZRDogovor"));
    m_hospital->setEditable(false);
    m_comment->setObjectName(QStringLiteral("edtComments"));
    m_comment->setMaxLength(BoxLength);
    auto *form = new QGridLayout;
    form->addWidget(new QLabel(HospitalLabel), 0, 0);
    form->addWidget(m_hospital, 0, 1);
    form->addWidget(new QLabel(CommentLabel), 1, 0);
    form->addWidget(m_comment, 1, 1, Qt::AlignLeft);
    form->setColumnStretch(1, 1);
    m_comment->setMinimumWidth(200);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 24, 30, 24);
    layout->addWidget(group);
    layout->addSpacing(12);
    layout->addLayout(form);
    layout->addStretch();
}

void GeneralDataPage::SetHospitals(const QStringList &choices)
{
    // Refilling drops the current choice, so a stored position has to be loaded again afterwards.
    m_hospital->clear();
    m_hospital->addItems(choices);
}

QString GeneralDataPage::Caption(const QString &name)
{
    for (const NumberBox &box : NumberBoxes)
        if (name == QLatin1String(box.name))
            return QString::fromUtf8(box.label);
    if (name == HospitalName)
        return HospitalLabel;
    // A name the page does not know comes back unchanged.
    return name == CommentName ? CommentLabel : name;
}

GeneralData GeneralDataPage::Values() const
{
    GeneralData values;
    for (int i = 0; i < m_numbers.size(); ++i)
        values.append({QString::fromLatin1(NumberBoxes[i].name), m_numbers[i]->text()});
    values.append({HospitalName, QString::number(m_hospital->currentIndex())});
    values.append({CommentName, m_comment->text()});
    return values;
}

void GeneralDataPage::Load(const std::function<QString(const QString &)> &valueOf)
{
    for (int i = 0; i < m_numbers.size(); ++i)
        m_numbers[i]->setText(valueOf(QString::fromLatin1(NumberBoxes[i].name)));
    // toInt gives 0 for an empty or non-numeric text, which selects the first row.
    m_hospital->setCurrentIndex(valueOf(HospitalName).toInt());
    m_comment->setText(valueOf(CommentName));
}
