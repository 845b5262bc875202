/*
 * Lets the user list, add, change and delete the diagnoses of one student, either directly in
 * storage or in a draft held in memory. SetStudent and SetNewStudent choose between the two, and
 * from then on the presence of m_draft decides where a step reads and writes. After a change
 * FillDiagnoses rebuilds the grid and selects a row, which loads that diagnosis back into the
 * controls. In storage mode the loaded row is also kept as a snapshot, against which a later edit
 * is checked. The code field is looked up in the dictionary whenever its text changes, whether it
 * was typed, loaded from the grid or picked by name in the search field.
 */
#include "records/widgets/diagnosispage.h"

#include "platform/keyboardlayout.h"
#include "records/widgets/keyfilterinstaller.h"
#include "records/widgets/radiogroup.h"
#include "records/widgets/uppercasevalidator.h"
#include "storage/storageclient.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Enough to choose from while typing; a longer list means the words typed are not yet telling.
constexpr int FoundEntriesShown = 50;
// diagnosisFound cuts the code off a chosen entry at this separator, so a code must not contain
// it.
const QString EntrySeparator = QStringLiteral(" — ");
// Counted from 0. It has to agree with the column order of the result table, because data() turns
// the number in this column into a word.
constexpr int DisNewColumn = 7;
const QColor UnknownCodeColour(Qt::red);
const QColor KnownCodeColour(0, 255, 0); // lime

enum class ChoiceKind { Radio, List };

// The controls of the text attributes, in the order of the page, and the columns they fill.
struct AttributeControl {
    ChoiceKind kind;
    // Becomes the object name, by which resetEntry, attributesFromControls and showAttributes find
    // the control again, so it must be unique on the page.
    const char *name;
    // The field of TSQLPersonDiagnoses that the choice is read from and written to, found by this
    // name at run time.
    const char *column;
    const char *caption;
    // Held by address, so this table does not read the lists while globals are still being
    // constructed. A list must not be empty, since resetEntry shows its front().
    const QStringList *items;
};
const AttributeControl AttributeControls[] = {
    {ChoiceKind::Radio, "rgDiagDesc", "DiagDesc", "Диагноз", &DiagDescItems},
    {ChoiceKind::Radio, "rgHarakter", "Harakter", "Характер заболевания", &HarakterItems},
    {ChoiceKind::Radio, "rgDispUch", "DispUch", "Диспансерный учет", &DispUchItems},
    {ChoiceKind::List, "cbbRekomend", "Rekomend", "Рекомендовано лечение по результатам дисп-ции", &RekomendItems},
    {ChoiceKind::List, "cbbLechMerop", "LechMerop", "Проведены лечебно-оздоров. и реабил. мероприятия",
     &LechMeropItems},
};

// Hands the widget back with its own type, so that it can be created, named and stored or added to
// a layout in one expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Whatever is not a RadioGroup is cast to a combo box without a check. That holds as long as
// choiceControl builds only these two kinds.
QString choiceText(const QWidget *control)
{
    if (const auto *group = qobject_cast<const RadioGroup *>(control))
        return group->selectedText();
    return static_cast<const QComboBox *>(control)->currentText();
}

// A text that is not among the items leaves the control without a choice.
void showChoice(QWidget *control, const QString &text)
{
    // indexOf and findText both give -1 for a text they do not find, and that is the index passed
    // on to the control.
    if (auto *group = qobject_cast<RadioGroup *>(control))
        group->setItemIndex(int(group->items().indexOf(text)));
    else
        static_cast<QComboBox *>(control)->setCurrentIndex(static_cast<QComboBox *>(control)->findText(text));
}

// The control has no parent yet. It gets one when the form joins the panel's layout and the panel
// the page's, and only then can findChild on the page reach it.
QWidget *choiceControl(const AttributeControl &attribute)
{
    if (attribute.kind == ChoiceKind::Radio) {
        auto *group = named(new RadioGroup, attribute.name);
        group->setFlat(true);
        group->setItems(*attribute.items);
        group->setItemIndex(0);
        return group;
    }
    auto *list = named(new QComboBox, attribute.name);
    // A combo box selects its first item when items are added to an empty one, so both kinds of
    // control start on the first choice.
    list->addItems(*attribute.items);
    return list;
}

} // namespace

// The diagnosis list as the grid shows it: model row r is row r + 1 of the result table.
class DiagnosesModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The whole table is replaced in one reset. The view loses its current row by it, so a caller
    // that wants to keep the row has to select it again.
    void SetTable(ResultTable table)
    {
        beginResetModel();
        m_table = std::move(table);
        endResetModel();
    }
    const ResultTable &Table() const { return m_table; }
    // Row of the table, from 1.
    QString CodeAt(int row) const { return m_table.Get(row, m_table.FieldIndex(QStringLiteral("Code"))); }

    // A valid parent is a cell, and the cells of a flat table have no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_table.RowCount(); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(DiagnosesHeaders.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The table counts its rows from 1 but its columns from 0, so only the row is shifted:
        // model cell (0, 2) is table row 1, column 2.
        const QString text = m_table.Get(index.row() + 1, index.column());
        if (index.column() == DisNewColumn && role == Qt::DisplayRole)
            return text.toInt() ? QStringLiteral("да") : QStringLiteral("нет");
        if (index.column() == DisNewColumn && role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        // The tip shows in full a text that a narrow column cuts short.
        return role == Qt::DisplayRole || role == Qt::ToolTipRole ? QVariant(text) : QVariant();
    }

    // OnDiagnosesText: the captions of the header row; the cells show the stored values.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return DiagnosesHeaders.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    ResultTable m_table;
};

DiagnosisPage::DiagnosisPage(ClientSource client, Notify notify, QWidget *parent)
    : QWidget(parent), m_client(std::move(client)), m_notify(std::move(notify))
{
    setObjectName(QStringLiteral("tsDS"));
    // The order is fixed: connectControls needs the widgets and the grid's selection model, which
    // exists only once the model is set, and cbDiagnoseClick needs the buttons.
    buildControls();
    connectControls();
    cbDiagnoseClick(true); // a student without diagnoses until the list says otherwise
}

DiagnosisPage::~DiagnosisPage() = default;

void DiagnosisPage::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *healthyRow = new QHBoxLayout;
    m_healthy = named(new QCheckBox(QStringLiteral("Практически здоров")), "cbDiagnose");
    // The toggled signal is not connected yet, so this runs no handler; the constructor calls
    // cbDiagnoseClick itself to bring the controls in line.
    m_healthy->setChecked(true);
    healthyRow->addWidget(m_healthy);
    healthyRow->addWidget(named(new QLabel(QStringLiteral("Для прикрепления диагнозов снимите флажек")), "RzLabel37"));
    healthyRow->addStretch();
    layout->addLayout(healthyRow);
    layout->addWidget(buildEntryPanel());

    m_list = new DiagnosesModel(this);
    m_grid = named(new QTableView, "dgDiagnoses");
    m_grid->setModel(m_list);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    // A steady width for the columns to share, and no sideways scrolling.
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    QHeaderView *header = m_grid->horizontalHeader();
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignCenter | Qt::Alignment(Qt::TextWordWrap));
    // Room for two lines of a wrapped caption: with a line spacing of 16 the header is 2 * 16 + 8
    // = 40 pixels high.
    header->setFixedHeight(2 * header->fontMetrics().lineSpacing() + 8);
    // The last column also takes up the pixels that fitColumns loses when it cuts the widths to
    // whole numbers.
    header->setStretchLastSection(true);
    layout->addWidget(m_grid, 1);

    auto *hint = named(new QLabel(QStringLiteral("После изменения существующего диагноза нажмите кнопку "
                                                 "\"Изменить диагноз\"")),
                       "RzLabel6");
    // A label does not fill its background by default, so without this the red set below would not
    // show.
    hint->setAutoFillBackground(true);
    QPalette onRed = hint->palette();
    onRed.setColor(QPalette::Window, Qt::red);
    onRed.setColor(QPalette::WindowText, Qt::white);
    hint->setPalette(onRed);
    layout->addWidget(hint);
    layout->addWidget(buildButtons());
}

QWidget *DiagnosisPage::buildEntryPanel()
{
    m_panel = named(new QFrame, "pnlDiagnose");
    m_panel->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(m_panel);

    m_code = named(new QLineEdit, "edtDiagnose");
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setMaxLength(5);
    m_code->setFixedWidth(80);
    m_code->setValidator(new UpperCaseValidator(m_code));
    m_search = named(new QLineEdit, "edtDiagnoseSearch");
    m_search->setPlaceholderText(QStringLiteral("Поиск кода по названию болезни"));
    m_search->setClearButtonEnabled(true);
    m_foundEntries = new QStringListModel(this);
    m_found = new QCompleter(m_foundEntries, this);
    m_found->setCompletionMode(QCompleter::UnfilteredPopupCompletion); // the finder has filtered already
    m_found->setMaxVisibleItems(12);
    m_search->setCompleter(m_found);
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(named(new QLabel(QStringLiteral("Диагноз по МКБ10")), "RzLabel7"));
    codeRow->addWidget(m_code);
    codeRow->addWidget(m_search, 1);
    layout->addLayout(codeRow);
    m_description = named(new QLabel, "lblDiagnose");
    m_description->setWordWrap(true);
    layout->addWidget(m_description);

    // One form of label and choice per attribute, which keeps the page within the window's width.
    auto *form = new QGridLayout;
    int row = 0;
    for (const AttributeControl &attribute : AttributeControls) {
        form->addWidget(new QLabel(QString::fromUtf8(attribute.caption)), row, 0);
        form->addWidget(choiceControl(attribute), row++, 1);
    }
    m_disNew = named(new QCheckBox(QStringLiteral("Выявлен впервые")), "cbDisNew");
    form->addWidget(m_disNew, row, 1);
    form->setColumnStretch(1, 1);
    layout->addLayout(form);
    return m_panel;
}

QWidget *DiagnosisPage::buildButtons()
{
    // Member pointers tie each button to the field that keeps it and to its click handler, so one
    // loop can create, store and connect them. A new button needs only a field, a handler and a
    // row here.
    static const struct {
        const char *name;
        const char *text;
        QPushButton *DiagnosisPage::*button;
        void (DiagnosisPage::*click)();
    } buttons[] = {
        {"btnAddDiagnose", "Добавить диагноз", &DiagnosisPage::m_add, &DiagnosisPage::btnAddDiagnoseClick},
        {"btnEditDiagnose", "Изменить диагноз", &DiagnosisPage::m_edit, &DiagnosisPage::btnEditDiagnoseClick},
        {"btnDeleteDiagnose", "Удалить диагноз", &DiagnosisPage::m_delete, &DiagnosisPage::btnDeleteDiagnoseClick},
    };
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto &b : buttons) {
        auto *button = named(new QPushButton(QString::fromUtf8(b.text)), b.name);
        this->*b.button = button;
        // The handler pointer is copied into the lambda because the reference b ends with the
        // loop, long before a click arrives.
        connect(button, &QPushButton::clicked, this, [this, click = b.click] { guarded([&] { (this->*click)(); }); });
        layout->addWidget(button);
    }
    layout->addStretch();
    return row;
}

void DiagnosisPage::connectControls()
{
    // toggled also fires when setChecked changes the state, which is how FillDiagnoses switches
    // the controls on and off. Setting the state the box already has runs nothing.
    connect(m_healthy, &QCheckBox::toggled, this, [this](bool checked) { guarded([&] { cbDiagnoseClick(checked); }); });
    // textChanged, unlike textEdited, also reports setText and clear(), so a code loaded from the
    // grid or picked in the search is checked and coloured like a typed one.
    connect(m_code, &QLineEdit::textChanged, this, [this] { guarded([&] { edtDiagnoseChange(); }); });
    m_code->installEventFilter(this);
    m_grid->installEventFilter(this);
    m_search->installEventFilter(this);
    // A click on the current row reloads it as well, dropping what was changed in the controls.
    connect(m_grid, &QTableView::clicked, this, [this] { guarded([&] { dgDiagnosesClick(); }); });
    // Covers the keyboard and selectRow, which clicked does not report. The selection model
    // belongs to the model set in buildControls; another setModel on the grid would bring a new
    // one, without this connection.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { guarded([&] { dgDiagnosesClick(); }); });
    // setText and clear() do not raise textEdited, so emptying the field in resetEntry or
    // accepting a found entry starts no new search.
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString &text) { guarded([&] { edtDiagnoseSearchEdited(text); }); });
    connect(m_found, qOverload<const QString &>(&QCompleter::activated), this, &DiagnosisPage::diagnosisFound);
}

// Qt cannot carry an exception through its event loop; a failed storage call becomes a message.
void DiagnosisPage::guarded(const std::function<void()> &work)
{
    // The handler ends at the call that throws. After a failed AddDiagnosis, for instance, the
    // list is not refilled and the controls keep what was entered.
    try {
        work();
    } catch (const std::exception &e) {
        if (m_notify)
            m_notify(QString::fromUtf8(e.what()), NotificationKind::Error);
    }
}

// Dropping the draft is what switches the page to storage. The call is not wrapped in guarded, so
// a failed query reaches the caller as an exception.
void DiagnosisPage::SetStudent(qint64 id)
{
    m_studentId = id;
    m_draft.reset();
    m_shown.reset();
    resetEntry();
    m_list->SetTable(ResultTable()); // no row of the previous student is remembered as selected
    FillDiagnoses();
}

// From here on changes go to the draft and the ids in the list are resolved by it, not by storage.
// The student id 0 says that no stored student is shown.
void DiagnosisPage::SetNewStudent(const DiagnosisDraft &draft)
{
    m_studentId = 0;
    m_draft = draft;
    m_shown.reset();
    resetEntry();
    m_list->SetTable(ResultTable()); // no row of the previous student is remembered as selected
    FillDiagnoses();
}

void DiagnosisPage::resetEntry()
{
    m_found->popup()->hide();
    m_search->clear();
    m_foundEntries->setStringList({});
    m_code->clear();
    // Needed besides clearing the code, because edtDiagnoseChange leaves the old description
    // standing when it does not find a code.
    m_description->clear();
    for (const AttributeControl &attribute : AttributeControls)
        showChoice(findChild<QWidget *>(QLatin1String(attribute.name)), attribute.items->front());
    m_disNew->setChecked(false);
}

void DiagnosisPage::FillDiagnoses()
{
    // Taken before SetTable loses it, then clamped to the new list: after the last of 3 rows is
    // deleted, 3 becomes 2, and with no row selected, 0 becomes 1.
    const int remembered = selectedRow();
    // Without a student there is nothing to list: rows of Source 0 are the orphans of deleted students.
    if (m_draft)
        m_list->SetTable(m_draft->List());
    else
        m_list->SetTable(m_studentId != 0 ? QueryDiagnoses(m_client(), m_studentId) : ResultTable());
    const int rows = m_list->rowCount();
    // When this changes the box, cbDiagnoseClick runs at once, so the controls are already enabled
    // when the selection below loads a row and moves the focus to the code field.
    m_healthy->setChecked(rows == 0);
    // Selecting a row after the reset, which left none current, loads it into the controls.
    if (rows > 0)
        selectRow(std::clamp(remembered, 1, rows));
    fitColumns();
}

bool DiagnosisPage::PracticallyHealthy() const
{
    return m_healthy->isChecked();
}

// The statements are built from the list on the page, so for a student other than the one shown
// the result is empty.
QList<SqlStatement> DiagnosisPage::ListedDiagnosesDeletion(qint64 studentId) const
{
    return studentId == m_studentId ? DiagnosesDeletion(m_list->Table()) : QList<SqlStatement>();
}

// The reference is to the model's own table, whose content is replaced by the next FillDiagnoses;
// a caller that needs the present list for longer must copy it.
const ResultTable &DiagnosisPage::Listed() const
{
    return m_list->Table();
}

// Reads each listed diagnosis again by its id, from the draft or from storage, and leaves out a
// row that no longer loads. The client is needed even for a draft, because the codes are looked up
// in the dictionary again.
DiagnosisDraft DiagnosisPage::ListedAsDraft() const
{
    DiagnosisDraft draft;
    for (int row = 1; row <= m_list->rowCount(); ++row) {
        TSQLPersonDiagnoses diagnosis;
        const qint64 id = DiagnosisIdAt(m_list->Table(), row);
        if (m_draft ? m_draft->Load(id, diagnosis) : LoadDiagnosis(m_client(), id, diagnosis))
            draft.Add(LookUpDiagnoseCode(m_client(), m_list->CodeAt(row)), diagnosis);
    }
    return draft;
}

// A default SqlStatement comes back when the page shows another student, so the caller has to
// expect one.
SqlStatement DiagnosisPage::NoDiagnosesButListed(qint64 studentId) const
{
    return studentId == m_studentId ? OnlyListedDiagnoses(studentId, m_list->Table()) : SqlStatement();
}

void DiagnosisPage::ClearCode()
{
    m_code->clear();
}

void DiagnosisPage::ConnectionReopened()
{
    // The finder was built with the client of the earlier connection. Without it, finder() reads
    // the dictionary again at the next search.
    m_finder.reset();
}

bool DiagnosisPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_code) {
        switch (event->type()) {
        case QEvent::FocusIn: // codes are Latin, the rest of the form is Russian
            SwitchKeyboardLayout(LanguageEnglish);
            break;
        case QEvent::FocusOut:
            SwitchKeyboardLayout(LanguageRussian);
            break;
        case QEvent::KeyPress:
            // True keeps the key from the line edit, because DiagnoseKeyPress has already replaced
            // or dropped the character.
            return DiagnoseKeyPress(static_cast<const QKeyEvent &>(*event));
        default:
            break;
        }
    } else if (watched == m_search && event->type() == QEvent::FocusIn) {
        // Reading the dictionary takes longer than a keystroke may, so it happens before the first one.
        guarded([this] { finder(); });
    } else if (watched == m_grid && event->type() == QEvent::KeyPress
               && static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Delete) { // dgDiagnosesKeyDown
        guarded([this] { btnDeleteDiagnoseClick(); });
        // Swallowed whether or not there was a row to delete, so the key does not go on to the
        // table view.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A character the filter leaves unchanged goes on to the field, a replaced one is inserted here in
// its stead, and a null one is dropped. The result tells whether the event is used up.
bool DiagnosisPage::DiagnoseKeyPress(const QKeyEvent &key)
{
    // front() below needs a text that is not empty, so it relies on this check to turn away keys
    // that type nothing.
    if (!TypesCharacter(key))
        return false;
    const QChar typed = key.text().front();
    // A typed character replaces the selection from its start, while the cursor may stand at its
    // end: with characters 1 and 2 selected, the start is 1 and the cursor may be at 3.
    const int selStart = m_code->hasSelectedText() ? m_code->selectionStart() : m_code->cursorPosition();
    const QChar filtered = FilterDiagnoseCodeKey(typed, m_code->text(), int(m_code->selectedText().size()), selStart,
                                                 CanSwitchKeyboardLayout());
    if (filtered == typed)
        return false;
    // Inserted like a typed character, so the length limit applies to it as well.
    if (!filtered.isNull())
        m_code->insert(QString(filtered));
    return true;
}

void DiagnosisPage::edtDiagnoseChange()
{
    const TSQLPersonDiagnose entry = LookUpDiagnoseCode(m_client(), m_code->text());
    const bool known = entry.ID != 0;
    QPalette colours = m_code->palette();
    colours.setColor(QPalette::Base, known ? KnownCodeColour : UnknownCodeColour);
    m_code->setPalette(colours);
    if (known)
        m_description->setText(entry.Desc);
    // Only adding is tied to the code here; btnEditDiagnoseClick checks the code itself when it is
    // clicked.
    m_add->setEnabled(known);
}

void DiagnosisPage::btnAddDiagnoseClick()
{
    // SetDiagnoseButtons enables the add button without looking at the code, so the code is
    // checked again here. An unknown one only gets the focus back.
    const TSQLPersonDiagnose entry = LookUpDiagnoseCode(m_client(), m_code->text());
    if (entry.ID != 0) {
        if (m_draft)
            m_draft->Add(entry, attributesFromControls());
        else
            AddDiagnosis(m_client(), m_studentId, entry.ID, attributesFromControls());
        // The healthy box is usually unticked by now, so the refill does not toggle it and
        // cbDiagnoseClick does not run; after a first diagnosis the other two buttons have to be
        // enabled here.
        SetDiagnoseButtons(true);
        // The refill selects the row number that was current before, so the controls then show
        // that row and not necessarily the diagnosis just added.
        FillDiagnoses();
    }
    m_code->setFocus();
}

void DiagnosisPage::btnEditDiagnoseClick()
{
    const TSQLPersonDiagnose entry = LookUpDiagnoseCode(m_client(), m_code->text());
    if (entry.ID == 0) {
        m_code->setFocus();
        return;
    }
    const qint64 id = DiagnosisIdAt(m_list->Table(), selectedRow());
    if (id == 0)
        return;
    if (m_draft)
        m_draft->Change(id, entry, attributesFromControls());
    else if (!changeShownDiagnosis(id, entry.ID))
        return;
    // A conflict returns before this point: a refill would load the stored values over the choices
    // that the user may confirm with a second click.
    FillDiagnoses();
    m_code->setFocus();
}

// The change goes only over the diagnosis as the controls were given it. Changed meanwhile on
// another computer, it is not written: the user is told, and a second "Изменить" writes his
// choices over the other computer's, now that he knows. Deleted meanwhile, the list is read again.
bool DiagnosisPage::changeShownDiagnosis(qint64 id, qint64 dictionaryId)
{
    // dgDiagnosesClick has normally taken the snapshot already. If there is none for this id, as
    // after a failed read there, the row is read now and the change is checked against that.
    if (!m_shown || m_shown->Id() != id)
        m_shown = RowSnapshot::Read(m_client(), TSQLPersonDiagnoses::tableInfo(), id);
    try {
        if (m_shown)
            ChangeDiagnosis(m_client(), *m_shown, dictionaryId, attributesFromControls());
    } catch (const WriteConflict &) {
        // The fresh snapshot takes the place of the outdated one, so the next click is checked
        // against the other computer's values and succeeds unless they change once more.
        m_shown = RowSnapshot::Read(m_client(), TSQLPersonDiagnoses::tableInfo(), id);
        if (m_shown) {
            m_notify(QStringLiteral("Диагноз не изменён: его изменили на другом компьютере. Нажмите «Изменить "
                                    "диагноз» ещё раз, чтобы записать ваши значения поверх"),
                     NotificationKind::Error);
            return false;
        }
    }
    // The snapshot is empty if the row was already gone before the change or was found gone after
    // a conflict. Returning true then makes the caller refill the list, which drops the row.
    if (!m_shown)
        m_notify(QStringLiteral("Диагноз не изменён: его удалили на другом компьютере"), NotificationKind::Error);
    return true;
}

void DiagnosisPage::btnDeleteDiagnoseClick()
{
    const qint64 id = DiagnosisIdAt(m_list->Table(), selectedRow());
    if (id == 0)
        return;
    if (m_list->rowCount() == 1)
        SetDiagnoseButtons(false);
    if (m_draft)
        m_draft->Delete(id);
    else
        DeleteDiagnosis(m_client(), id);
    FillDiagnoses();
    // The refill loads the next row and thereby moves the focus to the code field. It is brought
    // back so that the Delete key can be pressed again for another row.
    m_grid->setFocus();
}

void DiagnosisPage::dgDiagnosesClick()
{
    const int row = selectedRow();
    const qint64 id = DiagnosisIdAt(m_list->Table(), row);
    if (id == 0)
        return;
    // Keeps its default values when the row can no longer be read, and those are then shown.
    TSQLPersonDiagnoses diagnosis;
    if (m_draft) {
        m_draft->Load(id, diagnosis);
    } else {
        // The controls are filled from the snapshot and not by a second read, so what the user
        // sees is what a later change is checked against.
        m_shown = RowSnapshot::Read(m_client(), TSQLPersonDiagnoses::tableInfo(), id);
        if (m_shown)
            m_shown->Fill(diagnosis);
    }
    showAttributes(diagnosis);
    m_code->setText(m_list->CodeAt(row));
    m_code->setFocus();
}

void DiagnosisPage::cbDiagnoseClick(bool checked)
{
    // Ticking the box only disables the controls; the diagnoses stay in the list and in storage.
    const QList<QWidget *> entry{m_panel, m_grid, m_add, m_edit, m_delete};
    for (QWidget *control : entry)
        control->setEnabled(!checked);
    if (checked)
        return;
    // The loop above has enabled every button, so editing and deleting are switched off again when
    // there is no row for them.
    SetDiagnoseButtons(m_list->rowCount() > 0);
    m_code->setFocus();
}

void DiagnosisPage::SetDiagnoseButtons(bool allEnabled)
{
    m_add->setEnabled(true);
    m_edit->setEnabled(allEnabled);
    m_delete->setEnabled(allEnabled);
}

void DiagnosisPage::edtDiagnoseSearchEdited(const QString &text)
{
    QStringList entries;
    for (const auto &[code, name] : finder().Find(text, FoundEntriesShown))
        entries << code + EntrySeparator + name;
    // The entries are replaced before complete() is called, since the popup shows what the model
    // holds.
    m_foundEntries->setStringList(entries);
    if (entries.isEmpty())
        m_found->popup()->hide();
    else
        m_found->complete();
}

DiagnosisFinder &DiagnosisPage::finder()
{
    // Built on first use and kept for later searches. If reading the dictionary throws, m_finder
    // stays empty and the next focus or edit of the search field tries again.
    if (!m_finder)
        m_finder.emplace(m_client());
    return *m_finder;
}

void DiagnosisPage::diagnosisFound(const QString &entry)
{
    // An entry "A01 — name" gives "A01". Setting it runs edtDiagnoseChange, which fills in the
    // description.
    m_code->setText(entry.section(EntrySeparator, 0, 0));
    m_code->setFocus();
}

// Only the attributes are filled in. The student and the dictionary entry are not set here,
// because the calls that add or change a diagnosis get them as separate arguments.
TSQLPersonDiagnoses DiagnosisPage::attributesFromControls() const
{
    TSQLPersonDiagnoses diagnosis;
    for (const AttributeControl &attribute : AttributeControls)
        diagnosis.setValue(diagnosis.table().indexOf(QLatin1String(attribute.column)),
                           choiceText(findChild<QWidget *>(QLatin1String(attribute.name))));
    diagnosis.DisNew = m_disNew->isChecked();
    return diagnosis;
}

// The counterpart of attributesFromControls. Both go through AttributeControls, so a new row there
// is shown and saved without a change here; DisNew is a check box outside that table.
void DiagnosisPage::showAttributes(const TSQLPersonDiagnoses &diagnosis)
{
    for (const AttributeControl &attribute : AttributeControls)
        showChoice(findChild<QWidget *>(QLatin1String(attribute.name)),
                   diagnosis.GetFieldValue(QLatin1String(attribute.column)));
    m_disNew->setChecked(diagnosis.DisNew);
}

// Answers with a row of the result table, counted from 1, or 0 when no row is current. selectRow
// takes the same numbering.
int DiagnosisPage::selectedRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void DiagnosisPage::selectRow(int row)
{
    m_grid->setCurrentIndex(m_list->index(row - 1, 0));
}

// Cells decide the widths, shared out over the grid's width; a caption wraps at its spaces
// instead of widening its column.
void DiagnosisPage::fitColumns()
{
    QHeaderView *header = m_grid->horizontalHeader();
    const QFontMetrics metrics = header->fontMetrics();
    constexpr int CellPadding = 12;
    QList<int> wanted;
    int total = 0;
    for (int column = 0; column < m_list->columnCount(); ++column) {
        int caption = 0;
        // A caption can break only at its spaces, so its widest word is the least width it needs.
        for (const QString &word : DiagnosesHeaders[column].split(u' '))
            caption = std::max(caption, metrics.horizontalAdvance(word));
        // QTableView makes sizeHintForColumn protected while QAbstractItemView has it public,
        // hence the call through the base class.
        wanted << std::max(static_cast<const QAbstractItemView *>(m_grid)->sizeHintForColumn(column),
                           caption + CellPadding);
        total += wanted.back();
    }
    // One factor stretches or shrinks the columns alike: wanted widths of 100 and 300 become 200
    // and 600 in a viewport of 800, and 50 and 150 in one of 200. The padding keeps the total
    // above zero.
    const double share = double(m_grid->viewport()->width()) / total;
    for (int column = 0; column < m_list->columnCount(); ++column)
        header->resizeSection(column, int(wanted[column] * share));
}
