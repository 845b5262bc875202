#include "records/widgets/personalpage.h"
#include "ui_personalpage.h"

#include "records/widgets/entermovesfocus.h"
#include "records/widgets/uppercasevalidator.h"
#include "storage/collations.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

constexpr int RussianRankRole = Qt::UserRole + 1;

// The items in the Russian order the database sorts names in (its SYSTEMNOCASE collation): letter
// case ignored, Ё right after Е. The list's own sort compares code points, which puts Ё before А
// and every small letter after Я, so each item carries its rank in the Russian order to sort by.
void sortInRussianOrder(QStandardItemModel *model)
{
    std::vector<QByteArray> texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.push_back(model->item(row)->text().toUtf8());
    std::vector<int> rows(texts.size());
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const QByteArray &x = texts[size_t(a)], &y = texts[size_t(b)];
        return CompareNoCase(x.constData(), int(x.size()), y.constData(), int(y.size())) < 0;
    });
    for (size_t rank = 0; rank < rows.size(); ++rank)
        model->item(rows[rank])->setData(int(rank), RussianRankRole);
    model->setSortRole(RussianRankRole);
    model->sort(0);
}

// The lists grow while the program runs (a newly typed value is added after its check), so
// they are re-sorted on every insertion instead of once when filled.
void keepSorted(QComboBox *combo)
{
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    QObject::connect(model, &QAbstractItemModel::rowsInserted, combo, [model] { sortInRussianOrder(model); });
}

void makeSuggestingField(QComboBox *combo)
{
    // A new value joins the list only once it has passed the check before saving.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setMaxLength(28);
    combo->setValidator(new UpperCaseValidator(combo));
    combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
}

bool isPrintable(const QKeyEvent *key)
{
    return !key->text().isEmpty() && key->text().at(0).isPrint();
}

} // namespace

PersonalPage::PersonalPage(QWidget *parent) : QWidget(parent), m_ui(std::make_unique<Ui::PersonalPage>())
{
    m_ui->setupUi(this);
    for (QComboBox *combo :
         {m_ui->cbbFam, m_ui->cbbIm, m_ui->cbbOt, m_ui->cbbGorod, m_ui->cbbPoselok, m_ui->cbbUlica, m_ui->cbbSPComp}) {
        makeSuggestingField(combo);
    }
    // The insurance companies stay in the order they were first entered.
    for (QComboBox *combo :
         {m_ui->cbbFam, m_ui->cbbIm, m_ui->cbbOt, m_ui->cbbGorod, m_ui->cbbPoselok, m_ui->cbbUlica, m_ui->cbbUZ}) {
        keepSorted(combo);
    }
    m_ui->cbbUZ->installEventFilter(this);
    connect(m_ui->cbDontPass, &QCheckBox::toggled, this, &PersonalPage::cbDontPassClick);
    EnterMovesFocus::install(this);
}

PersonalPage::~PersonalPage() = default;

void PersonalPage::setInstitutions(const QStringList &names)
{
    QComboBox *combo = m_ui->cbbUZ;
    const QString chosen = combo->currentText();
    combo->clear();
    // The names show in upper case whatever case the installation's list has them in.
    QStringList upper;
    for (const QString &name : names)
        upper << name.toUpper();
    combo->addItems(upper);
    combo->setCurrentIndex(combo->findText(chosen));
}

void PersonalPage::cbDontPassClick(bool checked)
{
    m_ui->gbInsurance->setHidden(checked);
    m_ui->gbReasons->setVisible(checked);
    emit dontPassChanged(checked);
}

bool PersonalPage::eventFilter(QObject *watched, QEvent *event)
{
    // The institution list is long: the first letter typed opens it, and the list itself then
    // jumps to the names that begin with what is typed.
    QComboBox *institutions = m_ui->cbbUZ;
    if (watched == institutions && event->type() == QEvent::KeyPress && isPrintable(static_cast<QKeyEvent *>(event))
        && !institutions->view()->isVisible()) {
        institutions->showPopup();
        QCoreApplication::sendEvent(institutions->view(), event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
