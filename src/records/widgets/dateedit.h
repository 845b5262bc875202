#pragma once
#include <QDate>
#include <QLineEdit>

// A date field that may stay empty: the empty field means "no date". The user types the digits
// (the dots come by themselves), over the digits of a date it holds, or picks the day in a
// drop-down calendar.
class DateEdit : public QLineEdit {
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
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void takeDateFromText();
    void selectDigitToOverwrite();

    QDate m_date;
    QString m_textBeforeEdit; // the date set or found on entering, which an unfinished edit gets back
    bool m_selectOnPress = false; // the field has just got the focus from a click
};
