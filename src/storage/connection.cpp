#include "storage/connection.h"

#include "storage/localclient.h"

void StorageConnection::OpenConnection(const ConnectionSettings &settings, const QString &databaseFile,
                                       bool firstStart, const Seeder &seeder)
{
    CloseConnection();
    if (settings.type != 0)
        throw StorageError("Этот тип подключения недоступен в данной сборке");
    m_client = std::make_unique<LocalClient>(databaseFile);
    if (firstStart && seeder)
        seeder(*m_client);
}

void StorageConnection::CloseConnection()
{
    m_client.reset();
}

StorageClient &StorageConnection::Client() const
{
    if (!m_client)
        throw StorageError("Нет соединения с базой данных");
    return *m_client;
}
