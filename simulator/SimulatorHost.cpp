/*
 * Builds one ReaderHost for each requested reader and drives them all from one elapsed-time clock
 * and one ticker. Every reader gets the same civil start clock, read once from the host's local
 * time. start() starts the clock, opens links and starts the ticker last, and each tick calls
 * every reader's tick in order. Only when the ticker runs do readers produce periodic reports.
 */
#include "simulator/SimulatorHost.h"

#include "simulator/ReaderHost.h"

#include <QDateTime>
#include <QHostAddress>

namespace orvek {

namespace {

// The host's local time as the reader's civil clock.
std::chrono::sys_time<std::chrono::milliseconds> LocalClockNow()
{
    using namespace std::chrono;
    // The local date and time fields are copied into a sys_time with no zone conversion, so the
    // result reads as local civil time.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    const sys_days day{year_month_day{year{date.year()}, month{static_cast<unsigned>(date.month())},
                                      std::chrono::day{static_cast<unsigned>(date.day())}}};
    return day + hours{time.hour()} + minutes{time.minute()} + seconds{time.second()} + milliseconds{time.msec()};
}

}  // namespace

SimulatorHost::SimulatorHost(const SimulatorOptions& options, std::ostream& out, std::ostream& notes, QObject* parent)
    : QObject(parent), m_options(options)
{
    // Read once, so every reader's clock starts from the same moment.
    const auto startClock = LocalClockNow();
    for (int index = 0; index < options.readers; ++index) {
        ReaderSetup setup = SetupOfReader(options, index);
        setup.reader.startClock = startClock;
        // One reader speaks as before; among several, each says which it is.
        std::string suffix = options.readers > 1 ? " (reader " + std::to_string(index + 1) + ")" : std::string();
        // Each reader holds a reference to the shared elapsed timer, which start() starts.
        m_readers.push_back(std::make_unique<ReaderHost>(options, setup, std::move(suffix), m_clock, out, notes));
    }
    m_ticker.setInterval(kTick);
    connect(&m_ticker, &QTimer::timeout, this, &SimulatorHost::tick);
}

SimulatorHost::~SimulatorHost() = default;

std::optional<std::string> SimulatorHost::start()
{
    // Started before any link opens, so elapsed time counts from here.
    m_clock.start();
    if (m_options.listen) {
        QHostAddress address;
        // setAddress accepts only a literal IP address, not a host name.
        if (!address.setAddress(QString::fromStdString(m_options.listenAddress))) {
            return "bad --listen address '" + m_options.listenAddress + "': expected an IP address";
        }
        for (const auto& reader : m_readers) {
            // Stops at the first failure. Readers already listening stay open.
            if (std::optional<std::string> error = reader->listen(address)) return error;
        }
    }
    if (m_options.pty) {
        for (const auto& reader : m_readers) {
            if (std::optional<std::string> error = reader->openPty()) return error;
        }
    }
    // Started last, and only after every requested link opened.
    m_ticker.start();
    return std::nullopt;
}

// at() throws std::out_of_range for an index past the last reader.
quint16 SimulatorHost::tcpPort(std::size_t index) const { return m_readers.at(index)->tcpPort(); }

std::string SimulatorHost::ptyPath(std::size_t index) const { return m_readers.at(index)->ptyPath(); }

void SimulatorHost::tick()
{
    for (const auto& reader : m_readers) reader->tick();
}

}  // namespace orvek
