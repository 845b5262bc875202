#pragma once
// Message boxes, file dialogs and the report preview go through this interface so that tests can
// answer them.
#include <QString>

class PreparedReport;
class QWidget;
struct PreviewContext;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Yes/No question with the question icon; true only for Yes.
    virtual bool AskYesNo(QWidget *parent, const QString &caption, const QString &text) = 0;
    virtual void ShowError(QWidget *parent, const QString &text) = 0;
    // The file to read or to write, chosen in the system's file dialog; empty when the user
    // cancels. A seam that does not choose files answers as a cancel.
    virtual QString OpenFileName(QWidget *, const QString & /*caption*/, const QString & /*filter*/) { return {}; }
    virtual QString SaveFileName(QWidget *, const QString & /*caption*/, const QString & /*suggested*/,
                                 const QString & /*filter*/)
    {
        return {};
    }
    // The report in the preview window, where the user prints or exports it. A seam without a
    // preview shows nothing.
    virtual void ShowReport(QWidget *, const PreparedReport &, const PreviewContext &) {}
};

// The real message boxes.
class MessageBoxDialogs : public Dialogs {
public:
    bool AskYesNo(QWidget *parent, const QString &caption, const QString &text) override;
    void ShowError(QWidget *parent, const QString &text) override;
    QString OpenFileName(QWidget *parent, const QString &caption, const QString &filter) override;
    QString SaveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                         const QString &filter) override;
    void ShowReport(QWidget *parent, const PreparedReport &report, const PreviewContext &context) override;
};
