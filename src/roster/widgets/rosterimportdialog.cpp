/*
 * Takes an institution's list from file to roster in stages that share m_sheet, m_path and m_plan.
 * ChooseList reads a file into m_sheet and showPreview puts a field box over each column; check
 * passes the sheet, the boxes' fields and the defaults to PlanRosterImport and shows the resulting
 * m_plan; load commits that same plan without computing it again. planOutdated links the stages: a
 * new file, a changed box or a changed default drops the plan and turns off the buttons that need
 * one, so what is loaded is what was last checked with the settings on screen.
 */
#include "roster/widgets/rosterimportdialog.h"

#include "app/dialogs.h"
#include "app/progress.h"
#include "roster/sheetreader.h"
#include "roster/widgets/dialogparts.h"
#include "storage/storageclient.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QTableWidget *makeTable(const char *name)
{
    auto *table = new QTableWidget;
    table->setObjectName(QString::fromLatin1(name));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

QTableWidgetItem *cellItem(const QString &text)
{
    return new QTableWidgetItem(text);
}

// Joins the cells that hold something, so the place of the empty ones is lost: "a", "", " 2 "
// becomes "a; 2".
QString rowText(const QStringList &cells)
{
    QStringList filled;
    for (const QString &cell : cells)
        if (!cell.trimmed().isEmpty())
            filled << cell.trimmed();
    return filled.join(QStringLiteral("; "));
}

} // namespace

RosterImportDialog::RosterImportDialog(StorageClient &storage, Dialogs &dialogs, const QStringList &institutions,
                                       QWidget *parent)
    : QDialog(parent), m_storage(storage), m_dialogs(dialogs), m_file(new QLabel),
      m_preview(makeTable("twRosterPreview")), m_institution(new QComboBox), m_course(new QComboBox),
      m_counts(new QLabel), m_saved(new QLabel), m_leftOut(makeTable("twRosterLeftOut")),
      m_saveLeftOut(DialogButton("btnRosterSaveLeftOut", QStringLiteral("Сохранить отклоненные…"))),
      m_load(DialogButton("btnRosterLoad", QStringLiteral("Загрузить")))
{
    setObjectName(QStringLiteral("dlgRosterImport"));
    setWindowTitle(QStringLiteral("Загрузка списка учебного заведения"));
    m_file->setObjectName(QStringLiteral("lblRosterFile"));
    auto *fileLine = new QHBoxLayout;
    fileLine->addWidget(m_file, 1);
    QPushButton *other = DialogButton("btnRosterOtherFile", QStringLiteral("Другой файл…"));
    fileLine->addWidget(other);

    // The rows of the list that lack them get these; the rest keep their own.
    m_institution->setObjectName(QStringLiteral("cbbRosterUZ"));
    m_institution->setEditable(true);
    m_institution->addItems(institutions);
    // Filling an empty combo box selects its first item; -1 clears that, so no institution is
    // given to rows by default until the user picks or types one.
    m_institution->setCurrentIndex(-1);
    m_course->setObjectName(QStringLiteral("cbbRosterKurs"));
    // The empty first item stands for no course: defaults() turns its text into 0.
    m_course->addItems({QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                        QStringLiteral("5")});
    auto *defaults = new QGridLayout;
    defaults->addWidget(new QLabel(QStringLiteral("Учебное заведение для строк без него:")), 0, 0);
    defaults->addWidget(m_institution, 0, 1);
    defaults->addWidget(new QLabel(QStringLiteral("Курс для строк без него:")), 1, 0);
    defaults->addWidget(m_course, 1, 1, Qt::AlignLeft);
    defaults->setColumnStretch(1, 1);

    QPushButton *checkButton = DialogButton("btnRosterCheck", QStringLiteral("Проверить"));
    m_counts->setObjectName(QStringLiteral("lblRosterCounts"));
    auto *checkLine = new QHBoxLayout;
    checkLine->addWidget(checkButton);
    checkLine->addWidget(m_counts, 1);

    m_leftOut->setColumnCount(3);
    m_leftOut->setHorizontalHeaderLabels(
        {QStringLiteral("Строка"), QStringLiteral("Причина"), QStringLiteral("Данные строки")});
    m_leftOut->verticalHeader()->hide();
    CompactRows(m_leftOut);
    m_leftOut->horizontalHeader()->setStretchLastSection(true);

    QPushButton *close = DialogButton("btnRosterClose", QStringLiteral("Закрыть"));
    auto *buttons = new QHBoxLayout;
    m_saved->setObjectName(QStringLiteral("lblRosterSaved"));
    buttons->addWidget(m_saveLeftOut);
    buttons->addWidget(m_saved, 1);
    buttons->addWidget(m_load);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileLine);
    layout->addWidget(new QLabel(QStringLiteral("Начало списка; над каждым столбцом выберите, что в нем:")));
    layout->addWidget(m_preview, 3);
    layout->addLayout(defaults);
    layout->addLayout(checkLine);
    layout->addWidget(new QLabel(QStringLiteral("Строки, которые не будут добавлены:")));
    layout->addWidget(m_leftOut, 2);
    layout->addLayout(buttons);
    resize(900, 640);

    // Connected only after the boxes are filled, so filling them does not signal. The institution
    // box is editable, so editTextChanged covers both typing and picking from the list. The
    // planOutdated call at the end sets the starting state: no plan, no hint and both plan buttons
    // off.
    connect(other, &QPushButton::clicked, this, &RosterImportDialog::ChooseList);
    connect(m_institution, &QComboBox::editTextChanged, this, &RosterImportDialog::planOutdated);
    connect(m_course, &QComboBox::currentIndexChanged, this, &RosterImportDialog::planOutdated);
    connect(checkButton, &QPushButton::clicked, this, &RosterImportDialog::check);
    connect(m_saveLeftOut, &QPushButton::clicked, this, &RosterImportDialog::saveLeftOut);
    connect(m_load, &QPushButton::clicked, this, &RosterImportDialog::load);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    planOutdated();
}

RosterImportDialog::~RosterImportDialog() = default;

bool RosterImportDialog::ChooseList()
{
    // Before the dialog shows, the window is the file dialog's and the message box's parent.
    QWidget *owner = isVisible() ? this : parentWidget();
    const QString path = m_dialogs.OpenFileName(owner, QStringLiteral("Список учебного заведения"), ListFileFilter);
    if (path.isEmpty())
        return false;
    // When reading throws, the assignment is never reached: m_sheet, m_path, the preview and a
    // plan already checked all stay those of the earlier list, and the user can go on with it.
    try {
        m_sheet = ReadSheet(path);
    } catch (const SheetReadError &e) {
        m_dialogs.ShowError(owner, QString::fromUtf8(e.what()));
        return false;
    }
    // Set before planOutdated, which shows the hint to press the check button only when there is a
    // path.
    m_path = path;
    m_file->setText(QStringLiteral("Файл: %1").arg(QDir::toNativeSeparators(path)));
    showPreview();
    planOutdated();
    return true;
}

void RosterImportDialog::showPreview()
{
    // The heading row found here is kept in m_headingRow for assignment(); the user can change the
    // fields of the columns but not this row.
    const ColumnAssignment recognised = RecogniseHeadings(m_sheet);
    m_headingRow = recognised.headingRow;
    // The wider of the data and the recognised headings, so that no column goes without a box; one
    // past the recognised ones starts as RosterField::None.
    const int columns = std::max(int(m_sheet.rows.widest()), int(recognised.columns.size()));
    const int rows = std::min(PreviewRows, int(m_sheet.rows.size()));
    m_preview->clear();
    m_preview->setColumnCount(columns);
    // One more than the list rows shown: a list of 500 rows gives 21 table rows, a list of 3 gives
    // 4.
    m_preview->setRowCount(rows + 1);
    // The first line holds the field boxes; the list's own lines carry their numbers in the file.
    QStringList lines{QStringLiteral("Поле")};
    // The table owns the boxes set as cell widgets and m_fieldBoxes only points to them, so the
    // pointers of the previous list must go when the table is rebuilt.
    m_fieldBoxes.clear();
    for (int column = 0; column < columns; ++column) {
        const RosterField field = recognised.columns.value(column, RosterField::None);
        m_fieldBoxes << fieldBox(column, field);
        m_preview->setCellWidget(0, column, m_fieldBoxes.last());
    }
    // The row index counts from 0 in the sheet, while the table is one row further on because of
    // the boxes: sheet row 0 goes to table row 1 under the label "1". With no heading row
    // recognised the index is -1 and nothing is made bold.
    for (int row = 0; row < rows; ++row) {
        lines << QString::number(row + 1);
        const SheetRow &cells = m_sheet.rows[row];
        for (int column = 0; column < cells.size(); ++column) {
            QTableWidgetItem *item = cellItem(cells[column].text);
            if (row == m_headingRow) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            m_preview->setItem(row + 1, column, item);
        }
    }
    m_preview->setVerticalHeaderLabels(lines);
    m_preview->resizeColumnsToContents();
}

QComboBox *RosterImportDialog::fieldBox(int column, RosterField field)
{
    auto *box = new QComboBox;
    box->setObjectName(QStringLiteral("cbbRosterColumn%1").arg(column));
    // The field travels as the item's data, so assignment() does not depend on the order or the
    // captions of the items.
    for (RosterField each : AssignableRosterFields())
        box->addItem(RosterFieldCaption(each), int(each));
    box->setCurrentIndex(box->findData(int(field)));
    // Connected after the recognised field is selected, so that building the preview does not
    // count as a change by the user.
    connect(box, &QComboBox::currentIndexChanged, this, &RosterImportDialog::planOutdated);
    return box;
}

ColumnAssignment RosterImportDialog::assignment() const
{
    ColumnAssignment result;
    result.headingRow = m_headingRow;
    // The boxes were added from left to right, so the position in the result is the column's
    // position in the sheet.
    for (const QComboBox *box : m_fieldBoxes)
        result.columns << RosterField(box->currentData().toInt());
    return result;
}

RosterDefaults RosterImportDialog::defaults() const
{
    return {m_institution->currentText().trimmed(), m_course->currentText().toInt()};
}

QList<ListedRow> RosterImportDialog::leftOut() const
{
    // Needs a plan. Rejected rows and duplicates come as separate lists, and sorting by line
    // merges them: rejected 3 and 9 with duplicate 5 gives 3, 5, 9. The table and the saved
    // workbook both take this order.
    QList<ListedRow> rows = m_plan->rejected + m_plan->duplicates;
    std::stable_sort(rows.begin(), rows.end(), [](const ListedRow &a, const ListedRow &b) { return a.line < b.line; });
    return rows;
}

// Any change of the columns or the defaults makes the last check no longer the list to be loaded.
void RosterImportDialog::planOutdated()
{
    m_plan.reset();
    m_counts->setText(m_path.isEmpty() ? QString()
                                       : QStringLiteral("Нажмите «Проверить», чтобы проверить строки списка"));
    m_leftOut->setRowCount(0);
    m_saved->clear();
    // saveLeftOut uses m_plan without testing it, so its button may be on only while there is a
    // plan; showPlan turns it on again.
    m_saveLeftOut->setEnabled(false);
    m_load->setEnabled(false);
}

void RosterImportDialog::check()
{
    if (m_path.isEmpty())
        return;
    // If planning throws, m_plan is not assigned and keeps what it had: nothing after a change of
    // settings, or the earlier check of the same settings.
    try {
        m_plan = PlanRosterImport(m_storage, m_sheet, assignment(), defaults(), QFileInfo(m_path).fileName(),
                                  QDate::currentDate());
    } catch (const std::exception &e) {
        m_dialogs.ShowError(this, QString::fromUtf8(e.what()));
        return;
    }
    showPlan();
}

void RosterImportDialog::showPlan()
{
    m_counts->setText(QStringLiteral("Будет добавлено: %1, повторов: %2, отклонено: %3")
                          .arg(m_plan->entries.size())
                          .arg(m_plan->duplicates.size())
                          .arg(m_plan->rejected.size()));
    const QList<ListedRow> rows = leftOut();
    m_leftOut->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        m_leftOut->setItem(row, 0, cellItem(QString::number(rows[row].line)));
        m_leftOut->setItem(row, 1, cellItem(rows[row].reason));
        m_leftOut->setItem(row, 2, cellItem(rowText(rows[row].cells)));
    }
    m_leftOut->resizeColumnsToContents();
    // Each button depends on its own part of the plan: a list made up of duplicates alone can have
    // them saved but offers nothing to load.
    m_saveLeftOut->setEnabled(!rows.isEmpty());
    m_load->setEnabled(!m_plan->entries.isEmpty());
}

void RosterImportDialog::saveLeftOut()
{
    // Suggested beside the list itself. Only the last suffix is cut, so "a.b.xlsx" gives "a.b -
    // отклоненные.xlsx".
    const QFileInfo list(m_path);
    const QString suggested = list.dir().filePath(list.completeBaseName() + QStringLiteral(" - отклоненные.xlsx"));
    const QString path =
        SaveWorkbookAs(this, m_dialogs, QStringLiteral("Сохранить отклоненные строки"), suggested,
                       [&](const QString &file) { SaveListedRows(leftOut(), m_plan->headings, file); });
    // An empty path means cancelled or failed, which the user already knows; a message about an
    // earlier save then stays.
    if (!path.isEmpty())
        m_saved->setText(QStringLiteral("Отклоненные строки сохранены в файл %1").arg(QDir::toNativeSeparators(path)));
}

void RosterImportDialog::load()
{
    if (!m_plan)
        return;
    // The progress object lives only inside the try block, so it is gone before the error box
    // opens or the signal is sent. After a failure the plan and the dialog stay as they were, and
    // the user can press the button again.
    try {
        WindowProgress progress(this, QStringLiteral("Загрузка списка…"));
        CommitRosterImport(m_storage, *m_plan, progress.Callback());
    } catch (const std::exception &e) {
        m_dialogs.ShowError(
            this,
            QStringLiteral("Список не загружен: %1\nНи одна строка не добавлена.").arg(QString::fromUtf8(e.what())));
        return;
    }
    // Sent before the dialog closes, with the summary made from the plan that was just committed.
    emit imported(RosterImportSummary(*m_plan));
    accept();
}
