#pragma once
// "Настройки соединения": the connection type of the installation and how the server is reached.
#include "storage/config.h"

#include <QWidget>

class QButtonGroup;
class QLineEdit;

class ConnectionPage : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionPage(QWidget *parent = nullptr);

    QString ServerName() const;
    void SetServerName(const QString &name);
    // Shows the buttons of the type and, for a chosen mode, of the mode as pressed.
    void ShowState(ConnectionType type, ConnectionMode mode);

    // The access key of the server as typed on a network computer; empty when nothing was typed.
    QString AccessKey() const;
    void ClearAccessKey();
    // Shows the key this server has just made so the user can copy it to the network computers;
    // it disappears when the user leaves the page and is not shown again. An empty key does nothing.
    void ShowServerKey(const QString &key);

protected:
    void hideEvent(QHideEvent *event) override;

signals:
    void typeChosen(ConnectionType type);
    void modeChosen(ConnectionMode mode);

private:
    QButtonGroup *m_types;
    QButtonGroup *m_modes;
    QLineEdit *m_serverName;
    QLineEdit *m_accessKey;
    QWidget *m_serverKeyBox;
    QLineEdit *m_serverKey;
};
