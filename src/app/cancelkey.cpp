#include "app/cancelkey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

namespace {

// Before Qt tries the window's shortcuts it asks the focused control whether it takes the key. A
// combo box's list closes itself while it is asked, without taking the key, so the shortcut then
// finds no popup open and cancels the whole form. The key is claimed for the popup while one is
// open, ahead of every control; the popup still gets it and closes.
class PopupKeepsEscape : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget()
            && static_cast<const QKeyEvent *>(event)->matches(QKeySequence::Cancel))
            event->accept();
        return false;
    }
};

} // namespace

void InstallCancelKey(QWidget *window, QAbstractButton *cancel)
{
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, cancel, [cancel] {
        if (cancel->isEnabled())
            cancel->click();
    });
    qApp->installEventFilter(new PopupKeepsEscape(escape));
}
