#pragma once

#include "simulator/SimulatorOptions.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace orvek {

class ReaderHost;

// Runs the simulated readers the options ask for (--readers), each with its own links, on
// one clock and one event loop.
class SimulatorHost : public QObject {
    Q_OBJECT
public:
    // Announcements ("listening on ...", "pty ...", "flood: ...") go to out, one per line;
    // what a fault did on purpose ("skipped progressive N") to notes.
    SimulatorHost(const SimulatorOptions& options, std::ostream& out, std::ostream& notes, QObject* parent = nullptr);
    ~SimulatorHost() override;

    // Opens every reader's links: first the TCP servers, then the pseudo-terminals, each in
    // reader order. The reason when one cannot be opened.
    std::optional<std::string> start();

    std::size_t readerCount() const { return m_readers.size(); }
    // Of reader index, from 0.
    quint16 tcpPort(std::size_t index = 0) const;
    std::string ptyPath(std::size_t index = 0) const;

    // Reports and passings are looked for this often.
    static constexpr std::chrono::milliseconds kTick{100};

private:
    void tick();

    SimulatorOptions m_options;
    QElapsedTimer m_clock;
    QTimer m_ticker;
    // Declared after the clock they read, so they are destroyed before it.
    std::vector<std::unique_ptr<ReaderHost>> m_readers;
};

}  // namespace orvek
