#pragma once
// Message boxes go through this interface so that tests can answer them.
#include <QString>

class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Yes/No question with the question icon; true only for Yes.
    virtual bool AskYesNo(QWidget *parent, const QString &caption, const QString &text) = 0;
    virtual void ShowError(QWidget *parent, const QString &text) = 0;
};

// The real message boxes.
class MessageBoxDialogs : public Dialogs {
public:
    bool AskYesNo(QWidget *parent, const QString &caption, const QString &text) override;
    void ShowError(QWidget *parent, const QString &text) override;
};
