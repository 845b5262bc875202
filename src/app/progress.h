#pragma once
// Progress of long work in the window: a modal dialog that appears with the first report and keeps
// the window repainting while the work runs on the GUI thread.
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

class WindowProgress {
public:
    // The dialog shows with the first report made at least showAfterMs after construction.
    WindowProgress(QWidget *parent, const QString &label, int showAfterMs = 0);
    ~WindowProgress();

    // The callback long work calls with (done, total).
    std::function<void(int, int)> Callback();

private:
    QWidget *m_parent;
    QString m_label;
    int m_showAfterMs;
    QElapsedTimer m_started;
    std::unique_ptr<QProgressDialog> m_dialog;
};
