#pragma once
#include "records/anketa.h"

#include <QList>
#include <QWidget>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// Page "Анамнестическая анкета": the questionnaire tree of the current student. Yes/no lines are
// answered by a click anywhere on the line or on the check box; the frequency line by a menu.
class AnketaPage : public QWidget {
    Q_OBJECT
public:
    explicit AnketaPage(QWidget *parent = nullptr);

    // The tree's answers as the string kept in the student's record.
    QString EncodeAnketa() const;
    // Shows a stored string; an empty one is the unanswered questionnaire.
    void DecodeAnketa(const QString &stored);
    // Every line back to its initial answer, for a cleared form.
    void Reinitialize();

protected:
    // tsAnketaShow: a questionnaire is read whole, so every line is shown.
    void showEvent(QShowEvent *event) override;

private:
    void buildTree();
    void buildMenu();
    int lineOf(QTreeWidgetItem *item) const;
    void vstAnketaNodeClick(QTreeWidgetItem *item);
    void vstAnketaChecked(QTreeWidgetItem *item);
    void Onemenuitem1Click(QAction *action);
    void answer(int line, AnketaAnswer answer);
    void showAnswers();

    QTreeWidget *m_tree;
    QMenu *m_menu;
    QList<QTreeWidgetItem *> m_items; // one per line, in storage order
    AnketaAnswers m_answers = InitialAnketa();
    int m_menuLine = -1; // the line the frequency menu was opened for
    QTreeWidgetItem *m_pressedItem = nullptr;
};
