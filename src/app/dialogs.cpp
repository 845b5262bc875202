#include "app/dialogs.h"

#include <QMessageBox>

bool MessageBoxDialogs::AskYesNo(QWidget *parent, const QString &caption, const QString &text)
{
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxDialogs::ShowError(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, QStringLiteral("Зорива"), text);
}
