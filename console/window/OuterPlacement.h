#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <optional>

class QWidget;

namespace orvek {

// Places a top-level window by its outer rectangle, frame included. A window manager frames
// the window only after it is shown, and tells no event when it does: the inside is sized with
// the frame known when placing (none, before showing), and the rectangle is applied again once
// the frame shows up, or, for a maximised window, when it returns to its normal size.
class OuterPlacement : public QObject {
    Q_OBJECT
public:
    explicit OuterPlacement(QWidget* window);

    void place(const QRect& outer, bool maximized);

    // The outer rectangle of the window's normal (not maximised) state.
    QRect normalOuterRect() const;

    // Outer size minus inside size.
    QSize frameSize() const;

signals:
    // Looked for after each show and placing.
    void frameSizeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const QRect& outer);
    void watchFrame();
    void checkFrame();

    QWidget* m_window;
    QSize m_frameSize;
    QSize m_appliedFrameSize;
    std::optional<QRect> m_pending;  // placed before the frame was known
    QTimer m_frameCheck;
    int m_checksLeft = 0;
    int m_reappliesLeft = 0;
    int m_checksSinceApply = 0;
};

}  // namespace orvek
