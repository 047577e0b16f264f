/*
 * Hosts one simulated reader on its links: listen and openPty create the TCP server and the
 * pseudo-terminal, and addChannel hooks each link so incoming frames go to
 * SimulatedReader::Receive and its replies back to that link. tick, driven from outside, collects
 * the reader's due reports and broadcasts them to every registered link. Every outgoing frame
 * passes through sendTo, which applies the fault injector and the per-link close-after count.
 * m_sentFrames is the registry of live links; a link leaves it in onFinished, and several loops
 * recheck it because sending can end a link. An optional flood of passings goes to the first link
 * that arrives, paced by that link's backlog.
 */
#include "simulator/ReaderHost.h"

#include "simulator/SimulatorChannel.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace orvek {

ReaderHost::ReaderHost(const SimulatorOptions& options, const ReaderSetup& setup, std::string suffix,
                       const QElapsedTimer& clock, std::ostream& out, std::ostream& notes)
    : m_options(options),
      m_listenPort(setup.listenPort),
      m_linkPath(setup.linkPath),
      m_suffix(std::move(suffix)),
      m_clock(clock),
      m_out(out),
      m_notes(notes),
      m_reader(setup.reader),
      m_faults(options.faults, setup.reader.seed)
{
}

ReaderHost::~ReaderHost()
{
    // Only a link this host made is removed.
    if (m_linkMade) ::unlink(m_linkPath.c_str());
}

std::optional<std::string> ReaderHost::listen(const QHostAddress& address)
{
    m_server = new QTcpServer(this);
    if (!m_server->listen(address, m_listenPort)) {
        return "cannot listen on " + m_options.listenAddress + ":" + std::to_string(m_listenPort) + ": " +
               m_server->errorString().toStdString();
    }
    // Drains every pending connection, since one signal can stand for several.
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) addChannel(new TcpChannel(socket, this));
    });
    m_out << "listening on " << m_options.listenAddress << ':' << m_server->serverPort() << std::endl;
    return std::nullopt;
}

std::optional<std::string> ReaderHost::openPty() { return makePty({}); }

quint16 ReaderHost::tcpPort() const { return m_server != nullptr ? m_server->serverPort() : 0; }

std::string ReaderHost::ptyPath() const { return m_pty != nullptr ? m_pty->slavePath() : std::string(); }

SimulatedReader::Elapsed ReaderHost::elapsed() const { return SimulatedReader::Elapsed(m_clock.elapsed()); }

std::optional<std::string> ReaderHost::makePty(std::string_view announcementSuffix)
{
    std::string error;
    m_pty = PtyChannel::open(this, error);
    if (m_pty == nullptr) return error;
    // With a link path, the pty's device path is also published as a symbolic link there.
    if (!m_linkPath.empty()) {
        const QFileInfo existing(QString::fromStdString(m_linkPath));
        // Only a link of ours is replaced, never a file.
        if (existing.exists() && !existing.isSymLink())
            return "--link " + m_linkPath + " exists and is no symbolic link";
        // A dangling link does not count as existing, so it also reaches here and is replaced.
        if (existing.isSymLink()) ::unlink(m_linkPath.c_str());
        if (::symlink(m_pty->slavePath().c_str(), m_linkPath.c_str()) != 0) {
            return "cannot make the link " + m_linkPath + ": " + std::strerror(errno);
        }
        m_linkMade = true;
    }
    addChannel(m_pty);
    // The first opening passes an empty suffix; reopenings after a cut pass the reader's suffix.
    m_out << "pty " << m_pty->slavePath() << announcementSuffix << std::endl;
    return std::nullopt;
}

void ReaderHost::addChannel(SimulatorChannel* channel)
{
    // Registering the link with a zero count makes it eligible for reports and for sendTo.
    m_sentFrames[channel] = 0;
    channel->setFrameHandler([this](SimulatorChannel& from, const FrameBytes& frame) { onFrame(from, frame); });
    connect(channel, &SimulatorChannel::finished, this, [this, channel] { onFinished(channel); });
    connect(channel, &SimulatorChannel::writable, this, [this, channel] {
        if (channel == m_floodTarget) feedFlood();
    });
    // The flood runs once per host, on the first link added while it has not yet run.
    if (m_options.flood && m_floodTarget == nullptr && !m_floodDone) startFlood(channel);
}

void ReaderHost::onFrame(SimulatorChannel& channel, const FrameBytes& frame)
{
    for (const FrameBytes& reply : m_reader.Receive(frame, elapsed())) sendTo(channel, reply);
}

void ReaderHost::onFinished(SimulatorChannel* channel)
{
    // The link leaves the registry first, so sends still under way skip it; deleteLater keeps the
    // pointer valid for the comparisons below.
    m_sentFrames.erase(channel);
    if (channel == m_floodTarget) {
        m_out << "flood: " << m_floodSent << " of " << *m_options.flood << " passings sent before the link closed"
              << m_suffix << std::endl;
        m_floodTarget = nullptr;
        m_floodDone = true;
    }
    channel->deleteLater();
    if (channel == m_pty) {
        m_pty = nullptr;
        // A serial line that was cut: a new device takes its place.
        if (std::optional<std::string> error = makePty(m_suffix))
            m_out << "cannot reopen the pty: " << *error << m_suffix << std::endl;
    }
}

void ReaderHost::tick()
{
    const std::vector<FrameBytes> reports = m_reader.Advance(elapsed());
    // Passings the reader chose to lose are noted before any reports are sent.
    for (const std::uint32_t progressive : m_reader.TakeSkippedProgressives())
        m_notes << "skipped progressive " << progressive << m_suffix << std::endl;
    if (reports.empty()) return;
    std::vector<SimulatorChannel*> channels;
    // A snapshot of the links, because sending can end a link and erase it from m_sentFrames while
    // this loop runs.
    for (const auto& [channel, sent] : m_sentFrames) channels.push_back(channel);
    for (SimulatorChannel* channel : channels) {
        for (const FrameBytes& report : reports) {
            // Rechecked per report: a link that fills to kMostBacklog or leaves the registry
            // mid-batch gets no more of this batch.
            if (channel->backlog() < kMostBacklog && m_sentFrames.count(channel) != 0) sendTo(*channel, report);
        }
    }
}

void ReaderHost::sendTo(SimulatorChannel& channel, const FrameBytes& frame)
{
    auto sent = m_sentFrames.find(&channel);
    // Frames after --close-after on this connection are not sent: it is closing.
    if (sent == m_sentFrames.end() || (m_options.closeAfter && sent->second >= *m_options.closeAfter)) return;
    channel.send(m_faults.Writes(frame, channel.encoding()));
    if (m_options.closeAfter && ++sent->second == *m_options.closeAfter) channel.closeWhenWritten();
}

void ReaderHost::startFlood(SimulatorChannel* channel)
{
    m_floodTarget = channel;
    m_floodSent = 0;
    // Times the flood from its first passing to a drained link.
    m_floodClock.start();
    feedFlood();
}

void ReaderHost::feedFlood()
{
    if (m_floodTarget == nullptr) return;
    const std::uint64_t wanted = *m_options.flood;
    // Tops the link up to kFloodBacklog; the writable signal calls back in for more, so the flood
    // goes at the link's pace.
    while (m_floodSent < wanted && m_floodTarget->backlog() < kFloodBacklog && m_sentFrames.count(m_floodTarget) != 0) {
        sendTo(*m_floodTarget, m_reader.FloodPassing(elapsed()));
        ++m_floodSent;
    }
    // Finished only once every passing is queued and the link has written them all.
    if (m_floodSent == wanted && m_floodTarget->backlog() == 0) {
        m_out << "flood: " << m_floodSent << " passings sent in " << m_floodClock.elapsed() << " ms" << m_suffix
              << std::endl;
        m_floodTarget = nullptr;
        m_floodDone = true;
    }
}

}  // namespace orvek
