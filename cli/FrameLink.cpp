/*
 * Opens one serial or TCP link and turns its incoming bytes into ReceivedFrame values, which are
 * emitted through frameReceived. Serial bytes go through m_serialReceiver, and an idle timer ends
 * a frame after silence; TCP text goes through m_tcpReceiver. Both receivers append to m_frames,
 * which deliver() empties after each read. open must succeed before send does anything. send
 * writes serial frames raw and wraps TCP frames with EncodeEnvelope. closed is emitted when the
 * serial device is lost or the TCP link closes. ParseTcpTarget and TargetText convert targets to
 * and from text.
 */
#include "cli/FrameLink.h"

#include "commands/NumberText.h"
#include "links/SerialLink.h"
#include "links/TcpLink.h"
#include "protocol/Envelope.h"

#include <QEventLoop>
#include <QFile>

namespace orvek {

namespace {

// The serial receiver's idle time-out, as the console counts it.
constexpr std::chrono::milliseconds kSerialIdle{400};
// Upper limit on the bytes taken by one receive call in readTcp.
constexpr qsizetype kTcpReadSize = 1000;

}  // namespace

std::variant<LinkTarget, std::string> ParseTcpTarget(std::string_view text)
{
    LinkTarget target;
    target.kind = LinkTarget::Kind::Tcp;
    std::string_view host = text;
    // The port follows the last colon: "reader:4001" gives host "reader" and port 4001; without a
    // colon the port keeps LinkTarget's own value, and ":4001" is refused for having no host.
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        host = text.substr(0, colon);
        const std::optional<std::int64_t> port = ParseInteger(text.substr(colon + 1), 1, 65535);
        if (!port) return "bad port in '" + std::string(text) + "': expected a number from 1 to 65535";
        target.port = static_cast<quint16>(*port);
    }
    if (host.empty()) return "no host in '" + std::string(text) + "'";
    target.address = QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size()));
    return target;
}

std::string TargetText(const LinkTarget& target)
{
    // Serial paths are converted to local 8-bit with QFile::encodeName.
    if (target.kind == LinkTarget::Kind::Serial) return QFile::encodeName(target.devicePath).toStdString();
    return target.address.toStdString() + ':' + std::to_string(target.port);
}

FrameLink::FrameLink(QObject* parent) : QObject(parent)
{
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(kSerialIdle);
    // When the line has been silent for the interval, the receiver finishes what it holds, and the
    // finished frames are handed out.
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        m_serialReceiver.TimeOut(m_frames);
        deliver();
    });
}

FrameLink::~FrameLink() = default;

std::optional<std::string> FrameLink::open(const LinkTarget& target, std::chrono::milliseconds connectTimeout)
{
    if (target.kind == LinkTarget::Kind::Serial) {
        // Parented to this object, so it is deleted with the FrameLink; the receiver is reset only
        // after the device opens.
        m_serial = new SerialLink(this);
        connect(m_serial, &SerialLink::rxChar, this, &FrameLink::readSerial);
        connect(m_serial, &SerialLink::deviceLost, this, &FrameLink::closed);
        if (const std::optional<QString> error = m_serial->open(target.devicePath)) return error->toStdString();
        m_serialReceiver.Reset();
        return std::nullopt;
    }

    m_tcp = new TcpLink(target.port, this);
    const std::string where = target.address.toStdString() + ":" + std::to_string(target.port);
    // A local event loop blocks open until the link is connected or closed or the deadline fires,
    // while still handling Qt events.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QMetaObject::Connection waiting =
        connect(m_tcp, &TcpLink::stateChanged, &loop, [&loop](TcpLink::State, TcpLink::State state) {
            if (state == TcpLink::State::Connected || state == TcpLink::State::Closed) loop.quit();
        });
    m_tcp->connectTo(target.address);
    // If connectTo has already moved the link to Closed, the wait is skipped; otherwise a Closed
    // state change ends the wait early.
    if (m_tcp->state() != TcpLink::State::Closed) {
        deadline.start(connectTimeout);
        loop.exec();
    }
    disconnect(waiting);
    if (m_tcp->state() != TcpLink::State::Connected) {
        // A state other than Closed here means the link was still trying when the deadline fired.
        const bool timedOut = m_tcp->state() != TcpLink::State::Closed;
        m_tcp->close();
        return timedOut ? "no connection to " + where + " within " + std::to_string(connectTimeout.count()) + " ms"
                        : "cannot connect to " + where + " (refused or unreachable)";
    }
    m_tcpReceiver.Reset();
    // The data and close handlers are connected only after success, so nothing is read or reported
    // during the wait.
    connect(m_tcp, &TcpLink::dataAvailable, this, &FrameLink::readTcp);
    connect(m_tcp, &TcpLink::stateChanged, this, [this](TcpLink::State, TcpLink::State state) {
        if (state == TcpLink::State::Closed) emit closed();
    });
    // Data that came with the connection is not announced again.
    if (m_tcp->bytesAvailable() > 0) QMetaObject::invokeMethod(this, &FrameLink::readTcp, Qt::QueuedConnection);
    return std::nullopt;
}

bool FrameLink::send(std::span<const std::uint8_t> frame)
{
    if (m_serial != nullptr) {
        return m_serial->write(
            QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size())));
    }
    // Returns false when no link has been opened.
    if (m_tcp != nullptr) return m_tcp->send(QByteArray::fromStdString(EncodeEnvelope(frame)));
    return false;
}

void FrameLink::readTcp()
{
    // Reads in chunks of at most kTcpReadSize and delivers after each chunk; an empty read ends
    // the loop even if bytes are still counted as available.
    while (m_tcp->bytesAvailable() > 0) {
        const QByteArray text = m_tcp->receive(kTcpReadSize);
        if (text.isEmpty()) break;
        m_tcpReceiver.Feed(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), m_frames);
        deliver();
    }
}

void FrameLink::readSerial(qint64 count)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(std::max<qint64>(count, 0)));
    for (qint64 i = 0; i < count; ++i) bytes.push_back(m_serial->readChar());
    m_serialReceiver.Feed(bytes, m_frames);
    // The timer restarts at every arrival, so the idle interval counts from the last byte, and it
    // stops once the receiver no longer waits for more bytes.
    if (m_serialReceiver.TimerShouldRun()) {
        m_idleTimer.start();
    } else {
        m_idleTimer.stop();
    }
    deliver();
}

void FrameLink::deliver()
{
    // A handler may stop the program's loop; frames already read are still handed out.
    std::vector<ReceivedFrame> frames;
    // Swapping first means frames added while handlers run go to the next deliver call rather than
    // into this loop.
    frames.swap(m_frames);
    for (const ReceivedFrame& frame : frames) emit frameReceived(frame);
}

}  // namespace orvek
