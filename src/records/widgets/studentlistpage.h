#pragma once
// "Списки подростков": the list of students with its buttons and search box.
#include <QWidget>

class QLineEdit;
class QPushButton;
class StudentGrid;
class StudentListModel;

class StudentListPage : public QWidget {
    Q_OBJECT
public:
    explicit StudentListPage(QWidget *parent = nullptr);

    StudentListModel *Model() const { return m_model; }
    StudentGrid *Grid() const { return m_grid; }
    QLineEdit *SearchBox() const { return m_search; }

private:
    QPushButton *button(const char *name, const QString &caption);

    StudentListModel *m_model;
    StudentGrid *m_grid;
    QLineEdit *m_search;
};
