/*
 * Builds a page with a toolbar row above the student grid. The model is created first and the grid
 * is built on it, so both work on the same rows. The page connects no signals itself: the model,
 * grid and search box are reached through its accessors, and the buttons carry object names to be
 * found by.
 */
#include "records/widgets/studentlistpage.h"

#include "records/widgets/studentgrid.h"
#include "records/widgets/studentlistmodel.h"
#include "records/widgets/uppercasevalidator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The grid's initialiser reads m_model, so m_model must stay declared before m_grid in the class:
// members are initialised in declaration order.
StudentListPage::StudentListPage(QWidget *parent)
    : QWidget(parent), m_model(new StudentListModel(this)), m_grid(new StudentGrid(m_model)), m_search(new QLineEdit)
{
    setObjectName(QStringLiteral("tsList"));
    auto *toolbar = new QHBoxLayout;
    toolbar->addWidget(button("btnAddPatient", QStringLiteral("Добавить")));
    toolbar->addWidget(button("btnEditPatient", QStringLiteral("Изменить")));
    toolbar->addWidget(button("btnDeletePatient", QStringLiteral("Удалить")));
    toolbar->addStretch();
    auto *searchLabel = new QLabel(QStringLiteral("Поиск"));
    searchLabel->setObjectName(QStringLiteral("RzLabel97"));
    toolbar->addWidget(searchLabel);
    m_search->setObjectName(QStringLiteral("edtSearch"));
    m_search->setMinimumWidth(260);
    m_search->setValidator(new UpperCaseValidator(m_search)); // as the names are stored
    toolbar->addWidget(m_search);
    toolbar->addWidget(button("btnSearch", QStringLiteral("Поиск")));
    auto *searchMenu = new QToolButton;
    searchMenu->setObjectName(QStringLiteral("btnSearchMenu"));
    searchMenu->setArrowType(Qt::DownArrow);
    searchMenu->setEnabled(false);
    toolbar->addWidget(searchMenu);

    m_grid->setObjectName(QStringLiteral("dgPatients"));

    // Given the page as parent, this layout makes it the parent of the widgets in both layouts,
    // which were created without one.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(m_grid);
}

QPushButton *StudentListPage::button(const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
