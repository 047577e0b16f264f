#include "links/TcpLink.h"

#include <QMetaObject>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

#ifdef Q_OS_UNIX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace orvek {

TcpLink::EndReason TcpLink::EndReasonFor(QAbstractSocket::SocketError error, bool wasConnected)
{
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return EndReason::Refused;
        case QAbstractSocket::SocketTimeoutError:
            return EndReason::TimedOut;
        case QAbstractSocket::RemoteHostClosedError:
            return EndReason::ClosedByReader;
        case QAbstractSocket::HostNotFoundError:
        case QAbstractSocket::NetworkError:
            return wasConnected ? EndReason::Lost : EndReason::Unreachable;
        default:
            // A connection that ends without an error of its own was ended by the other side.
            if (wasConnected) return error == QAbstractSocket::UnknownSocketError ? EndReason::ClosedByReader : EndReason::Lost;
            return EndReason::Unreachable;
    }
}

TcpLink::TcpLink(quint16 remotePort, QObject* parent, std::chrono::milliseconds connectTimeOut)
    : QObject(parent), m_socket(new QTcpSocket(this)), m_remotePort(remotePort), m_connectTimer(new QTimer(this))
{
    m_connectTimer->setSingleShot(true);
    m_connectTimer->setInterval(connectTimeOut);
    connect(m_connectTimer, &QTimer::timeout, this, &TcpLink::giveUpAttempt);
    connect(m_socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState socketState) {
        switch (socketState) {
            case QAbstractSocket::UnconnectedState:
                m_connectTimer->stop();
                if (m_endReason != EndReason::TimedOut) {
                    m_endReason = EndReasonFor(m_socket->error(), m_state == State::Connected);
                    m_endText = m_socket->errorString();
                }
                setState(State::Closed);
                break;
            case QAbstractSocket::HostLookupState:
                setState(State::DnsLookup);
                break;
            case QAbstractSocket::ConnectingState:
                m_connectTimer->start();
                setState(State::Connecting);
                break;
            case QAbstractSocket::ConnectedState:
                m_connectTimer->stop();
                applyKeepAlive();
                setState(State::Connected);
                break;
            case QAbstractSocket::BoundState:
                setState(State::Bound);
                break;
            case QAbstractSocket::ListeningState:
                setState(State::Listening);
                break;
            case QAbstractSocket::ClosingState:
                // The connection is still Connected for the owner until it is gone.
                break;
        }
    });
    connect(m_socket, &QIODevice::readyRead, this, &TcpLink::deliverData);
}

TcpLink::~TcpLink()
{
    // The owner is going away: closing now reports nothing.
    m_socket->disconnect(this);
    m_socket->abort();
}

void TcpLink::connectTo(const QString& address)
{
    // One attempt at a time; a second request while one runs or the link is up changes nothing.
    if (m_socket->state() != QAbstractSocket::UnconnectedState) return;
    m_endReason = EndReason::ClosedHere;
    m_endText.clear();
    m_socket->connectToHost(address, m_remotePort);
}

void TcpLink::close()
{
    m_connectTimer->stop();
    // What the socket reports while it closes is the console's own doing, not a fault.
    const QSignalBlocker quiet(m_socket);
    m_socket->abort();
    m_endReason = EndReason::ClosedHere;
    m_endText.clear();
    // The change to Closed is reported here, once, with its reason already set.
    setState(State::Closed);
}

bool TcpLink::send(const QByteArray& text)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState) return false;
    return m_socket->write(text) == text.size();
}

QByteArray TcpLink::receive(qsizetype maxSize)
{
    if (maxSize <= 0) return {};
    return m_socket->read(maxSize);
}

qint64 TcpLink::bytesAvailable() const { return m_socket->bytesAvailable(); }

void TcpLink::setState(State state)
{
    if (state == m_state) return;
    const State oldState = m_state;
    m_state = state;
    emit stateChanged(oldState, state);
}

void TcpLink::giveUpAttempt()
{
    m_endReason = EndReason::TimedOut;
    m_endText.clear();
    m_socket->abort();
}

void TcpLink::applyKeepAlive()
{
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#if defined(Q_OS_UNIX) && defined(TCP_KEEPIDLE) && defined(TCP_KEEPINTVL)
    // First probe after 6 s of silence, then one every 3 s; one unanswered probe, or data
    // unacknowledged for 9 s, ends the connection, so a box switched off or a cable pulled
    // shows within 10 s rather than the system's minutes.
    constexpr std::chrono::seconds kKeepAliveIdle{6};
    constexpr std::chrono::seconds kKeepAliveInterval{3};
    constexpr int kKeepAliveProbes = 1;
    constexpr std::chrono::milliseconds kUnacknowledgedLimit{9000};
    const auto descriptor = static_cast<int>(m_socket->socketDescriptor());
    if (descriptor < 0) return;
    const int idle = static_cast<int>(kKeepAliveIdle.count());
    const int interval = static_cast<int>(kKeepAliveInterval.count());
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveProbes, sizeof kKeepAliveProbes);
#ifdef TCP_USER_TIMEOUT
    const auto unacknowledged = static_cast<unsigned>(kUnacknowledgedLimit.count());
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledged, sizeof unacknowledged);
#endif
#endif
}

void TcpLink::deliverData()
{
    const qint64 before = m_socket->bytesAvailable();
    emit dataAvailable();
    const qint64 after = m_socket->bytesAvailable();
    if (after <= 0 || after >= before || m_redeliveryQueued) return;
    m_redeliveryQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_redeliveryQueued = false;
            if (m_socket->bytesAvailable() > 0) deliverData();
        },
        Qt::QueuedConnection);
}

}  // namespace orvek
