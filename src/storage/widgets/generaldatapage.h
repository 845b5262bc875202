#pragma once
// "Общие данные": the planned numbers of students, the contracted hospital and a note of the МО.
#include "storage/generaldata.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

class GeneralDataPage : public QWidget {
    Q_OBJECT
public:
    explicit GeneralDataPage(QWidget *parent = nullptr);

    // An empty first row, then the hospitals sorted; a stored position indexes this list.
    void SetHospitals(const QStringList &choices); // as ContractedHospitalChoices gives them
    QComboBox *HospitalBox() const { return m_hospital; }
    // The ten values as the boxes hold them, in saving order.
    GeneralData Values() const;
    // Fills the boxes from a value source: name → text.
    void Load(const std::function<QString(const QString &)> &valueOf);
    // A value's name as the page labels it.
    static QString Caption(const QString &name);

private:
    QList<QLineEdit *> m_numbers;
    QComboBox *m_hospital;
    QLineEdit *m_comment;
};
