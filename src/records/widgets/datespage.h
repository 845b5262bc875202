#pragma once
#include <QDate>
#include <QList>
#include <QWidget>
#include <memory>

class DateEdit;
namespace Ui {
class DatesPage;
}

// Page "Даты осмотра и причины": the dates of the doctors' examinations and of the tests.
class DatesPage : public QWidget {
    Q_OBJECT
public:
    // Which dates FillDatesObsl fills; the values are the tags of its buttons.
    enum FillTag { FillAll = 0, FillExaminations = 1, FillTests = 2 };

    explicit DatesPage(QWidget *parent = nullptr);
    ~DatesPage() override;

    // Copies the examination date, or today when it is empty, into the dates the tag names.
    void FillDatesObsl(int tag, const QDate &today);
    void CleanDates();
    // Only women see the gynaecologist's date (tsDatesShow).
    void setGynecologistVisible(bool visible);

private:
    void cbMedOtvodClick(bool checked);
    QList<DateEdit *> doctorDates() const;
    QList<DateEdit *> testDates() const;

    std::unique_ptr<Ui::DatesPage> m_ui;
};
