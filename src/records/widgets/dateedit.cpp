#include "records/widgets/dateedit.h"

#include "records/widgets/keyfilterinstaller.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOption>
#include <QVBoxLayout>
#include <QValidator>

#include <functional>
#include <utility>

namespace {

// The Russian short date. The validator below groups the digits after this pattern.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// Keeps the text a prefix of dd.MM.yyyy: only digits get in, the dots are put between the groups
// as soon as a digit follows them, so a backspace never fights a dot that comes back by itself.
// A field left with something that is not a whole date gets back the date it had before the edit.
class DateValidator : public QValidator {
public:
    DateValidator(std::function<QString()> textBeforeEdit, QObject *parent)
        : QValidator(parent), m_textBeforeEdit(std::move(textBeforeEdit))
    {
    }

    State validate(QString &input, int &pos) const override
    {
        QString digits;
        int digitsBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar ch = input.at(i);
            if (ch == u'.')
                continue;
            if (ch < u'0' || ch > u'9')
                return Invalid;
            digits += ch;
            if (i < pos)
                ++digitsBeforeCursor;
        }
        if (digits.size() > 8)
            return Invalid;
        if (digits.size() > 4)
            digits.insert(4, u'.');
        if (digits.size() > 2)
            digits.insert(2, u'.');
        input = digits;
        pos = digitsBeforeCursor + (digitsBeforeCursor > 2) + (digitsBeforeCursor > 4);
        if (input.isEmpty() || QDate::fromString(input, kDateFormat).isValid())
            return Acceptable;
        return Intermediate;
    }

    void fixup(QString &input) const override
    {
        if (!QDate::fromString(input, kDateFormat).isValid())
            input = m_textBeforeEdit();
    }

private:
    std::function<QString()> m_textBeforeEdit;
};

// The look of a combo box's arrow, so that the field reads as one that drops something down.
QIcon dropDownArrow(const QWidget *widget)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOption option;
    option.initFrom(widget);
    option.rect = pixmap.rect();
    widget->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, widget);
    return QIcon(pixmap);
}

} // namespace

DateEdit::DateEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new DateValidator([this] { return m_textBeforeEdit; }, this));
    setMaxLength(kDateFormat.size());
    QAction *calendar = addAction(dropDownArrow(this), TrailingPosition);
    connect(calendar, &QAction::triggered, this, &DateEdit::showCalendar);
    connect(this, &QLineEdit::textChanged, this, &DateEdit::takeDateFromText);
}

void DateEdit::setDate(const QDate &date)
{
    m_textBeforeEdit = date.isValid() ? date.toString(kDateFormat) : QString();
    setText(m_textBeforeEdit);
}

void DateEdit::focusInEvent(QFocusEvent *event)
{
    m_textBeforeEdit = text();
    m_selectOnPress = event->reason() == Qt::MouseFocusReason;
    QLineEdit::focusInEvent(event);
}

// Tab and Shift+Tab select the whole date, so that the digits typed next make a new date from the
// day on. A click put the caret wherever it landed instead, and a whole date typed there ran on
// from the middle of the old one; the click that brings the focus selects the date as Tab does.
// A click in a field that already has the focus places the caret, to correct one digit.
void DateEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (std::exchange(m_selectOnPress, false))
        selectAll();
}

void DateEdit::takeDateFromText()
{
    const QDate date = QDate::fromString(text(), kDateFormat);
    if (date == m_date)
        return;
    m_date = date;
    emit dateChanged(m_date);
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    const bool dropDown =
        event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier));
    if (dropDown) {
        showCalendar();
        return;
    }
    if (TypesCharacter(*event) && event->text().front().isDigit() && !hasSelectedText()
        && text().size() == kDateFormat.size())
        selectDigitToOverwrite();
    QLineEdit::keyPressEvent(event);
}

// A whole date has no room for another digit: the one typed takes the place of the digit at the
// caret, the way date fields edit. At the end of the field there is none to take.
void DateEdit::selectDigitToOverwrite()
{
    int at = cursorPosition();
    if (at < text().size() && text().at(at) == u'.')
        ++at;
    if (at < text().size())
        setSelection(at, 1);
}

void DateEdit::showCalendar()
{
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);

    auto *calendar = new QCalendarWidget(popup);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setSelectedDate(isEmpty() ? QDate::currentDate() : m_date);
    auto *today = new QPushButton(QStringLiteral("Сегодня"), popup);
    auto *clear = new QPushButton(QStringLiteral("Очистить"), popup);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(today);
    buttons->addStretch();
    buttons->addWidget(clear);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(calendar);
    layout->addLayout(buttons);

    auto pick = [this, popup](const QDate &date) {
        setDate(date);
        popup->close();
    };
    connect(calendar, &QCalendarWidget::activated, popup, pick);
    connect(calendar, &QCalendarWidget::clicked, popup, pick);
    connect(today, &QPushButton::clicked, popup, [pick] { pick(QDate::currentDate()); });
    connect(clear, &QPushButton::clicked, popup, [pick] { pick(QDate()); });

    // Below the field, or above it when the screen ends first.
    popup->adjustSize();
    QPoint origin = mapToGlobal(QPoint(0, height()));
    if (const QScreen *where = screen()) {
        const QRect area = where->availableGeometry();
        if (origin.y() + popup->height() > area.bottom())
            origin.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
        origin.setX(qBound(area.left(), origin.x(), area.right() - popup->width()));
    }
    popup->move(origin);
    popup->show();
    calendar->setFocus();
}
