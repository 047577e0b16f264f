#include "console/log/LogFollower.h"

#include "console/log/TrafficLogView.h"

#include <QAction>
#include <QKeyEvent>
#include <QScrollBar>

namespace orvek {

LogFollower::LogFollower(TrafficLogView* view, QObject* parent) : QObject(parent), m_view(view)
{
    m_action = new QAction("Segui", this);
    m_action->setObjectName("followAction");
    m_action->setCheckable(true);
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    connect(m_action, &QAction::toggled, this, &LogFollower::actionToggled);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &LogFollower::scrolled);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

bool LogFollower::following() const { return m_action->isChecked(); }

void LogFollower::setOn(bool on)
{
    m_paused = false;
    m_action->setChecked(on);
    emit stateChanged();
}

void LogFollower::resume()
{
    if (!on()) return;
    m_paused = false;
    m_action->setChecked(true);
    scrollToNewest();
    emit stateChanged();
}

void LogFollower::actionToggled(bool checked)
{
    if (checked) {
        // New lines, a wider line that brings the horizontal scroll bar, a reset: each moves
        // the end of the range, and the view follows it there once it has settled its own
        // scroll position.
        connect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this, &LogFollower::scrollToNewest,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
        connect(m_view->model(), &QAbstractItemModel::modelReset, this, &LogFollower::scrollToNewest,
                Qt::UniqueConnection);
        m_paused = false;
        scrollToNewest();
    } else {
        // Lines arriving while not following cost the follower nothing.
        disconnect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this, &LogFollower::scrollToNewest);
        disconnect(m_view->model(), &QAbstractItemModel::modelReset, this, &LogFollower::scrollToNewest);
    }
    emit stateChanged();
}

void LogFollower::pause()
{
    if (!following()) return;
    m_paused = true;
    m_action->setChecked(false);
}

void LogFollower::scrollToNewest()
{
    m_scrolling = true;
    m_view->scrollToBottom();
    m_scrolling = false;
}

void LogFollower::scrolled(int value)
{
    if (m_scrolling || !following()) return;
    if (value < m_view->verticalScrollBar()->maximum()) pause();
}

bool LogFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_End && key->modifiers() == Qt::NoModifier && m_paused) {
            // The view moves to the last line first; following resumes from there.
            QMetaObject::invokeMethod(this, &LogFollower::resume, Qt::QueuedConnection);
        } else if (key->key() == Qt::Key_Up || key->key() == Qt::Key_PageUp || key->key() == Qt::Key_Home) {
            pause();
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == m_view->viewport()) {
        pause();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace orvek
