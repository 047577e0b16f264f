/*
 * Runs the reader's TCP and serial links as one Channel per LinkId, each owning its link object
 * and a receiver that cuts incoming bytes into frames. Channels stamp each read's finished frames
 * with the read time and pass them to accept. Accept gathers them into a batch, which flush hands
 * over when it reaches kLargeBatch or when a single-shot delay runs out. Every state change first
 * calls flush and then report, and both use queued calls onto the ReaderLinks thread. Frames
 * therefore arrive before the state change that followed them.
 */
#include "links/LinkWorker.h"

#include "links/ReaderLinks.h"
#include "links/SerialLink.h"
#include "links/TcpLink.h"
#include "protocol/Envelope.h"

#include <QDateTime>
#include <QMetaObject>
#include <QTimer>

#include <string_view>

namespace orvek {

namespace {

// What one read of a socket takes at a time; each read is stamped on its own.
constexpr qsizetype kReadChunk = 1000;

// Wall-clock milliseconds since the epoch, used as each read's receive time.
std::int64_t NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

// Base of both channel kinds. It keeps the worker to report through and the id that tags this
// link's frames and signals.
class LinkWorker::Channel : public QObject {
public:
    Channel(LinkWorker& worker, LinkId id) : QObject(&worker), m_worker(worker), m_id(id) {}
    virtual void send(const std::vector<std::uint8_t>& frame) = 0;
    virtual void close() = 0;

protected:
    LinkWorker& m_worker;
    const LinkId m_id;
};

namespace {

class TcpChannel : public LinkWorker::Channel {
public:
    // The link and timer are children of the channel, so they are destroyed with it.
    TcpChannel(LinkWorker& worker, LinkId id, quint16 port, std::chrono::milliseconds connectTimeOut)
        : Channel(worker, id), m_link(new TcpLink(port, this, connectTimeOut)), m_reconnect(new QTimer(this))
    {
        m_reconnect->setObjectName("TIM_IPConnect");
        // A repeating timer that retries at kReconnectInterval until the link connects or is
        // closed.
        m_reconnect->setInterval(ReaderLinks::kReconnectInterval);
        connect(m_reconnect, &QTimer::timeout, this, &TcpChannel::attempt);
        connect(m_link, &TcpLink::stateChanged, this, &TcpChannel::stateChanged);
        connect(m_link, &TcpLink::dataAvailable, this, &TcpChannel::read);
    }

    void connectTo(const QString& address)
    {
        // The address is kept for later attempts, and m_wanted marks that the link should be kept
        // up.
        m_address = address;
        m_wanted = true;
        m_link->connectTo(address);
    }

    void send(const std::vector<std::uint8_t>& frame) override
    {
        // Only a connected link takes a frame, and it is wrapped by EncodeEnvelope first. Not
        // connected, or a refused send, reports sendFailed.
        const bool taken = m_link->state() == TcpLink::State::Connected &&
                           m_link->send(QByteArray::fromStdString(EncodeEnvelope(frame)));
        if (!taken) m_worker.report([id = m_id](ReaderLinks& links) { emit links.sendFailed(id); });
    }

    void close() override
    {
        // Clearing m_wanted first stops the Closed state that close() causes from starting the
        // reconnect timer again.
        m_wanted = false;
        m_reconnect->stop();
        m_link->close();
    }

private:
    void attempt()
    {
        const TcpLink::State state = m_link->state();
        // A retry is skipped while a lookup or connection is under way or the link is already
        // connected.
        if (state == TcpLink::State::Connecting || state == TcpLink::State::Connected ||
            state == TcpLink::State::DnsLookup)
            return;
        m_link->connectTo(m_address);
    }

    void stateChanged(TcpLink::State, TcpLink::State state)
    {
        // A new connection resets the receiver, so bytes left from the previous connection do not
        // start a frame.
        if (state == TcpLink::State::Connected) {
            m_receiver.Reset();
            m_reconnect->stop();
        } else if (state == TcpLink::State::Closed && m_wanted && !m_reconnect->isActive()) {
            m_reconnect->start();
        }
        // Waiting frames go out first, so they reach ReaderLinks before this state change.
        m_worker.flush();
        // The end reason and text are read now on this thread and carried by value.
        m_worker.report([id = m_id, state, reason = m_link->endReason(), text = m_link->endText()](ReaderLinks& links) {
            emit links.tcpStateChanged(id, state, reason, text);
        });
    }

    // Reads at most the budget; the link announces the rest again on the loop's next turn.
    void read()
    {
        std::vector<ReceivedFrame> accepted;
        // Stops at kReadBudget bytes, when nothing is available, or on an empty read. With 2500
        // bytes available, chunks of 1000, 1000 and 500 are each stamped on their own.
        for (qint64 read = 0; read < ReaderLinks::kReadBudget && m_link->bytesAvailable() > 0;) {
            const QByteArray text = m_link->receive(kReadChunk);
            if (text.isEmpty()) break;
            const std::int64_t receivedMs = NowMs();
            read += text.size();
            m_receiver.Feed(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), accepted);
            // accept empties accepted, so the same vector is reused for the next chunk.
            m_worker.accept(m_id, receivedMs, accepted);
        }
    }

    TcpLink* m_link;
    QTimer* m_reconnect;
    TcpReceiver m_receiver;
    QString m_address;
    bool m_wanted = false;
};

class SerialChannel : public LinkWorker::Channel {
public:
    SerialChannel(LinkWorker& worker, LinkId id)
        : Channel(worker, id), m_link(new SerialLink(this)), m_idle(new QTimer(this))
    {
        m_idle->setObjectName("TIM_outRx");
        // Single-shot: each read restarts or stops it, so it fires only after a pause with bytes
        // still held.
        m_idle->setSingleShot(true);
        m_idle->setInterval(ReaderLinks::kSerialIdleTimeOut);
        connect(m_idle, &QTimer::timeout, this, &SerialChannel::idle);
        connect(m_link, &SerialLink::rxChar, this, &SerialChannel::read);
        // Each port event flushes waiting frames before reporting, keeping frames ahead of the
        // event.
        connect(m_link, &SerialLink::opened, this, [this] {
            m_worker.flush();
            m_worker.report([id = m_id](ReaderLinks& links) { emit links.serialOpened(id); });
        });
        connect(m_link, &SerialLink::closed, this, [this] {
            m_worker.flush();
            m_worker.report([id = m_id](ReaderLinks& links) { emit links.serialClosed(id); });
        });
        connect(m_link, &SerialLink::deviceLost, this, [this](const QString& errorText) {
            m_worker.flush();
            m_worker.report([id = m_id, errorText](ReaderLinks& links) { emit links.serialLost(id, errorText); });
        });
    }

    void open(const QString& location)
    {
        // Reopening starts from an empty receiver and a stopped timer, so nothing from the
        // previous port joins a frame.
        m_receiver.Reset();
        m_idle->stop();
        if (const std::optional<QString> error = m_link->open(location))
            m_worker.report([id = m_id, text = *error](ReaderLinks& links) { emit links.serialOpenFailed(id, text); });
    }

    void send(const std::vector<std::uint8_t>& frame) override
    {
        // Unlike TCP, serial frames are written as given, with no envelope.
        const QByteArray bytes(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
        if (!m_link->write(bytes)) m_worker.report([id = m_id](ReaderLinks& links) { emit links.sendFailed(id); });
    }

    void close() override
    {
        m_idle->stop();
        m_link->close();
    }

private:
    // Reads at most the budget; the port signals only new arrivals, so the rest is read on
    // the loop's next turn.
    void read()
    {
        const QByteArray bytes = m_link->read(ReaderLinks::kReadBudget);
        if (!bytes.isEmpty()) {
            // Only a read that returned bytes moves the time idle() stamps with.
            m_lastReadMs = NowMs();
            std::vector<ReceivedFrame> accepted;
            m_receiver.Feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())),
                            accepted);
            if (m_receiver.TimerShouldRun())
                m_idle->start();
            else
                m_idle->stop();
            m_worker.accept(m_id, m_lastReadMs, accepted);
        }
        // If bytes remain past the budget, one read is queued on the event loop. m_readQueued
        // keeps several from stacking up.
        if (m_link->bytesWaiting() > 0 && !m_readQueued) {
            m_readQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before reading so that this read can queue the next one.
                    m_readQueued = false;
                    read();
                },
                Qt::QueuedConnection);
        }
    }

    // The frame's last byte came with the last read, before the pause that ends it.
    void idle()
    {
        std::vector<ReceivedFrame> accepted;
        // The time-out hands out whatever the receiver held as frames.
        m_receiver.TimeOut(accepted);
        m_worker.accept(m_id, m_lastReadMs, accepted);
    }

    SerialLink* m_link;
    QTimer* m_idle;
    SerialReceiver m_receiver;
    // Time of the last non-empty read.
    std::int64_t m_lastReadMs = 0;
    // True while a follow-up read waits on the event loop.
    bool m_readQueued = false;
};

}  // namespace

LinkWorker::LinkWorker(ReaderLinks& links, std::chrono::milliseconds connectTimeOut)
    : m_links(links), m_connectTimeOut(connectTimeOut), m_flushTimer(new QTimer(this))
{
    // A single-shot timer, so frames wait at most kBatchDelay after the first one is batched.
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(ReaderLinks::kBatchDelay);
    connect(m_flushTimer, &QTimer::timeout, this, &LinkWorker::flush);
}

LinkWorker::~LinkWorker() = default;

void LinkWorker::connectTcp(LinkId link, const QString& address, quint16 port)
{
    // map::emplace does nothing when the key exists, so an old channel with this id is closed and
    // removed first.
    closeLink(link);
    auto channel = std::make_unique<TcpChannel>(*this, link, port, m_connectTimeOut);
    // The reference is taken before the move, which leaves channel empty.
    TcpChannel& tcp = *channel;
    m_channels.emplace(link, std::move(channel));
    tcp.connectTo(address);
}

void LinkWorker::openSerial(LinkId link, const QString& location)
{
    closeLink(link);
    auto channel = std::make_unique<SerialChannel>(*this, link);
    SerialChannel& serial = *channel;
    m_channels.emplace(link, std::move(channel));
    serial.open(location);
}

void LinkWorker::closeLink(LinkId link)
{
    const auto found = m_channels.find(link);
    if (found == m_channels.end()) return;
    // The channel is closed before erase destroys it.
    found->second->close();
    m_channels.erase(found);
}

void LinkWorker::send(LinkId link, const std::vector<std::uint8_t>& frame)
{
    const auto found = m_channels.find(link);
    if (found == m_channels.end()) {
        // An unknown or closed link still gets an answer, sendFailed.
        report([link](ReaderLinks& links) { emit links.sendFailed(link); });
        return;
    }
    found->second->send(frame);
}

void LinkWorker::closeAll()
{
    // The pending batch is dropped, not flushed.
    m_flushTimer->stop();
    // A link destroyed without close() says nothing.
    m_channels.clear();
    m_batch.clear();
}

void LinkWorker::accept(LinkId link, std::int64_t receivedMs, std::vector<ReceivedFrame>& frames)
{
    // Frames are moved into the batch, and the caller's vector is cleared so it can be reused.
    for (ReceivedFrame& frame : frames) m_batch.push_back(StampedFrame{link, receivedMs, std::move(frame)});
    frames.clear();
    // The timer is started only if idle, so the delay counts from the first waiting frame.
    // Reaching kLargeBatch hands the batch over at once.
    if (m_batch.size() >= ReaderLinks::kLargeBatch)
        flush();
    else if (!m_batch.empty() && !m_flushTimer->isActive())
        m_flushTimer->start();
}

void LinkWorker::report(std::function<void(ReaderLinks&)> emitSignal)
{
    // A queued call runs on m_links' thread, and calls queued from this thread run in the order
    // made.
    QMetaObject::invokeMethod(
        &m_links, [&links = m_links, emitSignal = std::move(emitSignal)] { emitSignal(links); }, Qt::QueuedConnection);
}

void LinkWorker::flush()
{
    // Stopped because flush can also be reached before the timer fires.
    m_flushTimer->stop();
    if (m_batch.empty()) return;
    FrameBatch batch;
    // swap leaves m_batch empty for new frames, and the lambda then owns the handed-over batch.
    batch.swap(m_batch);
    report([batch = std::move(batch)](ReaderLinks& links) { emit links.framesArrived(batch); });
}

}  // namespace orvek
