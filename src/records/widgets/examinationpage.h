#pragma once
#include <QWidget>
#include <memory>

namespace Ui {
class ExaminationPage;
}

// Page "Обследование": physical development and the doctor's conclusions.
class ExaminationPage : public QWidget {
    Q_OBJECT
public:
    explicit ExaminationPage(QWidget *parent = nullptr);
    ~ExaminationPage() override;

private:
    std::unique_ptr<Ui::ExaminationPage> m_ui;
};
