/*
 * Builds the page's controls from the form, then lets Enter step through them.
 */
#include "records/widgets/examinationpage.h"
#include "ui_examinationpage.h"

#include "records/widgets/entermovesfocus.h"

ExaminationPage::ExaminationPage(QWidget *parent) : QWidget(parent), m_ui(std::make_unique<Ui::ExaminationPage>())
{
    m_ui->setupUi(this);
    EnterMovesFocus::install(this);
}

// Defined here because unique_ptr can delete the form class only where its type is complete.
ExaminationPage::~ExaminationPage() = default;
