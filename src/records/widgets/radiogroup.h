#pragma once
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QHBoxLayout;

// A titled box of mutually exclusive choices, addressed by item index or by item text. A flat
// group draws no box at all: it stands in a row of a form whose label names it.
class RadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged USER true)
public:
    explicit RadioGroup(QWidget *parent = nullptr);

    QStringList items() const { return m_items; }
    void setItems(const QStringList &items);

    int itemIndex() const; // -1 when nothing is selected
    void setItemIndex(int index);
    QString selectedText() const;
    // Selects the first item when no item has this text, so a stored value the list does not
    // know still leaves a choice made.
    void setByText(const QString &text);

signals:
    void itemIndexChanged(int index);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_items;
    QButtonGroup *m_buttons;
    QHBoxLayout *m_layout;
};
