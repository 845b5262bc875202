#pragma once
#include <QObject>

class QWidget;

// Enter in a field of a data-entry page moves on to the next field, as Tab does, so that a
// record is typed through without reaching for the Tab key or the mouse.
class EnterMovesFocus : public QObject {
    Q_OBJECT
public:
    // Watches the edits, combo boxes and radio buttons inside page; owned by page.
    static void install(QWidget *page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
