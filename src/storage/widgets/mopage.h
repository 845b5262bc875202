#pragma once
// "Выбор МО": the municipal entity the installation works for.
#include <QWidget>

class QComboBox;
class QLabel;

class MoPage : public QWidget {
    Q_OBJECT
public:
    explicit MoPage(QWidget *parent = nullptr);

    QComboBox *MOBox() const { return m_mo; }
    // Replaces the items, kept sorted case-insensitively in the user's locale.
    void SetNames(const QStringList &names);
    void ShowDetails(const QString &fullName, const QString &address);

signals:
    void moChanged(); // the user picked another МО

private:
    QComboBox *m_mo;
    QLabel *m_fullName;
    QLabel *m_address;
};
