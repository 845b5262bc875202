/*
 * Shows short messages as toasts stacked upwards from the bottom right corner of the primary
 * screen. The stack connects, lists, places and then shows each new toast; a click or the end of
 * its display time leads to dismiss, which drops it from the list and lets the others close the
 * gap. A dismissed toast slides out by itself and is deleted when it closes. The list therefore
 * holds the toasts that have not been dismissed, and the stack owns just those.
 */
#include "app/notifications.h"

#include "exchange/excellist.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int AnimationMs = 300;

QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QLabel *createTextLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("lblNotifity"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // The whole toast answers a click, the text included.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    label->setFont(font);
    return label;
}

} // namespace

// The toast has no parent widget, so its lifetime rests on the list of the stack and on deletion
// at close. The flags and attributes here keep it from taking the keyboard focus away from the
// window the user is typing in.
NotificationWindow::NotificationWindow(const Notification &notification)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_notification(notification), m_glide(new QPropertyAnimation(this, "pos", this))
{
    setWindowTitle(QStringLiteral("Уведомление"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    applyKindColours();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createTextLabel(notification.text, this));
    // The width is fixed, so the height of the wrapped text can be worked out before the toast is
    // shown. The stack needs that, as it reads height() to place a toast that is not yet visible.
    setFixedSize(Width, qMax(MinimumHeight, layout->totalHeightForWidth(Width)));

    m_glide->setDuration(AnimationMs);
    m_glide->setEasingCurve(QEasingCurve::OutCubic);

    m_displayTimer.setSingleShot(true);
    connect(&m_displayTimer, &QTimer::timeout, this, &NotificationWindow::expired);
    // The display time runs from construction, so a toast should be shown straight after it is
    // made.
    m_displayTimer.start(notification.displayTimeMs);
}

void NotificationWindow::applyKindColours()
{
    const bool error = m_notification.kind == NotificationKind::Error;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, error ? QColor(Qt::red) : colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, error ? Qt::white : Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);
}

bool NotificationWindow::takeOpenWorkbook()
{
    // Reading the flag also clears it, so one toast can ask for the workbook at most once.
    return std::exchange(m_notification.openWorkbook, false);
}

void NotificationWindow::glideTo(const QPoint &target)
{
    // A toast not yet on screen has nowhere to glide from.
    if (!isVisible()) {
        move(target);
        return;
    }
    if (pos() == target)
        return;
    // A toast can be given a new target in mid-glide; starting again from the present position
    // lets it turn without a jump.
    m_glide->stop();
    m_glide->setStartValue(pos());
    m_glide->setEndValue(target);
    m_glide->start();
}

void NotificationWindow::slideOutTo(int left)
{
    // A leaving toast neither expires again nor answers clicks while it slides away.
    m_closing = true;
    m_displayTimer.stop();
    m_glide->stop();

    // No start value is set for either animation, so Qt takes the current position and opacity
    // when they start.
    auto *slide = new QPropertyAnimation(this, "pos");
    slide->setEndValue(QPoint(left, y()));
    auto *fade = new QPropertyAnimation(this, "windowOpacity");
    fade->setEndValue(0.0);

    // The group takes ownership of both animations and is itself a child of the toast, so all
    // three go when the toast is deleted.
    auto *leave = new QParallelAnimationGroup(this);
    for (QPropertyAnimation *animation : {slide, fade}) {
        animation->setDuration(AnimationMs);
        leave->addAnimation(animation);
    }
    // Closing has to wait for the end of the animations: WA_DeleteOnClose deletes the toast at
    // close, and the slide would be cut off.
    connect(leave, &QAbstractAnimation::finished, this, &QWidget::close);
    leave->start();
}

void NotificationWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // Clicks during the slide are ignored, so a toast is not dismissed twice and its file is not
    // opened again.
    if (event->button() == Qt::LeftButton && !m_closing)
        emit clicked();
}

NotificationStack::NotificationStack(const QString &exportFolder, ShellOpenFunction openFile, QObject *parent)
    : QObject(parent), m_workbookPath(QDir(exportFolder).filePath(StudentListWorkbookName)),
      m_shellOpen(std::move(openFile))
{
}

NotificationStack::~NotificationStack()
{
    // Toasts already sliding out have left the list and delete themselves, so they are not deleted
    // a second time here.
    qDeleteAll(m_toasts);
}

void NotificationStack::ShowNotification(const QString &text, NotificationKind kind, int displayTimeMs,
                                         bool openWorkbook)
{
    show(new NotificationWindow({text, kind, displayTimeMs, openWorkbook, {}}));
}

void NotificationStack::ShowFileNotification(const QString &text, const QString &file, int displayTimeMs)
{
    show(new NotificationWindow({text, NotificationKind::Information, displayTimeMs, false, file}));
}

void NotificationStack::show(NotificationWindow *toast)
{
    // Passing this as the context drops both connections when the stack is destroyed, so a toast
    // that outlives it cannot call into it.
    connect(toast, &NotificationWindow::clicked, this, [this, toast] { onClicked(toast); });
    connect(toast, &NotificationWindow::expired, this, [this, toast] { dismiss(toast); });
    m_toasts.append(toast);
    // Placing comes before showing: glideTo moves an invisible toast directly, so the new one
    // appears at its final place while the others glide if they have to.
    restack();
    toast->show();
}

void NotificationStack::onClicked(NotificationWindow *toast)
{
    // The workbook request goes first, and the toast's own file is tried when there is none. A
    // toast with neither is simply dismissed.
    if (toast->takeOpenWorkbook())
        m_shellOpen(m_workbookPath);
    else if (!toast->notification().file.isEmpty())
        m_shellOpen(toast->notification().file);
    dismiss(toast);
}

void NotificationStack::dismiss(NotificationWindow *toast)
{
    // It must leave the list before restack, or it would keep its place and be sent back there
    // during the slide.
    m_toasts.removeOne(toast);
    // One pixel past the right edge of the available area is enough to carry the whole toast out
    // of it.
    toast->slideOutTo(availableArea().right() + 1);
    restack();
}

void NotificationStack::restack()
{
    const QRect area = availableArea();
    // The oldest toast is lowest. QRect's right and bottom are the last pixels inside, hence the +
    // 1 below. With an area of 1920 by 1040 at the origin, a spacing of 10 and a toast of 300 by
    // 80, bottom is 1029 and the toast goes to (1610, 950), filling rows 950 to 1029; the next one
    // then ends at 1029 - 90 = 939.
    int bottom = area.bottom() - Spacing;
    for (NotificationWindow *toast : std::as_const(m_toasts)) {
        toast->glideTo(QPoint(area.right() - Spacing - toast->width() + 1, bottom - toast->height() + 1));
        bottom -= toast->height() + Spacing;
    }
}
