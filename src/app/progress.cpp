#include "app/progress.h"

#include <QCoreApplication>
#include <QProgressDialog>

WindowProgress::WindowProgress(QWidget *parent, const QString &label, int showAfterMs)
    : m_parent(parent), m_label(label), m_showAfterMs(showAfterMs)
{
    m_started.start();
}

WindowProgress::~WindowProgress() = default;

std::function<void(int, int)> WindowProgress::Callback()
{
    return [this](int done, int total) {
        // Made at the first report, so that nothing shows while a question is still being asked.
        if (!m_dialog && m_started.elapsed() < m_showAfterMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return;
        }
        if (!m_dialog) {
            m_dialog = std::make_unique<QProgressDialog>(m_label, QString(), 0, total, m_parent);
            m_dialog->setWindowTitle(QStringLiteral("Зорива"));
            m_dialog->setWindowModality(Qt::WindowModal);
            m_dialog->setCancelButton(nullptr); // the work cannot stop halfway without losing its transaction
            m_dialog->setMinimumDuration(0);
            m_dialog->setAutoClose(false);
        }
        m_dialog->setMaximum(total);
        m_dialog->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}
