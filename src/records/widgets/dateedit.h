#pragma once
#include <QDate>
#include <QLineEdit>

// A date field that may stay empty: the empty field means "no date". The user types the digits
// (the dots come by themselves) or picks the day in a drop-down calendar.
class DateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    bool isEmpty() const { return m_date.isNull(); }

public slots:
    void showCalendar();

signals:
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void takeDateFromText();

    QDate m_date;
};
