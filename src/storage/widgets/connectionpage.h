#pragma once
// "Настройки соединения": the connection type of the installation and how the server is reached.
#include <QWidget>

class QButtonGroup;
class QLineEdit;

class ConnectionPage : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionPage(QWidget *parent = nullptr);

    QString ServerName() const;
    void SetServerName(const QString &name);
    // Shows the buttons of the type and, for mode 1 or 2, of the mode as pressed.
    void ShowState(int type, int mode);

signals:
    void typeChosen(int type); // the Tag of btnSinglePC, btnServer or btnLanPC
    void modeChosen(int mode); // the Tag of btnLocalConnection or btnInternetConnection

private:
    QButtonGroup *m_types;
    QButtonGroup *m_modes;
    QLineEdit *m_serverName;
};
