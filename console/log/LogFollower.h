#pragma once

#include <QObject>

class QAction;

namespace orvek {

class TrafficLogView;

// "Segui": while on, the newest line stays in view as lines arrive. Scrolling up or choosing a
// line pauses it (the action is unticked and paused() tells why); End or ticking it again
// resumes. Off until the operator ticks it.
class LogFollower : public QObject {
    Q_OBJECT
public:
    explicit LogFollower(TrafficLogView* view, QObject* parent = nullptr);

    QAction* action() const { return m_action; }
    bool following() const;
    bool paused() const { return m_paused; }
    // The operator's choice: following or paused.
    bool on() const { return following() || m_paused; }
    void setOn(bool on);
    void resume();

signals:
    void stateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void actionToggled(bool checked);
    void pause();
    void scrollToNewest();
    void scrolled(int value);

    TrafficLogView* m_view;
    QAction* m_action;
    bool m_paused = false;
    bool m_scrolling = false;  // the follower itself moves the view
};

}  // namespace orvek
