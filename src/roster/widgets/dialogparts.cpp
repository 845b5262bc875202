/*
 * Builds the buttons and compact rows that dialogs share, and runs a save from the question for a
 * path to the message on failure.
 */
#include "roster/widgets/dialogparts.h"

#include "app/dialogs.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <stdexcept>

QPushButton *DialogButton(const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(name));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit would
    // press one.
    button->setAutoDefault(false);
    return button;
}

void CompactRows(QTableView *table)
{
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
}

QString SaveWorkbookAs(QWidget *parent, Dialogs &dialogs, const QString &caption, const QString &suggested,
                       const std::function<void(const QString &path)> &write)
{
    QString path = dialogs.SaveFileName(parent, caption, suggested, QStringLiteral("Книга Excel (*.xlsx)"));
    if (path.isEmpty())
        return {};
    // "list" becomes "list.xlsx" and "list.XLSX" stays, while "list.xls" becomes "list.xls.xlsx".
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    try {
        write(path);
    } catch (const std::exception &e) {
        dialogs.ShowError(parent, QString::fromUtf8(e.what()));
        return {};
    }
    return path;
}
