/*
 * Fills and clears the date fields in groups; the dates live in the form's fields, and the page
 * keeps no copy of them. The fill buttons share one method and differ by a tag, which picks the
 * groups to fill. The exemption check box disables the fluorography field, and filling skips that
 * field while the box is checked.
 */
#include "records/widgets/datespage.h"
#include "ui_datespage.h"

#include "records/widgets/entermovesfocus.h"

DatesPage::DatesPage(QWidget *parent) : QWidget(parent), m_ui(std::make_unique<Ui::DatesPage>())
{
    m_ui->setupUi(this);
    const std::pair<QPushButton *, FillTag> fillButtons[] = {
        {m_ui->btnFillAllDates, FillAll},
        {m_ui->btnFillOsmDates, FillExaminations},
        {m_ui->btnFillObslDates, FillTests},
    };
    for (const auto &[button, tag] : fillButtons) {
        // The date is read at the click, so a form left open past midnight still fills in the
        // current day.
        connect(button, &QPushButton::clicked, this,
                [this, fillTag = tag] { FillDatesObsl(fillTag, QDate::currentDate()); });
    }
    connect(m_ui->btnCleanDates, &QPushButton::clicked, this, &DatesPage::CleanDates);
    connect(m_ui->cbMedOtvod, &QCheckBox::toggled, this, &DatesPage::cbMedOtvodClick);
    EnterMovesFocus::install(this);
}

// Defined here because unique_ptr needs the complete Ui::DatesPage to delete it, and the header
// only declares that class.
DatesPage::~DatesPage() = default;

QList<DateEdit *> DatesPage::doctorDates() const
{
    return {m_ui->dedtDatePediator, m_ui->dedtDatePolov, m_ui->dedtDateOkulist, m_ui->dedtDateOtalor};
}

QList<DateEdit *> DatesPage::testDates() const
{
    return {m_ui->dedtDateAnalizKr, m_ui->dedtDateAMochi, m_ui->dedtDateEkg, m_ui->dedtDateFlur, m_ui->dedtDatePikf};
}

void DatesPage::FillDatesObsl(int tag, const QDate &today)
{
    QDate date = m_ui->dedtDateObsl->date();
    // An empty examination date is set as well, so it agrees with the dates copied from it.
    if (date.isNull()) {
        date = today;
        m_ui->dedtDateObsl->setDate(date);
    }
    QList<DateEdit *> filled;
    if (tag == FillAll || tag == FillExaminations)
        filled += doctorDates(); // the gynaecologist's too, shown or not
    if (tag == FillAll || tag == FillTests)
        filled += testDates();
    for (DateEdit *edit : filled) {
        if (edit != m_ui->dedtDateFlur || !m_ui->cbMedOtvod->isChecked())
            edit->setDate(date);
    }
}

void DatesPage::CleanDates()
{
    m_ui->dedtDateObsl->clear();
    for (DateEdit *edit : doctorDates() + testDates())
        edit->clear();
}

void DatesPage::setGynecologistVisible(bool visible)
{
    m_ui->lblPolov->setVisible(visible);
    m_ui->dedtDatePolov->setVisible(visible);
}

void DatesPage::cbMedOtvodClick(bool checked)
{
    // An exempted student has no fluorography, so no date of it either.
    m_ui->dedtDateFlur->setEnabled(!checked);
    // Unchecking the box enables the field again but does not bring the date back.
    if (checked)
        m_ui->dedtDateFlur->clear();
}
