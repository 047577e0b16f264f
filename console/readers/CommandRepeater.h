#pragma once

// console/readers/: the views that watch the reader (library orvek_console_readers): "Transiti",
// the "Stato lettore" plots, "Ripeti comando…", and ReaderMonitor, which wires them to the
// window's frames and link changes. They know nothing of the window or the traffic log.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QTimer;

namespace orvek {

// Sends one command every interval while the link is up and counts what came of it: a send is
// answered when its reply (code + 128) or an error reply naming its code arrives before the
// next send, and unanswered otherwise. Stops when told to, when the link goes down, or when
// the window closes.
class CommandRepeater : public QObject {
    Q_OBJECT
public:
    using MessageSource = std::function<std::vector<std::uint8_t>()>;
    enum class StopReason { Operator, LinkDown, WindowClosed };
    Q_ENUM(StopReason)

    static constexpr std::chrono::milliseconds kShortestInterval{200};
    static constexpr std::chrono::milliseconds kLongestInterval = std::chrono::hours{1};

    explicit CommandRepeater(QObject* parent = nullptr);

    // Sends at once and then every interval; false (nothing started) while the link is down or
    // for an interval outside 0.2 s to 1 h. source makes each message (code, then payload).
    bool start(std::uint8_t code, MessageSource source, std::chrono::milliseconds interval);
    void stop(StopReason reason);
    void setLinkUp(bool up);
    void frameReceived(std::span<const std::uint8_t> frame);

    bool isRunning() const;
    bool linkUp() const { return m_linkUp; }
    int sent() const { return m_sent; }
    int answered() const { return m_answered; }
    int unanswered() const { return m_unanswered; }

signals:
    void sendRequested(const std::vector<std::uint8_t>& message);
    void countsChanged();
    void stopped(orvek::CommandRepeater::StopReason reason);

private:
    void sendNext();

    QTimer* m_timer;
    MessageSource m_source;
    std::uint8_t m_code = 0;
    bool m_linkUp = false;
    bool m_awaitingReply = false;
    int m_sent = 0;
    int m_answered = 0;
    int m_unanswered = 0;
};

}  // namespace orvek
