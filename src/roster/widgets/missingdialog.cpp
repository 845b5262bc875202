/*
 * Shows a table of counts above a list of missing students, where the current row of the first
 * decides the content of the second. Load fills the counts, lists the students of the total row
 * and makes that row current. A later change of the current cell queries the storage again and
 * passes the result to the model, which applies the search and the sort order in memory. Saving
 * exports the rows the model shows at that moment, so the search narrows the workbook too.
 */
#include "roster/widgets/missingdialog.h"

#include "app/dialogs.h"
#include "roster/rosterstore.h"
#include "roster/widgets/dialogparts.h"
#include "roster/widgets/missinglistmodel.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Both are stored on the item in column 0 of a counts row and are what showMissingOfRow passes to
// the query.
constexpr int InstitutionRole = Qt::UserRole + 1;
constexpr int CourseRole = Qt::UserRole + 2;

QString percentText(int part, int whole)
{
    // 100.0 comes first so that the division is not an integer one: 3 of 8 gives 37.5. With nobody
    // expected there is no percentage, and the cell stays blank.
    return whole > 0 ? QLocale().toString(100.0 * part / whole, 'f', 1) : QString();
}

// One line of the counts: the institution, the course (none for the total) and the figures.
void setCountRow(QTableWidget *table, int row, const RosterCountRow &counts, const QString &caption)
{
    const QStringList cells{caption,
                            counts.course > 0 ? QString::number(counts.course) : QString(),
                            QString::number(counts.expected),
                            QString::number(counts.examined),
                            QString::number(counts.missing()),
                            percentText(counts.examined, counts.expected)};
    for (int column = 0; column < cells.size(); ++column) {
        auto *item = new QTableWidgetItem(cells[column]);
        // Every column but the caption holds figures, which line up on the right.
        if (column > 0)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, column, item);
    }
    table->item(row, 0)->setData(InstitutionRole, counts.institution);
    table->item(row, 0)->setData(CourseRole, counts.course);
}

} // namespace

// Builds the widgets only; nothing is read from the storage before Load. The model is a child of
// the dialog, and the layouts give the widgets their parent.
MissingDialog::MissingDialog(StorageClient &storage, Dialogs &dialogs, const QString &exportFolder, QWidget *parent)
    : QDialog(parent), m_storage(storage), m_dialogs(dialogs), m_exportFolder(exportFolder), m_counts(new QTableWidget),
      m_search(new QLineEdit), m_model(new MissingListModel(this)), m_missing(new QTableView)
{
    setObjectName(QStringLiteral("dlgRosterMissing"));
    setWindowTitle(QStringLiteral("Кто не прошел осмотр"));
    m_counts->setObjectName(QStringLiteral("twRosterCounts"));
    m_counts->setColumnCount(6);
    m_counts->setHorizontalHeaderLabels({QStringLiteral("Учебное заведение"), QStringLiteral("Курс"),
                                         QStringLiteral("Ожидается"), QStringLiteral("Осмотрено"),
                                         QStringLiteral("Не прошли"), QStringLiteral("% осмотрено")});
    m_counts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_counts->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_counts->setSelectionMode(QAbstractItemView::SingleSelection);
    m_counts->verticalHeader()->hide();
    CompactRows(m_counts);
    m_counts->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

    m_search->setObjectName(QStringLiteral("edRosterSearch"));
    m_search->setPlaceholderText(QStringLiteral("фамилия, имя или отчество"));
    m_missing->setObjectName(QStringLiteral("tvRosterMissing"));
    m_missing->setModel(m_model);
    m_missing->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_missing->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_missing->verticalHeader()->hide();
    CompactRows(m_missing);
    // The list opens in the query's order (institution, course, name) until a heading is clicked.
    m_missing->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Switching this on sorts at once by the header's indicator, so the indicator must already be
    // -1; the model takes that column as "keep the query's order".
    m_missing->setSortingEnabled(true);

    auto *searchLine = new QHBoxLayout;
    searchLine->addWidget(new QLabel(QStringLiteral("Не прошли осмотр. Поиск:")));
    searchLine->addWidget(m_search, 1);
    QPushButton *save = DialogButton("btnRosterSaveMissing", QStringLiteral("Сохранить в Excel…"));
    QPushButton *close = DialogButton("btnRosterMissingClose", QStringLiteral("Закрыть"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_counts, 2);
    layout->addLayout(searchLine);
    layout->addWidget(m_missing, 3);
    layout->addLayout(buttons);
    resize(1000, 680);

    // Fires on a move between cells of one row as well, and then reads the same list again. Errors
    // are caught here because an exception must not pass out of a slot into Qt's event loop.
    connect(m_counts, &QTableWidget::currentCellChanged, this, [this](int row) {
        try {
            showMissingOfRow(row);
        } catch (const std::exception &e) {
            m_dialogs.ShowError(this, QString::fromUtf8(e.what()));
        }
    });
    // Typing filters rows already read and does not query the storage.
    connect(m_search, &QLineEdit::textChanged, m_model, &MissingListModel::SetSearch);
    connect(save, &QPushButton::clicked, this, &MissingDialog::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void MissingDialog::Load()
{
    fillCounts();
    // The total is the last row; with no counts at all it is row 0, the only one.
    const int total = m_counts->rowCount() - 1; // the total row lists every missing student
    showMissingOfRow(total);
    // Without the blocker, setCurrentCell would fire currentCellChanged and run the query a second
    // time. The direct call above also lets a storage error reach Load's caller instead of a
    // message box.
    const QSignalBlocker quiet(m_counts);
    m_counts->setCurrentCell(total, 0);
}

void MissingDialog::fillCounts()
{
    // Read before the table is touched, so an exception leaves the old rows in place.
    const QList<RosterCountRow> counts = RosterCounts(m_storage);
    m_counts->setRowCount(int(counts.size()) + 1);
    RosterCountRow total;
    for (int row = 0; row < counts.size(); ++row) {
        const QString institution = counts[row].institution;
        setCountRow(m_counts, row, counts[row], institution.isEmpty() ? QStringLiteral("(не указано)") : institution);
        // Only the two sums are collected; the missing count and the percentage come from them. 10
        // of 20 and 30 of 30 make 40 of 50, which is 80 %, not the 75 % an average of the rows
        // would give.
        total.expected += counts[row].expected;
        total.examined += counts[row].examined;
    }
    setCountRow(m_counts, int(counts.size()), total, QStringLiteral("Итого"));
    QFont bold = m_counts->font();
    bold.setBold(true);
    // Relies on setCountRow having put an item in every column, as item() returns null for a cell
    // without one.
    for (int column = 0; column < m_counts->columnCount(); ++column)
        m_counts->item(int(counts.size()), column)->setFont(bold);
}

void MissingDialog::showMissingOfRow(int row)
{
    // There is no item when no row is current (row -1), and the list below then stays as it is.
    const QTableWidgetItem *item = m_counts->item(row, 0);
    if (!item)
        return;
    // The query runs before SetTable is entered, so if it throws, the previous list stays on
    // screen.
    m_model->SetTable(
        MissingStudents(m_storage, item->data(InstitutionRole).toString(), item->data(CourseRole).toInt()));
    m_missing->resizeColumnsToContents();
}

void MissingDialog::save()
{
    const QString suggested = QDir(m_exportFolder).filePath(QStringLiteral("Не прошли осмотр.xlsx"));
    const QString path =
        SaveWorkbookAs(this, m_dialogs, QStringLiteral("Сохранить список не прошедших осмотр"), suggested,
                       [&](const QString &file) { ExportMissingStudents(m_model->ShownTable(), file); });
    if (!path.isEmpty())
        emit fileSaved(QStringLiteral("Список сохранен в файл %1.\nЩелкните для открытия файла")
                           .arg(QDir::toNativeSeparators(path)),
                       path);
}
