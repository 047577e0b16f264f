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

bool CommandRepeater::start(std::uint8_t code, MessageSource source, std::chrono::milliseconds interval)
{
    if (!m_linkUp || interval < kShortestInterval || interval > kLongestInterval || !source) return false;
    m_timer->stop();
    m_code = code;
    m_source = std::move(source);
    m_awaitingReply = false;
    m_sent = m_answered = m_unanswered = 0;
    m_timer->setInterval(interval);
    m_timer->start();
    sendNext();
    return true;
}

void CommandRepeater::stop(StopReason reason)
{
    if (!isRunning()) return;
    m_timer->stop();
    if (m_awaitingReply) ++m_unanswered;
    m_awaitingReply = false;
    emit countsChanged();
    emit stopped(reason);
}

void CommandRepeater::setLinkUp(bool up)
{
    m_linkUp = up;
    if (!up) stop(StopReason::LinkDown);
}

bool CommandRepeater::isRunning() const { return m_timer->isActive(); }

void CommandRepeater::frameReceived(std::span<const std::uint8_t> frame)
{
    if (!m_awaitingReply || frame.size() <= kCodeOffset) return;
    const std::uint8_t code = frame[kCodeOffset];
    const bool reply = code == static_cast<std::uint8_t>(m_code | kReplyBit);
    const bool error = code == kErrorCode && frame.size() > kFaultyCodeOffset && frame[kFaultyCodeOffset] == m_code;
    if (!reply && !error) return;
    m_awaitingReply = false;
    ++m_answered;
    emit countsChanged();
}

void CommandRepeater::sendNext()
{
    if (m_awaitingReply) ++m_unanswered;
    m_awaitingReply = true;
    ++m_sent;
    emit sendRequested(m_source());
    emit countsChanged();
}

}  // namespace orvek
