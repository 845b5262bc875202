#pragma once
// The examination form's controls and the student record: loading a student into the controls,
// writing them back, and resetting them to the defaults of a new student.
#include "storage/records.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class StudentForm {
public:
    // The controls are found by name under the root (the window's page control).
    explicit StudentForm(QWidget *root);

    // Puts the student's columns into the controls, in the order the form depends on.
    void Load(const TSQLPatients &student);
    // Puts into the controls only the columns another record shares with the student (a list
    // entry's personal data, policy, institution and course); the rest of the form stays as it is.
    void LoadShared(const TSQLRecord &record);
    // Writes the controls into the student; a student who did not take the examination keeps his
    // personal data and gets the defaults for everything else. The МО, the questionnaire and the
    // diagnoses are the caller's. The form is left as it is, so a save that fails loses nothing.
    void Save(TSQLPatients &student) const;
    // What the form shows once a student who did not take the examination is saved: the
    // examination fields at their defaults and no invoice.
    void ResetExamination();
    // Resets the form; the personal data only when asked.
    void Clear(bool withPersonalData);
    // Pages outside these three (the questionnaire, the diagnosis code) reset with every clear,
    // the one inside a save of a student who did not pass included.
    void SetClearHook(std::function<void()> hook) { m_clearHook = std::move(hook); }

    bool DontPass() const;

    // What the controls show, control by control: two forms that show the same are the same to
    // the user, so an unchanged form is told from one holding typing.
    QStringList Shown() const;
    // The field's name as the form labels it, for the messages that name a column.
    static QString Caption(const QString &column);

private:
    template <class T>
    T *control(const char *name) const;
    void loadField(int field, const QVariant &value);
    void saveField(int field, TSQLPatients &student) const;
    QVariant clearedValue(int field) const;
    void clearField(int field);

    QWidget *m_root;
    std::function<void()> m_clearHook;
};
