#include "app/windowgeometry.h"

#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QWidget>

namespace {

const QString GeometryKey = QStringLiteral("mainWindow/geometry");

// Large enough for the list's columns and the form's panels, yet small enough on a laptop's
// 1366×768 that the window stands clear of the taskbar.
constexpr QSize PreferredSize(1280, 860);
constexpr double WorkAreaShare = 0.9;

void centreOnScreen(QWidget *window)
{
    const QRect workArea = window->screen()->availableGeometry();
    const QSize size = PreferredSize.boundedTo(workArea.size() * WorkAreaShare).expandedTo(window->minimumSizeHint());
    window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, workArea));
}

} // namespace

void RestoreWindowGeometry(QWidget *window)
{
    const QByteArray stored = QSettings().value(GeometryKey).toByteArray();
    if (stored.isEmpty() || !window->restoreGeometry(stored))
        centreOnScreen(window);
}

void SaveWindowGeometry(const QWidget *window)
{
    QSettings().setValue(GeometryKey, window->saveGeometry());
}
