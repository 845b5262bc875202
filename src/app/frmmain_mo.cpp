// The МО choice, the display options, the general data and the content check of the main window.
#include "app/frmmain.h"
#include "common/text.h"
#include "records/widgets/studentlistmodel.h"
#include "records/widgets/studentlistpage.h"
#include "storage/generaldata.h"
#include "storage/options.h"
#include "storage/widgets/connectionpage.h"
#include "storage/widgets/generaldatapage.h"
#include "storage/widgets/mopage.h"
#include "ui_frmmain.h"

#include <QAction>
#include <QComboBox>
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

const char *const InputAssistBoxes[] = {"cbbFam",     "cbbIm",    "cbbOt",    "cbbGorod",
                                        "cbbPoselok", "cbbUlica", "cbbSPComp"};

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
    // The record keeps the last row listed: it is what the МО page shows before a choice.
    if (mo.ID != 0)
        m_currentMO = mo;
    m_moPage->SetNames(names);
}

void TfrmMain::RestoreSelectedMO()
{
    const int position = LoadSelectedMO(client());
    const QSignalBlocker quiet(m_moPage->MOBox());
    m_moPage->MOBox()->setCurrentIndex(position < m_moPage->MOBox()->count() ? position : -1);
}

void TfrmMain::SelectMO()
{
    // Without a current record (released by a change of the box) the labels keep what they show.
    if (m_currentMO)
        m_moPage->ShowDetails(m_currentMO->FullName, m_currentMO->Address);
    ShowPage(piMO, false);
}

void TfrmMain::cbbMOChange()
{
    guarded([&] {
        TSQLMO mo;
        if (client().Retrieve(QStringLiteral("Name = ?"), mo, {m_moPage->MOBox()->currentText()}))
            m_moPage->ShowDetails(mo.FullName, mo.Address);
        m_currentMO.reset(); // held again from the next caption update
    });
}

void TfrmMain::miGlobalDataClick()
{
    ShowPage(piOptions, false);
}

void TfrmMain::LoadGeneralData()
{
    const qint64 mo = currentMoId();
    m_generalPage->Load([&](const QString &name) { return StatisticValue(client(), name, mo); });
}

bool TfrmMain::SaveGeneralData(bool replaceAll)
{
    try {
        if (!::SaveGeneralData(client(), currentMoId(), m_generalPage->Values(), replaceAll))
            return false;
        ShowNotification(QStringLiteral("Общие данные успешно обновлены"));
        return true;
    } catch (const std::exception &) {
        ShowNotification(QStringLiteral("Ошибка при обновлении общих данных"));
        return false;
    }
}

void TfrmMain::UpdateStudentsMO()
{
    const ResultTable &list = m_listPage->Model()->Table();
    if (list.RowCount() == 0)
        return;
    const int idField = list.FieldIndex(QStringLiteral("id"));
    QList<qint64> ids;
    ids.reserve(list.RowCount());
    for (int row = 1; row <= list.RowCount(); ++row)
        ids << list.GetInt(row, idField);
    try {
        if (::UpdateStudentsMO(client(), ids, currentMoId()))
            ShowNotification(QStringLiteral("МО успешно обновлено"));
    } catch (const std::exception &) {
        ShowNotification(QStringLiteral("Ошибка при обновлении"));
    }
}

void TfrmMain::SaveConfig()
{
    const int position = m_moPage->MOBox()->currentIndex();
    WriteOption(client(), QStringLiteral("SelectedMO"), QString::number(position));
    m_installation.Settings().server = m_connectionPage->ServerName();
    ::SaveConfig(m_installation.Paths().ConfigFile(), m_installation.Settings(), position);
}

void TfrmMain::saveMOPage()
{
    SaveConfig();
    UpdateCaption();
    UpdateStudentsMO();
    // The general data of every МО give way to the boxes' values for the chosen one, in one
    // transaction, so a refused value keeps the old data.
    SaveGeneralData(true);
    ShowPage(piList, true);
}

void TfrmMain::saveGeneralDataPage()
{
    UpdateCaption();
    SaveGeneralData();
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
    m_installation.CheckUpdates(fromMenu, [this](const QString &text, int kind) { ShowNotification(text, kind); });
}

void TfrmMain::miCheckUpdatesClick()
{
    guarded([&] { CheckUpdates(true); });
}

void TfrmMain::FillComboFromColumn(QComboBox *box)
{
    const QString column = box->objectName().mid(3);
    const ResultTable values = client().ExecuteList(
        QStringLiteral("select distinct trim(%1) as %1 from Patients").arg(column));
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
