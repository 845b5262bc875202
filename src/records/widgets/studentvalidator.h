#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <initializer_list>
#include <utility>

class QTabWidget;
class QWidget;

// The check of the examination form before a save (ValidateStudent). Every checked control is
// framed green when it passes (a date that may stay empty keeps its own look) and red when it
// fails, and the first page holding a failure is brought to the front, so that the user sees at
// once what to correct.
class StudentValidator {
public:
    // `pages` holds "Данные по подростку", "Обследование" and "Даты осмотра и причины"; the
    // controls are found under it by name.
    explicit StudentValidator(QTabWidget *pages);

    bool ValidateStudent(const QDate &today);
    // Every validated control back to its own look.
    void ResetFrames();

private:
    bool CheckFilled(std::initializer_list<const char *> names);
    bool CheckDates(std::initializer_list<const char *> names, const QDate &today, bool recent);
    bool CheckOptionalDates(const QDate &today);
    QList<const char *> OptionalDates() const;
    QDate PlausibleBirthDate(const QDate &today) const;
    bool CheckNumbers(std::initializer_list<std::pair<const char *, double>> limits);
    bool CheckPressure(const char *name);
    bool CheckPolicySeries();
    bool CheckAddress();
    void BringForwardFirstFailure(bool personalPassed, bool examinationPassed, bool datesPassed);

    template <typename T = QWidget>
    T *control(const char *name) const;

    QTabWidget *m_pages;
};

// The frame a validation left on a control: "valid", "invalid", or empty for its own look.
QString FrameOf(const QWidget *control);
