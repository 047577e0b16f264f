#include "console/window/OuterPlacement.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace orvek {

namespace {

using namespace std::chrono_literals;

// How often and how long to look for the frame after placing; a window that has no frame by
// then has none to wait for.
constexpr auto kFrameCheckInterval = 50ms;
constexpr int kFrameChecks = 60;
// Bounded, so that a manager that keeps its own idea of the place is not fought for ever.
constexpr int kReapplies = 4;
// Checks to give the manager after a placing before judging where the window stands.
constexpr int kSettleChecks = 5;

}  // namespace

OuterPlacement::OuterPlacement(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    m_frameCheck.setInterval(kFrameCheckInterval);
    connect(&m_frameCheck, &QTimer::timeout, this, &OuterPlacement::checkFrame);
}

QSize OuterPlacement::frameSize() const
{
    const QWindow* handle = m_window->windowHandle();
    if (!handle) return {};
    const QMargins margins = handle->frameMargins();
    return {std::max(0, margins.left() + margins.right()), std::max(0, margins.top() + margins.bottom())};
}

void OuterPlacement::place(const QRect& outer, bool maximized)
{
    m_pending = outer;
    m_reappliesLeft = kReapplies;
    apply(outer);
    if (maximized) m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    watchFrame();
}

void OuterPlacement::watchFrame()
{
    m_checksLeft = kFrameChecks;
    m_frameCheck.start();
}

void OuterPlacement::apply(const QRect& outer)
{
    m_checksSinceApply = 0;
    m_appliedFrameSize = frameSize();
    m_window->move(outer.topLeft());
    m_window->resize(outer.size() - m_appliedFrameSize);
}

QRect OuterPlacement::normalOuterRect() const
{
    if (!m_window->isMaximized()) return m_window->frameGeometry();
    if (m_pending) return *m_pending;
    const QRect normal = m_window->normalGeometry();
    const QMargins margins = m_window->windowHandle() ? m_window->windowHandle()->frameMargins() : QMargins();
    return normal.marginsAdded(margins);
}

void OuterPlacement::checkFrame()
{
    const QSize frame = frameSize();
    if (frame != m_frameSize) {
        m_frameSize = frame;
        emit frameSizeChanged();
    }
    // The manager may take the first position as the inside's while it frames the window; the
    // rectangle is applied again until the framed window stands where it was placed.
    if (m_pending && !m_window->isMaximized() && !frame.isNull()) {
        if (m_window->frameGeometry() == *m_pending || m_reappliesLeft <= 0) {
            m_pending.reset();
        } else if (frame != m_appliedFrameSize || ++m_checksSinceApply >= kSettleChecks) {
            --m_reappliesLeft;
            apply(*m_pending);
        }
    }
    // The manager may still change the frame after first showing one (decorations come in steps).
    if (--m_checksLeft <= 0) m_frameCheck.stop();
}

bool OuterPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Show) watchFrame();
    // Back from maximised before the placed rectangle was reached: that rectangle is the normal
    // one. The manager restores its own idea of it after saying the state changed, so it is
    // applied again until the window stands there.
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_pending && !m_window->isMaximized()) {
        m_reappliesLeft = kReapplies;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_pending) apply(*m_pending);
            },
            Qt::QueuedConnection);
        watchFrame();
    }
    return false;
}

}  // namespace orvek
