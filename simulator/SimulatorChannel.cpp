/*
 * Carries a simulated reader's bytes over one link. Incoming bytes go to a command-frame reader,
 * and each frame it completes is passed to the frame handler. Outgoing frames are queued as writes
 * and pumped out as fast as the link takes them. The base class owns the queue, the count of
 * queued bytes, the split pause and the close-after-writing request, while each subclass supplies
 * how to write, how to wait for room and how to close. PtyChannel uses a non-blocking
 * pseudo-terminal master and re-arms a write notifier when a write is cut short, and TcpChannel
 * hands bytes to its socket.
 */
#include "simulator/SimulatorChannel.h"

#include <QSocketNotifier>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace orvek {

SimulatorChannel::SimulatorChannel(QObject* parent) : QObject(parent)
{
    // Single-shot: when the pause ends, the paused flag clears and pump() resumes with the write
    // that waited.
    m_pause.setSingleShot(true);
    m_pause.setInterval(kSplitPause);
    connect(&m_pause, &QTimer::timeout, this, [this] {
        m_paused = false;
        pump();
    });
}

void SimulatorChannel::send(const std::vector<std::string>& writes)
{
    for (std::size_t i = 0; i < writes.size(); ++i) {
        // Every write after the first of one call is marked to pause first. With writes {"AB",
        // "CD", "EF"}, "AB" goes at once, "CD" goes kSplitPause later, and "EF" goes kSplitPause
        // after "CD" is fully written.
        m_queue.push_back({writes[i], i > 0});
        m_queued += static_cast<qint64>(writes[i].size());
    }
    pump();
}

void SimulatorChannel::closeWhenWritten()
{
    m_closeWhenWritten = true;
    pump();
}

// Bytes still in this queue plus what the link's system buffer holds.
qint64 SimulatorChannel::backlog() const { return m_queued + systemBacklog(); }

void SimulatorChannel::frames(const std::vector<FrameBytes>& received)
{
    for (const FrameBytes& frame : received) {
        // With no handler set, the frames are dropped.
        if (m_handler) m_handler(*this, frame);
    }
}

void SimulatorChannel::pump()
{
    while (!m_queue.empty() && !m_paused) {
        Write& next = m_queue.front();
        // The flag is cleared before pausing, so when the timer fires the same write goes out at
        // once instead of pausing again.
        if (next.pauseBefore) {
            next.pauseBefore = false;
            m_paused = true;
            m_pause.start();
            return;
        }
        const qint64 taken = writeBytes(next.bytes.data(), static_cast<qint64>(next.bytes.size()));
        // A failed link drops everything queued, so backlog() falls to the system's part, and the
        // link is closed.
        if (taken < 0) {
            m_queue.clear();
            m_queued = 0;
            closeLink();
            return;
        }
        // A short write keeps the rest at the front. For example, 10 bytes with 4 taken leaves 6,
        // lowers the count by 4, and waits for the link to take more before pumping again.
        m_queued -= taken;
        next.bytes.erase(0, static_cast<std::size_t>(taken));
        if (!next.bytes.empty()) {
            waitWritable();
            return;
        }
        m_queue.pop_front();
    }
    // Only once every queued write has gone. The flag is cleared so the close is asked for once.
    if (m_queue.empty() && m_closeWhenWritten) {
        m_closeWhenWritten = false;
        closeWhenDelivered();
    }
}

TcpChannel::TcpChannel(QTcpSocket* socket, QObject* parent) : SimulatorChannel(parent), m_socket(socket)
{
    // Parented to the channel, so the socket is deleted with it.
    m_socket->setParent(this);
    connect(m_socket, &QIODevice::readyRead, this, &TcpChannel::read);
    connect(m_socket, &QIODevice::bytesWritten, this, &SimulatorChannel::writable);
    connect(m_socket, &QAbstractSocket::disconnected, this, &SimulatorChannel::finished);
}

void TcpChannel::read()
{
    std::vector<FrameBytes> received;
    const QByteArray text = m_socket->readAll();
    // One read may complete several frames or none. A partial frame stays in the reader for the
    // next read.
    m_reader.Feed(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), received);
    frames(received);
}

qint64 TcpChannel::writeBytes(const char* data, qint64 size)
{
    // A socket that is no longer connected counts as a failed link, so pump() drops the queue.
    if (m_socket->state() != QAbstractSocket::ConnectedState) return -1;
    return m_socket->write(data, size);
}

qint64 TcpChannel::systemBacklog() const { return m_socket->bytesToWrite(); }

void TcpChannel::closeLink()
{
    // Sends what is queued, then closes; disconnected() follows.
    m_socket->disconnectFromHost();
}

PtyChannel* PtyChannel::open(QObject* parent, std::string& error)
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    // Raw mode at 115200 baud, so bytes cross the terminal unchanged in both directions.
    termios raw{};
    ::cfmakeraw(&raw);
    ::cfsetispeed(&raw, B115200);
    ::cfsetospeed(&raw, B115200);
    // openpty writes the slave device's path into name, which becomes slavePath().
    if (::openpty(&master, &slave, name, &raw, nullptr) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return nullptr;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    return new PtyChannel(master, slave, name, parent);
}

PtyChannel::PtyChannel(int master, int slave, std::string slavePath, QObject* parent)
    : SimulatorChannel(parent),
      m_master(master),
      m_slave(slave),
      m_slavePath(std::move(slavePath)),
      m_readNotifier(new QSocketNotifier(master, QSocketNotifier::Read, this)),
      m_writeNotifier(new QSocketNotifier(master, QSocketNotifier::Write, this))
{
    // Off until a write is cut short. Left on, it would fire whenever the master has room.
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyChannel::read);
    // Disables itself after firing, so each short write waits for one wake-up, and then resumes
    // the queue.
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] {
        m_writeNotifier->setEnabled(false);
        emit writable();
        pump();
    });
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdle);
    // Fires kIdle after the last read that left a partial frame held, letting the reader judge it.
    connect(&m_idle, &QTimer::timeout, this, [this] {
        std::vector<FrameBytes> received;
        m_reader.TimeOut(received);
        frames(received);
    });
    m_drain.setInterval(kDrainCheck);
    connect(&m_drain, &QTimer::timeout, this, [this] {
        int waiting = 0;
        // Closes once the slave side has no unread bytes, once the query fails, or once the checks
        // run out: 100 checks every 20 ms give at most about 2 s.
        if (::ioctl(m_slave, FIONREAD, &waiting) != 0 || waiting == 0 || --m_drainChecksLeft <= 0) closeLink();
    });
}

// Closes the descriptors without emitting finished().
PtyChannel::~PtyChannel() { closeDescriptors(); }

void PtyChannel::read()
{
    char buffer[4096];
    const ssize_t count = ::read(m_master, buffer, sizeof buffer);
    // Nothing to read now. End of file or any other error closes the link.
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (count <= 0) {
        closeLink();
        return;
    }
    std::vector<FrameBytes> received;
    m_reader.Feed(std::span(reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(count)), received);
    // Each read restarts the idle timer while a partial frame is held, and stops it once nothing
    // is held.
    if (m_reader.Holding()) {
        m_idle.start();
    } else {
        m_idle.stop();
    }
    frames(received);
}

qint64 PtyChannel::writeBytes(const char* data, qint64 size)
{
    if (m_master < 0) return -1;
    const ssize_t count = ::write(m_master, data, static_cast<std::size_t>(size));
    if (count >= 0) return count;
    // A full buffer reports 0 taken, so pump() waits for the write notifier. Other errors report a
    // failed link.
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

void PtyChannel::waitWritable()
{
    if (m_master >= 0) m_writeNotifier->setEnabled(true);
}

void PtyChannel::closeLink()
{
    // Already closed: this guard makes finished() emit once.
    if (m_master < 0) return;
    closeDescriptors();
    emit finished();
}

void PtyChannel::closeWhenDelivered()
{
    if (m_master < 0) return;
    m_drainChecksLeft = kDrainChecks;
    m_drain.start();
}

void PtyChannel::closeDescriptors()
{
    m_drain.stop();
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    m_idle.stop();
    // Both ends are closed and marked -1, so later writes fail and later closes do nothing.
    if (m_master >= 0) ::close(m_master);
    if (m_slave >= 0) ::close(m_slave);
    m_master = -1;
    m_slave = -1;
}

}  // namespace orvek
