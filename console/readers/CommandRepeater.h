#pragma once

// console/readers/: the views that watch the readers (library orvek_console_readers): "Transiti",
// the "Stato lettore" plots, "Ripeti comando…", and ReaderMonitor, which wires them to the
// window's frames and link changes. They know nothing of the window or the traffic log.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

class QTimer;

namespace orvek {

// Sends one command every interval to one reader, or to every reader whose link was up when
// it started, and counts what came of it: a send is answered when its reply (code + 128) or an
// error reply naming its code arrives from that reader before the next send, and unanswered
// otherwise. A reader whose link goes down leaves the repeat; the repeat stops when none is
// left, when told to, or when the window closes. Readers are known by their link id.
class CommandRepeater : public QObject {
    Q_OBJECT
public:
    using MessageSource = std::function<std::vector<std::uint8_t>()>;
    enum class StopReason { Operator, LinkDown, WindowClosed };
    Q_ENUM(StopReason)

    static constexpr std::chrono::milliseconds kShortestInterval{200};
    static constexpr std::chrono::milliseconds kLongestInterval = std::chrono::hours{1};

    explicit CommandRepeater(QObject* parent = nullptr);

    // Sends at once and then every interval to the reader on link, or with nullopt to every
    // reader whose link is up; false (nothing started) while no such link is up or for an
    // interval outside 0.2 s to 1 h. source makes each message (code, then payload).
    bool start(std::uint8_t code, MessageSource source, std::chrono::milliseconds interval,
               std::optional<std::uint16_t> link = 0);
    void stop(StopReason reason);
    void setLinkUp(bool up, std::uint16_t link = 0);
    void frameReceived(std::span<const std::uint8_t> frame, std::uint16_t link = 0);

    bool isRunning() const;
    bool linkUp(std::uint16_t link = 0) const { return m_linksUp.contains(link); }
    std::size_t linksUp() const { return m_linksUp.size(); }
    // The readers the running repeat still goes to, by link.
    std::vector<std::uint16_t> repeatLinks() const;
    int sent() const { return m_sent; }
    int answered() const { return m_answered; }
    int unanswered() const { return m_unanswered; }

signals:
    void sendRequested(const std::vector<std::uint8_t>& message, std::uint16_t link);
    void countsChanged();
    void linksUpChanged();
    // The reader's link went down and the repeat goes on for the others.
    void readerLeft(std::uint16_t link);
    void stopped(orvek::CommandRepeater::StopReason reason);

private:
    void sendNext();

    QTimer* m_timer;
    MessageSource m_source;
    std::uint8_t m_code = 0;
    std::set<std::uint16_t> m_linksUp;
    // The readers repeated to, and whether each still owes a reply to the last send.
    std::map<std::uint16_t, bool> m_awaitingReply;
    int m_sent = 0;
    int m_answered = 0;
    int m_unanswered = 0;
};

}  // namespace orvek
