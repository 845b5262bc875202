// The МО choice, the display options, the general data and the content check of the main window.
#include "app/frmmain.h"
#include "app/notifications.h"
#include "common/text.h"
#include "records/widgets/studentlistmodel.h"
#include "records/widgets/studentlistpage.h"
#include "storage/generaldata.h"
#include "storage/options.h"
#include "storage/widgets/generaldatapage.h"
#include "storage/widgets/mopage.h"
#include "ui_frmmain.h"

#include <QAction>
#include <QComboBox>
#include <QHash>
#include <QSet>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

// A display option's name is its menu item's name without the "mi" prefix.
QString optionName(const QObject *item)
{
    return item->objectName().mid(2);
}

struct DisplayOption {
    const char *item;
    bool byDefault;
};

const DisplayOption DisplayOptions[] = {{"miShortAnketa", false},
                                        {"miMergeDate", false},
                                        {"miColorNoSchet", true},
                                        {"miColorVTPom", true},
                                        {"miColorGridZebra", false}};

const char *const InputAssistBoxes[] = {"cbbFam", "cbbIm", "cbbOt", "cbbGorod", "cbbPoselok", "cbbUlica", "cbbSPComp"};

// A write skipped because another computer's transaction holds the database.
const QString BusyDatabaseText = QStringLiteral("Запись не сохранена: база занята другим компьютером, повторите позже");

// Runs a write that answers false when it was skipped and tells the user how it ended: done, skipped,
// or refused, the reason kept after the text that names the write. Answers whether it was done.
template <class Notify, class Write>
bool toldWrite(Notify notify, const QString &doneText, const QString &failureText, Write write)
{
    QString failure = BusyDatabaseText;
    try {
        if (write()) {
            notify(doneText, NotificationKind::Information);
            return true;
        }
    } catch (const std::exception &e) {
        failure = failureText + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
    notify(failure, NotificationKind::Error);
    return false;
}

} // namespace

qint64 TfrmMain::currentMoId() const
{
    return m_currentMO ? m_currentMO->ID : 0;
}

void TfrmMain::FillMOList()
{
    QStringList names;
    TSQLMO mo;
    auto cursor = client().FillPrepare(TSQLMO::tableInfo());
    while (cursor.FillOne(mo))
        names << mo.Name;
    m_moPage->SetNames(names);
}

void TfrmMain::RestoreSelectedMO()
{
    const int position = LoadSelectedMO(client());
    QComboBox *box = m_moPage->MOBox();
    {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(position < box->count() ? position : -1);
    }
    TakeChosenMO();
}

// Only the stored choice and a save of the МО page make an МО current. A box merely turned to
// another МО, or an МО the list happened to read last, would tie new students, the general data
// and the forms to an МО the user never chose.
void TfrmMain::TakeChosenMO()
{
    TSQLMO mo;
    QComboBox *box = m_moPage->MOBox();
    if (box->currentIndex() >= 0 && client().Retrieve(QStringLiteral("Name = ?"), mo, {box->currentText()}))
        m_currentMO = mo;
    else
        m_currentMO.reset();
}

// The page opens on the chosen МО, so a choice left unsaved last time is not taken for one.
void TfrmMain::SelectMO()
{
    QComboBox *box = m_moPage->MOBox();
    {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(m_currentMO ? box->findText(m_currentMO->Name) : -1);
    }
    const TSQLMO chosen = m_currentMO.value_or(TSQLMO());
    m_moPage->ShowDetails(chosen.FullName, chosen.Address);
    ShowPage(piMO, false);
}

void TfrmMain::cbbMOChange()
{
    guarded([&] {
        TSQLMO mo;
        if (client().Retrieve(QStringLiteral("Name = ?"), mo, {m_moPage->MOBox()->currentText()}))
            m_moPage->ShowDetails(mo.FullName, mo.Address);
    });
}

void TfrmMain::miGlobalDataClick()
{
    ShowPage(piOptions, false);
}

void TfrmMain::LoadGeneralData()
{
    QStringList names;
    for (const auto &value : m_generalPage->Values())
        names << value.first;
    // What the boxes show is what a save compares with the database before writing over it.
    m_generalShown = StoredGeneralData(client(), currentMoId(), names);
    showGeneralData(m_generalShown);
}

void TfrmMain::showGeneralData(const GeneralData &values)
{
    const QHash<QString, QString> byName(values.begin(), values.end());
    m_generalPage->Load([&](const QString &name) { return byName.value(name); });
}

bool TfrmMain::SaveGeneralData(bool replaceAll)
{
    bool changedElsewhere = false;
    const GeneralData values = m_generalPage->Values();
    const bool saved = toldWrite(
        [this](const QString &text, NotificationKind kind) { ShowNotification(text, kind); },
        QStringLiteral("Общие данные успешно обновлены"), QStringLiteral("Ошибка при обновлении общих данных"),
        [&] {
            try {
                return ::SaveGeneralData(client(), currentMoId(), values, replaceAll, m_generalShown);
            } catch (const WriteConflict &) {
                changedElsewhere = true;
                throw;
            }
        });
    if (saved)
        m_generalShown = values;
    return saved || (changedElsewhere && resolveGeneralDataConflict(values, replaceAll));
}

// As for a student: the user sees what the other computer stored, then saves his own values over
// those he changed, or takes the other computer's into the boxes. Either "Нет" leaves both as they are.
bool TfrmMain::resolveGeneralDataConflict(const GeneralData &mine, bool replaceAll)
{
    QStringList names;
    for (const auto &value : mine)
        names << value.first;
    const GeneralData theirs = StoredGeneralData(client(), currentMoId(), names);
    QStringList lines;
    GeneralData merged = theirs, shown = mine;
    bool clash = false;
    for (int i = 0; i < mine.size(); ++i) {
        const bool theyChanged = theirs[i].second != m_generalShown.value(i).second;
        const bool iChanged = mine[i].second != m_generalShown.value(i).second;
        if (iChanged)
            merged[i] = mine[i];
        if (!theyChanged)
            continue;
        shown[i] = theirs[i];
        clash = clash || (iChanged && mine[i].second != theirs[i].second);
        lines << QStringLiteral("• %1: на другом компьютере «%2», у вас «%3»")
                     .arg(GeneralDataPage::Caption(names[i]), theirs[i].second, mine[i].second);
    }
    const QString changes =
        QStringLiteral("Пока вы редактировали общие данные, их изменили на другом компьютере:\n%1\n\n")
            .arg(lines.join(QLatin1Char('\n')));
    const QString question = clash ? QStringLiteral("Сохранить ваши значения поверх значений другого компьютера?")
                                   : QStringLiteral("Ваши изменения этих полей не касаются. Сохранить ваши изменения "
                                                    "вместе с изменениями другого компьютера?");
    if (m_dialogs.AskYesNo(this, QStringLiteral("Внимание"), changes + question)) {
        m_generalShown = theirs;
        showGeneralData(merged);
        return SaveGeneralData(replaceAll);
    }
    if (m_dialogs.AskYesNo(this, QStringLiteral("Внимание"),
                           QStringLiteral("Показать значения другого компьютера? Ваши изменения других полей "
                                          "останутся на странице."))) {
        m_generalShown = theirs;
        showGeneralData(shown);
    }
    return false;
}

bool TfrmMain::UpdateStudentsMO()
{
    const ResultTable &list = m_listPage->Model()->Table();
    if (list.RowCount() == 0)
        return true;
    const int idField = list.FieldIndex(QStringLiteral("id"));
    QList<qint64> ids;
    ids.reserve(list.RowCount());
    for (int row = 1; row <= list.RowCount(); ++row)
        ids << list.GetInt(row, idField);
    return toldWrite([this](const QString &text, NotificationKind kind) { ShowNotification(text, kind); },
                     QStringLiteral("МО успешно обновлено"), QStringLiteral("Ошибка при обновлении"),
                     [&] { return ::UpdateStudentsMO(client(), ids, currentMoId()); });
}

// Writes the settings in force: the server name typed on the connection page is taken into them
// only when that page is saved, so saving the МО page never changes it.
void TfrmMain::SaveConfig()
{
    const int position = m_moPage->MOBox()->currentIndex();
    WriteOption(client(), QStringLiteral("SelectedMO"), QString::number(position));
    ::SaveConfig(m_installation.Paths().ConfigFile(), m_installation.Settings(), position);
}

void TfrmMain::saveMOPage()
{
    // Without a choice every student would be moved to no МО at all.
    if (m_moPage->MOBox()->currentIndex() < 0) {
        ShowNotification(QStringLiteral("Выберите МО из списка"), NotificationKind::Error);
        return;
    }
    SaveConfig();
    TakeChosenMO();
    UpdateCaption();
    // A centre's students and general data are the merge's, every МО's own: there the choice only
    // picks whose general data the general-data page shows and edits.
    // The general data of every МО give way to the boxes' values for the chosen one, in one
    // transaction, so a refused value keeps the old data. A write not done keeps the page open
    // for another try.
    if (!m_centre) {
        // The boxes may never have been loaded since the start, or hold another МО's values: the
        // save that replaces every МО's general data writes back the chosen one's as stored.
        LoadGeneralData();
        if (!(UpdateStudentsMO() && SaveGeneralData(true)))
            return;
    }
    ShowPage(piList, true);
}

void TfrmMain::saveGeneralDataPage()
{
    UpdateCaption();
    if (SaveGeneralData())
        ShowPage(piList, true);
}

void TfrmMain::LoadDisplayOptions()
{
    for (const DisplayOption &option : DisplayOptions) {
        QAction *item = action(option.item);
        item->setChecked(ReadOption(client(), optionName(item), option.byDefault));
    }
    applyTints();
}

void TfrmMain::applyTints()
{
    m_listPage->Model()->SetTints(action("miColorGridZebra")->isChecked(), action("miColorVTPom")->isChecked(),
                                  action("miColorNoSchet")->isChecked());
}

void TfrmMain::SetOptionToCheckbox()
{
    auto *item = qobject_cast<QAction *>(sender());
    guarded([&] { UpdateOption(client(), optionName(item), item->isChecked()); });
}

void TfrmMain::miColorGridClick()
{
    SetOptionToCheckbox();
    applyTints();
    if (ui->pcMain->currentIndex() == piList)
        guarded([&] { FillStudentList(); });
}

void TfrmMain::CheckUpdates(bool fromMenu)
{
    m_installation.CheckUpdates(fromMenu,
                                [this](const QString &text, NotificationKind kind) { ShowNotification(text, kind); });
}

void TfrmMain::miCheckUpdatesClick()
{
    guarded([&] { CheckUpdates(true); });
}

void TfrmMain::FillComboFromColumn(QComboBox *box)
{
    const QString column = box->objectName().mid(3);
    const ResultTable values =
        client().ExecuteList(QStringLiteral("select distinct trim(%1) as %1 from Patients").arg(column));
    // The value met first stays; the boxes that keep their lists sorted sort them themselves.
    QStringList items;
    QSet<QString> seen;
    for (int row = 1; row <= values.RowCount(); ++row) {
        const QString value = TrimControls(values.Get(row, 0));
        const QString folded = value.toCaseFolded();
        if (!value.isEmpty() && !seen.contains(folded)) {
            seen.insert(folded);
            items << value;
        }
    }
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setCurrentText(text);
}

void TfrmMain::FillInputAssistLists()
{
    // Seven passes over every student: done when the form is first opened, not at start-up, so a
    // region's list shows at once. The lists are not refreshed afterwards either way.
    if (m_inputAssistListsFilled)
        return;
    m_inputAssistListsFilled = true;
    for (const char *name : InputAssistBoxes)
        FillComboFromColumn(findChild<QComboBox *>(QString::fromLatin1(name)));
}
