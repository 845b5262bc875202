#include "storage/remote/databasethread.h"

DatabaseThread::DatabaseThread(const Open &open)
{
    m_thread.setObjectName(QStringLiteral("StorageServerDatabase"));
    m_worker.moveToThread(&m_thread);
    m_thread.start();
    QString failure;
    QMetaObject::invokeMethod(
        &m_worker,
        [this, &open, &failure] {
            try {
                m_client = open();
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure.isEmpty())
        return;
    m_thread.quit();
    m_thread.wait();
    throw StorageError(failure.toStdString());
}

DatabaseThread::~DatabaseThread()
{
    m_stopping = true;
    m_client->Interrupt();
    QMetaObject::invokeMethod(
        &m_worker,
        [this] {
            m_client.reset();
            m_thread.quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
}

void DatabaseThread::Run(Job job)
{
    QMetaObject::invokeMethod(
        &m_worker,
        [this, job = std::move(job)] {
            if (m_stopping)
                return;
            QMetaObject::invokeMethod(&m_home, job(*m_client), Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
