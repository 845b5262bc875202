#pragma once
#include <QWidget>
#include <memory>

namespace Ui {
class PersonalPage;
}

// Page "Данные по подростку": the student's personal data, educational institution and either
// the insurance policy or, for a student who did not take the examination, the reason why.
class PersonalPage : public QWidget {
    Q_OBJECT
public:
    explicit PersonalPage(QWidget *parent = nullptr);
    ~PersonalPage() override;

    // Fills the list of cbbUZ, keeping the chosen institution when it is still there.
    void setInstitutions(const QStringList &names);

signals:
    // The other examination pages make no sense for a student who did not take the examination.
    void dontPassChanged(bool dontPass);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cbDontPassClick(bool checked);

    std::unique_ptr<Ui::PersonalPage> m_ui;
};
