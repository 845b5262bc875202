/*
 * Shows probable duplicates as one table row per pair, the two students' cells on either side of
 * the rule. Load finds the pairs, reads the students in batches and fills the table; until then
 * the dialog is empty. Row n of the table is pair n of m_pairs, which is how the buttons and a
 * double click find the student to open, so the table must not be sorted on its own. Saving hands
 * the same pairs to the export.
 */
#include "roster/widgets/duplicatesdialog.h"

#include "roster/widgets/dialogparts.h"
#include "storage/storageclient.h"
#include "storage/values.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A student's cells as one side of a pair shows them.
const char *const SideCaptions[] = {"ID", "ФИО", "Дата рождения", "Полис", "Учебное заведение", "Курс", "Дата осмотра"};
// The captions must match, in number and order, the list sideCells returns.
constexpr int SideColumns = int(std::size(SideCaptions));
// With seven captions, columns 0 to 6 are the first student, 7 is the rule and 8 to 14 are the
// second.
constexpr int RuleColumn = SideColumns; // between the two students
// A statement binds at most this many IDs, well below SQLite's limit of bound values.
constexpr int IdsPerQuery = 500;

// The date in the user's locale, and blank when none is stored, so that no invalid date gets
// formatted.
QString dateText(const QString &iso)
{
    return iso.isEmpty() ? QString() : QLocale().toString(IsoToDateTime(iso).date(), QLocale::ShortFormat);
}

// Fields are found by name, so their order in the query does not matter here. simplified() closes
// the gap an empty part leaves: a surname and a patronymic without a first name are joined by one
// space. A course of 0 is shown as blank.
QStringList sideCells(const ResultTable &rows, int row)
{
    auto get = [&](const char *name) { return rows.Get(row, rows.FieldIndex(QString::fromLatin1(name))); };
    const QString course = get("Kurs");
    return {get("ID"),
            QStringList{get("Fam"), get("Im"), get("Ot")}.join(QLatin1Char(' ')).simplified(),
            dateText(get("Dr")),
            QStringList{get("SPSer"), get("SPNum")}.join(QLatin1Char(' ')).simplified(),
            get("UZ"),
            course == QStringLiteral("0") ? QString() : course,
            dateText(get("DateObsl"))};
}

// Both students of every pair, read by their IDs a few hundred at a time.
QHash<qint64, QStringList> studentCells(StorageClient &storage, const QList<DuplicatePair> &pairs)
{
    // A set, because one student can stand in several pairs and needs reading only once.
    QSet<qint64> wanted;
    for (const DuplicatePair &pair : pairs)
        wanted << pair.first << pair.second;
    const QList<qint64> ids = wanted.values();
    QHash<qint64, QStringList> cells;
    // 1200 IDs make three queries of 500, 500 and 200, as mid() stops at the end of the list.
    // Without pairs the loop does not run, so no query with an empty IN () is sent.
    for (qsizetype from = 0; from < ids.size(); from += IdsPerQuery) {
        QVariantList params;
        QStringList marks;
        for (qint64 id : ids.mid(from, IdsPerQuery)) {
            params << id;
            marks << QStringLiteral("?");
        }
        // Only question marks go into the statement's text, one for each bound ID.
        const ResultTable rows = storage.ExecuteList(
            QStringLiteral(
                "SELECT ID, Fam, Im, Ot, Dr, SPSer, SPNum, UZ, Kurs, DateObsl FROM Patients WHERE ID IN (%1)")
                .arg(marks.join(QLatin1Char(','))),
            params);
        // Rows of a result table count from 1. Field 0 is the ID because the SELECT names it
        // first.
        for (int row = 1; row <= rows.RowCount(); ++row)
            cells.insert(rows.GetInt(row, 0), sideCells(rows, row));
    }
    return cells;
}

} // namespace

// The table and the buttons are created without a parent; the layouts hand them to the dialog,
// which then deletes them.
DuplicatesDialog::DuplicatesDialog(StorageClient &storage, Dialogs &dialogs, const QString &exportFolder,
                                   QWidget *parent)
    : QDialog(parent), m_storage(storage), m_dialogs(dialogs), m_exportFolder(exportFolder), m_table(new QTableWidget)
{
    setObjectName(QStringLiteral("dlgDuplicates"));
    setWindowTitle(QStringLiteral("Вероятные повторы"));
    m_table->setObjectName(QStringLiteral("twDuplicates"));
    QStringList captions;
    for (const char *caption : SideCaptions)
        captions << QString::fromUtf8(caption);
    m_table->setColumnCount(2 * SideColumns + 1);
    m_table->setHorizontalHeaderLabels(captions + QStringList{QStringLiteral("Правило")} + captions);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    CompactRows(m_table);

    QPushButton *first = DialogButton("btnOpenFirst", QStringLiteral("Открыть первую"));
    QPushButton *second = DialogButton("btnOpenSecond", QStringLiteral("Открыть вторую"));
    QPushButton *save = DialogButton("btnSaveDuplicates", QStringLiteral("Сохранить в Excel…"));
    QPushButton *close = DialogButton("btnDuplicatesClose", QStringLiteral("Закрыть"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {first, second, save})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(1200, 600);

    // The current row is read at the moment of the click; it is -1 when no cell is current, which
    // openSide ignores.
    connect(first, &QPushButton::clicked, this, [this] { openSide(m_table->currentRow(), false); });
    connect(second, &QPushButton::clicked, this, [this] { openSide(m_table->currentRow(), true); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &DuplicatesDialog::onDoubleClicked);
    connect(save, &QPushButton::clicked, this, &DuplicatesDialog::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void DuplicatesDialog::Load()
{
    m_pairs = FindProbableDuplicates(m_storage);
    const QHash<qint64, QStringList> cells = studentCells(m_storage, m_pairs);
    m_table->setRowCount(int(m_pairs.size()));
    for (int row = 0; row < m_pairs.size(); ++row) {
        // The order of the parts follows the header: first student, rule, second student.
        const QStringList line =
            cells.value(m_pairs[row].first) + QStringList{m_pairs[row].rule} + cells.value(m_pairs[row].second);
        for (int column = 0; column < line.size(); ++column)
            m_table->setItem(row, column, new QTableWidgetItem(line[column]));
    }
    m_table->resizeColumnsToContents();
    // Makes the first pair current, so the two open buttons work without a click in the table.
    if (!m_pairs.isEmpty())
        m_table->setCurrentCell(0, 0);
}

// The rule's own column counts as the first student's side: columns 0 to 7 open the first, 8 to 14
// the second.
void DuplicatesDialog::onDoubleClicked(int row, int column)
{
    openSide(row, column > RuleColumn);
}

void DuplicatesDialog::openSide(int row, bool second)
{
    if (row < 0 || row >= m_pairs.size())
        return;
    // The ID is taken before the dialog closes, and the signal goes out last, so a slot that opens
    // the form runs with this dialog already hidden.
    const qint64 id = second ? m_pairs[row].second : m_pairs[row].first;
    accept();
    emit openStudent(id);
}

void DuplicatesDialog::save()
{
    const QString suggested = QDir(m_exportFolder).filePath(QStringLiteral("Вероятные повторы.xlsx"));
    // The export works from the pairs and the storage, not from the texts in the table.
    // SaveWorkbookAs catches what it throws and shows the message itself.
    const QString path = SaveWorkbookAs(this, m_dialogs, QStringLiteral("Сохранить вероятные повторы"), suggested,
                                        [&](const QString &file) { ExportDuplicatePairs(m_storage, m_pairs, file); });
    // Empty after a cancel or a failed write alike, and neither is announced.
    if (!path.isEmpty())
        emit fileSaved(QStringLiteral("Повторы сохранены в файл %1.\nЩелкните для открытия файла")
                           .arg(QDir::toNativeSeparators(path)),
                       path);
}
