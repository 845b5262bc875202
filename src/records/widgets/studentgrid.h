#pragma once
// The grid of the student list: whole-row selection drawn silver, sorting by a click on a title or
// by Left/Right, the full text of a cell on a right click or Ctrl+click, column widths that follow
// the texts, and no incremental search, because Space switches the invoice flag instead.
#include "records/columnwidths.h"

#include <QList>
#include <QTableView>

class StudentListModel;

class StudentGrid : public QTableView {
    Q_OBJECT
public:
    explicit StudentGrid(StudentListModel *model, QWidget *parent = nullptr);

    // Rows here are the grid's data rows, from 1; 0 is none.
    qint64 SelectedId() const; // 0 when none
    int SelectedRow() const;
    void SelectRow(int row); // clamped to the rows there are
    void SelectId(qint64 id); // the last row when the ID is not in the list

    // Fits the columns to the viewport's width (every heading whole, then the policy and the names
    // whole, then the other texts, the rest shared by the texts' mean widths); does nothing while
    // the width is the one of the last fit, so the user's own widths stay until the grid resizes.
    void FitColumns();

signals:
    void spacePressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &) override {}
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTitleClicked(int column);
    void sortByNeighbour(int step);
    void sortBy(int column, Qt::SortOrder order);
    void showFullText(const QMouseEvent *event, const QString &text);
    void rememberBeforeReload();
    void takeNewTable();
    void measureColumns();
    void applyWidths();
    void setWidths(const QList<int> &widths);

    StudentListModel *m_model;
    QList<ColumnNeed> m_needs;
    int m_fittedWidth = -1;
    bool m_fitting = false; // the widths being set are the grid's own, not the user's
    bool m_userWidths = false; // the user has dragged a column edge since the last fit
    QList<int> m_widthsBeforeReload;
    qint64 m_idBeforeReload = 0;
    int m_rowBeforeReload = 0;
    int m_scrollBeforeReload = 0;
};
