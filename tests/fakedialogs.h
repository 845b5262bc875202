#pragma once
// Answers the window's message boxes in tests and remembers what they said.
#include "app/dialogs.h"
#include "reports/engine/preparedreport.h"

#include <QStringList>

class FakeDialogs : public Dialogs {
public:
    bool answer = true;
    QList<bool> answers; // the next questions' answers, in order; `answer` once they are used up
    QStringList questions;
    QStringList errors;
    QString fileToOpen; // what the next file dialog answers; empty is a cancel
    QString fileToSave;
    QList<PreparedReport> reports; // what the preview window would have shown

    bool AskYesNo(QWidget *, const QString &, const QString &text) override
    {
        questions << text;
        return answers.isEmpty() ? answer : answers.takeFirst();
    }
    void ShowError(QWidget *, const QString &text) override { errors << text; }
    QString OpenFileName(QWidget *, const QString &, const QString &) override { return fileToOpen; }
    QString SaveFileName(QWidget *, const QString &, const QString &, const QString &) override { return fileToSave; }
    void ShowReport(QWidget *, const PreparedReport &report, const PreviewContext &) override { reports << report; }
};
