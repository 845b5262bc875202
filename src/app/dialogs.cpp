/*
 * Answers the program's questions, errors, file choices and report previews with real modal
 * dialogs; each call returns once the user has closed its dialog.
 */
#include "app/dialogs.h"
#include "reports/widgets/previewdialog.h"

#include <QFileDialog>
#include <QMessageBox>

bool MessageBoxDialogs::AskYesNo(QWidget *parent, const QString &caption, const QString &text)
{
    // Closing the box without a choice counts as No.
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxDialogs::ShowError(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, QStringLiteral("Зорива"), text);
}

QString MessageBoxDialogs::OpenFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, {}, filter);
}

QString MessageBoxDialogs::SaveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                                        const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

void MessageBoxDialogs::ShowReport(QWidget *parent, const PreparedReport &report, const PreviewContext &context)
{
    // exec() blocks until the preview closes, so the report and context passed by reference need
    // to live only for this call.
    PreviewDialog dialog(report, context, parent);
    dialog.exec();
}
