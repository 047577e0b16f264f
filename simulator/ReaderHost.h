#pragma once

#include "simulator/FaultInjector.h"
#include "simulator/SimulatedReader.h"
#include "simulator/SimulatorOptions.h"

#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <string>

class QHostAddress;
class QTcpServer;

namespace orvek {

class SimulatorChannel;
class PtyChannel;

// One simulated reader and its links: a TCP server, a pseudo-terminal or both. Every frame
// the reader sends goes through its fault injector. Its links are its own, so a link that
// closes touches no other reader.
class ReaderHost : public QObject {
    Q_OBJECT
public:
    // clock is the simulation's elapsed time, shared by every reader. Lines printed after
    // the start end in suffix, so that one reader among several can be told.
    ReaderHost(const SimulatorOptions& options, const ReaderSetup& setup, std::string suffix,
               const QElapsedTimer& clock, std::ostream& out, std::ostream& notes);
    ~ReaderHost() override;

    // Each opens one link and announces it; the reason when it cannot be opened.
    std::optional<std::string> listen(const QHostAddress& address);
    std::optional<std::string> openPty();

    // Sends the reports due by now to every link.
    void tick();

    quint16 tcpPort() const;
    std::string ptyPath() const;

    // A link that holds this much unsent is not given more reports: nobody is reading.
    static constexpr qint64 kMostBacklog = 64 * 1024;
    // The flood keeps this much queued, so it goes as fast as the link takes it.
    static constexpr qint64 kFloodBacklog = 16 * 1024;

private:
    SimulatedReader::Elapsed elapsed() const;
    std::optional<std::string> makePty(std::string_view announcementSuffix);
    void addChannel(SimulatorChannel* channel);
    void onFrame(SimulatorChannel& channel, const FrameBytes& frame);
    void onFinished(SimulatorChannel* channel);
    void sendTo(SimulatorChannel& channel, const FrameBytes& frame);
    void startFlood(SimulatorChannel* channel);
    void feedFlood();

    SimulatorOptions m_options;
    std::uint16_t m_listenPort;
    std::string m_linkPath;
    std::string m_suffix;
    const QElapsedTimer& m_clock;
    std::ostream& m_out;
    std::ostream& m_notes;
    SimulatedReader m_reader;
    FaultInjector m_faults;
    QTcpServer* m_server = nullptr;
    PtyChannel* m_pty = nullptr;
    std::map<SimulatorChannel*, std::uint64_t> m_sentFrames;
    SimulatorChannel* m_floodTarget = nullptr;
    std::uint64_t m_floodSent = 0;
    QElapsedTimer m_floodClock;
    bool m_floodDone = false;
    bool m_linkMade = false;
};

}  // namespace orvek
