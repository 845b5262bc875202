#pragma once
// Toast notifications: frameless windows in the bottom-right corner of the screen that report
// the outcome of an operation without taking the focus from the form being filled in.
#include "common/notificationkind.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QPropertyAnimation;

struct Notification {
    QString text;
    NotificationKind kind = NotificationKind::Information;
    int displayTimeMs = 2000;
    bool openWorkbook = false;
    QString file; // a file the user just wrote, which a click opens
};

class NotificationWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int Width = 300;
    static constexpr int MinimumHeight = 64;

    explicit NotificationWindow(const Notification &notification);

    const Notification &notification() const { return m_notification; }

    // Answers the open-workbook flag and clears it, so one toast opens the workbook at most once.
    bool takeOpenWorkbook();

    void glideTo(const QPoint &target);
    void slideOutTo(int left);

signals:
    void clicked();
    void expired();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyKindColours();

    Notification m_notification;
    QTimer m_displayTimer;
    QPropertyAnimation *m_glide;
    bool m_closing = false;
};

class NotificationStack : public QObject {
    Q_OBJECT

public:
    using ShellOpenFunction = std::function<void(const QString &path)>;

    // Gap between the toasts and between a toast and the edges of the screen's available area.
    static constexpr int Spacing = 8;

    // A click on a toast that opens a file (the export folder's workbook, or a file just written)
    // hands the file to openFile, which opens it or tells the user why it could not.
    NotificationStack(const QString &exportFolder, ShellOpenFunction openFile, QObject *parent = nullptr);
    ~NotificationStack() override;

    void ShowNotification(const QString &text, NotificationKind kind = NotificationKind::Information,
                          int displayTimeMs = 2000, bool openWorkbook = false);
    // An information toast about a file just written, which a click opens as the workbook's does.
    void ShowFileNotification(const QString &text, const QString &file, int displayTimeMs);

    // Open toasts, oldest first: the first sits in the corner, each later one above the one before.
    const QList<NotificationWindow *> &toasts() const { return m_toasts; }

private:
    void show(NotificationWindow *toast);
    void onClicked(NotificationWindow *toast);
    void dismiss(NotificationWindow *toast);
    void restack();

    QString m_workbookPath;
    ShellOpenFunction m_shellOpen;
    QList<NotificationWindow *> m_toasts;
};
