#pragma once
// Progress of long work in the window: a modal dialog that appears with the first report and keeps
// the window repainting while the work runs on the GUI thread.
#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

class WindowProgress {
public:
    WindowProgress(QWidget *parent, const QString &label);
    ~WindowProgress();

    // The callback long work calls with (done, total).
    std::function<void(int, int)> Callback();

private:
    QWidget *m_parent;
    QString m_label;
    std::unique_ptr<QProgressDialog> m_dialog;
};
