/*
 * Repeats one command on a timer to one or more readers and counts the replies. start() fills
 * m_awaitingReply with the chosen links and sends at once. On each tick, sendNext counts a
 * previous send still unanswered, marks every reader as owing a reply again and emits
 * sendRequested for each. frameReceived clears a reader's flag when a matching reply arrives.
 * setLinkUp drops a reader whose link goes down, and stops the repeat when that reader was the
 * last.
 */
#include "console/readers/CommandRepeater.h"

#include <QTimer>

namespace orvek {

namespace {

constexpr std::uint8_t kReplyBit = 0x80;
constexpr std::uint8_t kErrorCode = 255;
constexpr std::size_t kCodeOffset = 1;
constexpr std::size_t kFaultyCodeOffset = 3;  // the code an error reply refers to

}  // namespace

CommandRepeater::CommandRepeater(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &CommandRepeater::sendNext);
}

bool CommandRepeater::start(std::uint8_t code, MessageSource source, std::chrono::milliseconds interval,
                            std::optional<std::uint16_t> link)
{
    if (interval < kShortestInterval || interval > kLongestInterval || !source) return false;
    // With a link given, that link must be up; with nullopt, at least one link must be.
    if (link ? !linkUp(*link) : m_linksUp.empty()) return false;
    // A restart stops the old timer without emitting stopped and drops the old readers and counts.
    m_timer->stop();
    m_code = code;
    m_source = std::move(source);
    m_awaitingReply.clear();
    if (link) {
        m_awaitingReply[*link] = false;
    } else {
        for (const std::uint16_t up : m_linksUp) m_awaitingReply[up] = false;
    }
    m_sent = m_answered = m_unanswered = 0;
    m_timer->setInterval(interval);
    m_timer->start();
    // The first send goes out now rather than one interval later.
    sendNext();
    return true;
}

void CommandRepeater::stop(StopReason reason)
{
    if (!isRunning()) return;
    m_timer->stop();
    // Each reader still owing a reply to the last send adds one unanswered send.
    for (const auto& [link, awaiting] : m_awaitingReply) m_unanswered += awaiting;
    m_awaitingReply.clear();
    emit countsChanged();
    emit stopped(reason);
}

void CommandRepeater::setLinkUp(bool up, std::uint16_t link)
{
    const bool changed = up ? m_linksUp.insert(link).second : m_linksUp.erase(link) > 0;
    if (changed) emit linksUpChanged();
    const auto repeated = m_awaitingReply.find(link);
    // A link coming up never joins a running repeat; only a repeated reader going down matters
    // here.
    if (up || repeated == m_awaitingReply.end()) return;
    // Losing the last reader stops the repeat, and stop() counts that reader's owed reply.
    if (m_awaitingReply.size() == 1) {
        stop(StopReason::LinkDown);
        return;
    }
    m_unanswered += repeated->second;
    m_awaitingReply.erase(repeated);
    emit countsChanged();
    emit readerLeft(link);
}

bool CommandRepeater::isRunning() const { return m_timer->isActive(); }

std::vector<std::uint16_t> CommandRepeater::repeatLinks() const
{
    std::vector<std::uint16_t> links;
    for (const auto& [link, awaiting] : m_awaitingReply) links.push_back(link);
    return links;
}

void CommandRepeater::frameReceived(std::span<const std::uint8_t> frame, std::uint16_t link)
{
    const auto repeated = m_awaitingReply.find(link);
    // Frames from readers outside the repeat, or arriving when no reply is owed, are ignored, so a
    // second reply to one send is not counted twice; a frame needs at least two bytes to carry a
    // code.
    if (repeated == m_awaitingReply.end() || !repeated->second || frame.size() <= kCodeOffset) return;
    const std::uint8_t code = frame[kCodeOffset];
    // The cast brings the promoted int back to one byte: code 0x12 expects reply 0x92.
    const bool reply = code == static_cast<std::uint8_t>(m_code | kReplyBit);
    const bool error = code == kErrorCode && frame.size() > kFaultyCodeOffset && frame[kFaultyCodeOffset] == m_code;
    if (!reply && !error) return;
    repeated->second = false;
    ++m_answered;
    emit countsChanged();
}

void CommandRepeater::sendNext()
{
    // One message for every reader: a clock set at the same second on each.
    const std::vector<std::uint8_t> message = m_source();
    for (auto& [link, awaiting] : m_awaitingReply) {
        // A reader still owing a reply from the previous tick counts that send as unanswered.
        if (awaiting) ++m_unanswered;
        awaiting = true;
        ++m_sent;
    }
    emit countsChanged();
    // A send may take a link down at once, which changes the readers repeated to.
    for (const std::uint16_t link : repeatLinks()) {
        if (m_awaitingReply.contains(link)) emit sendRequested(message, link);
    }
}

}  // namespace orvek
