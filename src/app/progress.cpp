#include "app/progress.h"

#include <QCoreApplication>
#include <QProgressDialog>

WindowProgress::WindowProgress(QWidget *parent, const QString &label)
    : m_dialog(std::make_unique<QProgressDialog>(label, QString(), 0, 0, parent))
{
    m_dialog->setWindowTitle(QStringLiteral("Зорива"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(700); // short work finishes before any dialog shows
    m_dialog->setCancelButton(nullptr);  // the work cannot stop halfway without losing its transaction
    m_dialog->setAutoClose(false);
    m_dialog->setValue(0);
}

WindowProgress::~WindowProgress() = default;

std::function<void(int, int)> WindowProgress::Callback()
{
    return [dialog = m_dialog.get()](int done, int total) {
        dialog->setMaximum(total);
        dialog->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}
