// Several readers into the real console window, shown and recording its session: one simulator
// process plays 1, 4 and then 16 readers, each sending 360 passings a second over loopback TCP,
// for the given seconds per count. The first reader is connected through the address field and
// "Connetti", the others as added readers connected at start. For each count: the frames
// received, the passings lost per reader (gaps in its progressives), the process's CPU time per
// frame (the links' I/O thread included; the simulator is another process), the longest gap
// between two ticks of a 10 ms timer on the window's thread, and how long a frame takes from its
// arrival stamp to its line in the traffic log model; at the end, the log's memory per frame.

#include "bench/SecondsOption.h"
#include "console/log/TrafficLogModel.h"
#include "console/log/TrafficLogView.h"
#include "console/window/Settings.h"
#include "decoding/ReportFields.h"
#include "tests/e2e/ConsoleDriver.h"
#include "tests/e2e/ReaderSimulator.h"
#include "tests/support/TempSettings.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvek {
namespace {

using namespace std::chrono_literals;

constexpr int kPassingsPerSecond = 360;
constexpr int kReaderCounts[] = {1, 4, 16};
constexpr int kDefaultSeconds = 60;
constexpr int kMostSeconds = 3600;
constexpr auto kTick = 10ms;
constexpr qint64 kLongGapMs = 50;
// Every reader's first frames, and the window settling after its links came up, before measuring.
constexpr int kEveryReaderUpMs = 30000;
constexpr int kWarmUpMs = 2000;
// After the simulator stops, this long without a new frame: everything sent is in the log.
constexpr int kQuietMs = 1000;
constexpr int kDrainMs = 15000;
constexpr std::uint8_t kPassingCode = 80;
constexpr std::uint8_t kResentPassingCode = 90;
constexpr double kTargetCpuRatio = 1.2;
constexpr double kTargetP99Ms = 100;
constexpr double kTargetBytesPerFrame = 52 + 2;

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double Percentile(const std::vector<std::int64_t>& sorted, double share)
{
    if (sorted.empty()) return 0;
    return static_cast<double>(sorted[static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1))]);
}

// Watches the rows the log model inserts: which readers have been heard from, and while
// measuring, for each received frame, the milliseconds from its arrival stamp (taken on the I/O
// thread) to the insertion that made its line a row of the model.
class ArrivalProbe {
public:
    explicit ArrivalProbe(const TrafficLogModel& log) : m_log(log)
    {
        m_connection = QObject::connect(&log, &QAbstractItemModel::rowsInserted,
                                        [this](const QModelIndex&, int, int last) { inserted(last); });
    }
    ~ArrivalProbe() { QObject::disconnect(m_connection); }

    ArrivalProbe(const ArrivalProbe&) = delete;
    ArrivalProbe& operator=(const ArrivalProbe&) = delete;

    std::size_t readersHeard() const { return m_links.size(); }
    void setMeasuring(bool measuring) { m_measuring = measuring; }
    std::vector<std::int64_t>& delaysMs() { return m_delaysMs; }

private:
    // Nothing is filtered: the rows up to last hold every frame up to last's.
    void inserted(int last)
    {
        const std::size_t lastFrame = m_log.frameOfRow(last);
        const std::int64_t nowMs = QDateTime::currentMSecsSinceEpoch();
        for (; m_nextFrame <= lastFrame; ++m_nextFrame) {
            if (m_log.frameKind(m_nextFrame) != TrafficLogModel::Kind::Received) continue;
            m_links.insert(m_log.frameLink(m_nextFrame));
            if (m_measuring) m_delaysMs.push_back(nowMs - m_log.frameMsecs(m_nextFrame));
        }
    }

    const TrafficLogModel& m_log;
    QMetaObject::Connection m_connection;
    std::size_t m_nextFrame = 0;
    std::set<std::uint16_t> m_links;
    bool m_measuring = false;
    std::vector<std::int64_t> m_delaysMs;
};

// The longest gap between two ticks of a timer on the window's thread while it runs.
class StallProbe {
public:
    StallProbe()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(kTick);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const qint64 gap = m_sinceTick.restart();
            m_longestGapMs = std::max(m_longestGapMs, gap);
            m_longGaps += gap > kLongGapMs;
        });
        m_sinceTick.start();
        m_ticker.start();
    }

    qint64 longestGapMs() const { return m_longestGapMs; }
    int longGaps() const { return m_longGaps; }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    qint64 m_longestGapMs = 0;
    int m_longGaps = 0;
};

struct Row {
    int readers = 0;
    bool failed = false;
    std::size_t measuredFrames = 0;  // received (stamped) while measuring
    std::size_t measuredPassings = 0;
    std::size_t loggedFrames = 0;  // received in the whole run
    std::vector<long long> lostPerReader;
    double cpuUsPerFrame = 0;
    qint64 longestGapMs = 0;
    int longGaps = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
    double logBytesPerFrame = 0;

    long long lost() const
    {
        long long total = 0;
        for (const long long lost : lostPerReader) total += lost;
        return total;
    }
};

// The simulator's ports, one "listening on" line per reader, in reader order.
std::vector<quint16> ListeningPorts(test::ReaderSimulator& simulator)
{
    static const QRegularExpression listening("^listening on [0-9.]+:([0-9]+)$", QRegularExpression::MultilineOption);
    std::vector<quint16> ports;
    for (QRegularExpressionMatchIterator it = listening.globalMatch(simulator.output()); it.hasNext();)
        ports.push_back(it.next().captured(1).toUShort());
    return ports;
}

bool IsPassing(std::span<const std::uint8_t> frame)
{
    return frame.size() >= report_clock::kProgressive + 4 &&
           (frame[1] == kPassingCode || frame[1] == kResentPassingCode);
}

// Passings missing between each reader's first and last progressive in the log, by link.
std::vector<long long> LostPassings(const TrafficLogModel& log, int readers)
{
    std::vector<std::vector<std::uint32_t>> progressives(static_cast<std::size_t>(readers));
    for (std::size_t frame = 0; frame < log.frameCount(); ++frame) {
        const std::span<const std::uint8_t> bytes = log.frameBytes(frame);
        const std::size_t link = log.frameLink(frame);
        if (log.frameKind(frame) != TrafficLogModel::Kind::Received || link >= progressives.size() || !IsPassing(bytes))
            continue;
        std::uint32_t progressive = 0;
        for (std::size_t i = 0; i < 4; ++i) progressive = progressive << 8 | bytes[report_clock::kProgressive + i];
        progressives[link].push_back(progressive);
    }
    std::vector<long long> lost;
    for (std::vector<std::uint32_t>& seen : progressives) {
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        // A reader never heard from lost everything; counted as one so that it shows.
        lost.push_back(seen.empty() ? 1
                                    : static_cast<long long>(seen.back() - seen.front() + 1) -
                                          static_cast<long long>(seen.size()));
    }
    return lost;
}

Row Measure(int readers, int seconds)
{
    Row row;
    row.readers = readers;
    row.failed = true;
    test::ReaderSimulator simulator;
    if (!simulator.start({"--readers", QString::number(readers), "--listen", "127.0.0.1:0", "--passings-per-second",
                          QString::number(kPassingsPerSecond)})) {
        std::fprintf(stderr, "bench_readers: %d readers: %s\n", readers, qPrintable(simulator.failure()));
        return row;
    }
    if (!QTest::qWaitFor([&] { return ListeningPorts(simulator).size() == static_cast<std::size_t>(readers); },
                         test::ReaderSimulator::kStartMs)) {
        std::fprintf(stderr, "bench_readers: the simulator named %zu ports for %d readers\n",
                     ListeningPorts(simulator).size(), readers);
        return row;
    }
    const std::vector<quint16> ports = ListeningPorts(simulator);

    // The first reader is the one of the address field; the others come from the settings.
    std::vector<StoredReader> added;
    for (int reader = 1; reader < readers; ++reader)
        added.push_back({QString("Lettore %1").arg(reader + 1),
                         false,
                         "127.0.0.1",
                         ports[static_cast<std::size_t>(reader)],
                         {},
                         true});
    {
        Settings settings;
        settings.setRecordSessions(true);
        settings.setAddedReaders(added);
    }

    test::ConsoleDriver console(ports.front());
    auto& log = *qobject_cast<TrafficLogModel*>(console.window().findChild<TrafficLogView*>("TRV_rx")->model());
    ArrivalProbe arrivals(log);
    console.tickConnect();
    if (!QTest::qWaitFor([&] { return arrivals.readersHeard() == static_cast<std::size_t>(readers); },
                         kEveryReaderUpMs)) {
        std::fprintf(stderr, "bench_readers: %d readers: only %zu heard from\n", readers, arrivals.readersHeard());
        return row;
    }
    QTest::qWait(kWarmUpMs);

    // The window's own event loop runs, as in the console; nothing polls in between.
    const std::int64_t startMs = QDateTime::currentMSecsSinceEpoch();
    const double cpuBefore = ProcessCpuSeconds();
    arrivals.setMeasuring(true);
    {
        StallProbe stalls;
        QEventLoop loop;
        QTimer::singleShot(std::chrono::seconds(seconds), &loop, &QEventLoop::quit);
        loop.exec();
        row.longestGapMs = stalls.longestGapMs();
        row.longGaps = stalls.longGaps();
    }
    const double cpuSeconds = ProcessCpuSeconds() - cpuBefore;
    const std::int64_t endMs = QDateTime::currentMSecsSinceEpoch();
    arrivals.setMeasuring(false);

    simulator.stop();
    std::size_t framesSeen = 0;
    QElapsedTimer sinceNewFrame;
    sinceNewFrame.start();
    (void)QTest::qWaitFor(
        [&] {
            if (log.frameCount() != framesSeen) {
                framesSeen = log.frameCount();
                sinceNewFrame.restart();
            }
            return sinceNewFrame.elapsed() >= kQuietMs;
        },
        kDrainMs);
    log.flush();

    for (std::size_t frame = 0; frame < log.frameCount(); ++frame) {
        if (log.frameKind(frame) != TrafficLogModel::Kind::Received) continue;
        ++row.loggedFrames;
        if (log.frameMsecs(frame) < startMs || log.frameMsecs(frame) >= endMs) continue;
        ++row.measuredFrames;
        row.measuredPassings += IsPassing(log.frameBytes(frame));
    }
    row.lostPerReader = LostPassings(log, readers);
    row.cpuUsPerFrame = row.measuredFrames > 0 ? cpuSeconds * 1e6 / static_cast<double>(row.measuredFrames) : 0;
    std::vector<std::int64_t>& delays = arrivals.delaysMs();
    std::sort(delays.begin(), delays.end());
    row.p50Ms = Percentile(delays, 0.5);
    row.p99Ms = Percentile(delays, 0.99);
    row.maxMs = delays.empty() ? 0 : static_cast<double>(delays.back());
    row.logBytesPerFrame = static_cast<double>(log.memoryBytes()) / static_cast<double>(log.frameCount());
    row.failed = row.measuredFrames == 0;
    return row;
}

std::string LostText(const Row& row)
{
    if (row.lostPerReader.empty()) return "-";
    if (row.lost() == 0) return "0 of each";
    std::string text;
    for (std::size_t reader = 0; reader < row.lostPerReader.size(); ++reader) {
        if (row.lostPerReader[reader] == 0) continue;
        if (!text.empty()) text += ' ';
        text += std::to_string(reader + 1) + ':' + std::to_string(row.lostPerReader[reader]);
    }
    return text;
}

void PrintRow(const Row& row, int seconds)
{
    if (row.failed) {
        std::printf("%7d  did not run\n", row.readers);
        return;
    }
    std::printf("%7d %9zu %8.0f %8.0f %9zu %-12s %8.2f %7lld %6d %7.0f %7.0f %7.0f %8.1f\n", row.readers,
                row.measuredFrames, static_cast<double>(row.measuredFrames) / seconds,
                static_cast<double>(row.measuredPassings) / seconds / row.readers, row.loggedFrames,
                LostText(row).c_str(), row.cpuUsPerFrame, static_cast<long long>(row.longestGapMs), row.longGaps,
                row.p50Ms, row.p99Ms, row.maxMs, row.logBytesPerFrame);
}

const char* Verdict(bool met) { return met ? "met" : "NOT MET"; }

}  // namespace
}  // namespace orvek

int main(int argc, char** argv)
{
    using namespace orvek;
    int seconds = kDefaultSeconds;
    if (!ParseSeconds(argc, argv, seconds, kMostSeconds)) {
        std::fprintf(stderr,
                     "usage: bench_readers [--seconds N]  (seconds measured per reader count, 1 to %d, default %d)\n",
                     kMostSeconds, kDefaultSeconds);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window stores its settings and sessions when it closes; never in the user's own.
    test::UsePrivateSettingsLocation();
    QApplication application(argc, argv);

    double load[3] = {};
    const bool loadKnown = ::getloadavg(load, 3) == 3;
    std::printf(
        "1, 4 and 16 simulated readers, %d passings/s each over 127.0.0.1, %d s measured per count, into "
        "the shown window (Qt platform \"%s\") recording its session\n",
        kPassingsPerSecond, seconds, qPrintable(QGuiApplication::platformName()));
    std::printf("machine: %u cores", std::thread::hardware_concurrency());
    if (loadKnown) std::printf(", load average %.2f %.2f %.2f before the run", load[0], load[1], load[2]);
    std::printf(
        "\nCPU: this process (window and I/O threads), not the simulator; arrival: the I/O thread's stamp "
        "to the frame's row in the log model\n\n");

    std::vector<Row> rows;
    for (const int readers : kReaderCounts) rows.push_back(Measure(readers, seconds));

    std::printf("%7s %9s %8s %8s %9s %-12s %8s %7s %6s %7s %7s %7s %8s\n", "readers", "frames", "frames/s", "pass/s/r",
                "logged", "lost/reader", "CPU us/f", "gap ms", ">50ms", "p50 ms", "p99 ms", "max ms", "log B/f");
    for (const Row& row : rows) PrintRow(row, seconds);
    std::printf(
        "(frames: received, the readers' other reports besides passings included; pass/s/r: passings a "
        "second per reader;\n frames and CPU over the measured seconds; logged and lost over the whole run; lost by "
        "gaps in "
        "each reader's progressives)\n\n");

    const Row& one = rows.front();
    const Row& sixteen = rows.back();
    const bool ran = std::none_of(rows.begin(), rows.end(), [](const Row& row) { return row.failed; });
    if (ran) {
        const double worstP99 = std::max_element(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
                                    return a.p99Ms < b.p99Ms;
                                })->p99Ms;
        std::printf("target: CPU per frame at 16 readers <= %.1f x at 1: %.2f us against %.2f us: %s\n",
                    kTargetCpuRatio, sixteen.cpuUsPerFrame, kTargetCpuRatio * one.cpuUsPerFrame,
                    Verdict(sixteen.cpuUsPerFrame <= kTargetCpuRatio * one.cpuUsPerFrame));
        std::printf("target: arrival to log model p99 <= %.0f ms at every count: worst %.0f ms: %s\n", kTargetP99Ms,
                    worstP99, Verdict(worstP99 <= kTargetP99Ms));
        std::printf(
            "target: log memory per frame at 16 readers (the model's own accounting) about 52 B + 2 B: "
            "%.1f B: %s\n",
            sixteen.logBytesPerFrame, Verdict(sixteen.logBytesPerFrame <= kTargetBytesPerFrame));
    }
    const bool lost = std::any_of(rows.begin(), rows.end(), [](const Row& row) { return row.lost() > 0; });
    if (lost) std::printf("PASSINGS LOST\n");
    return ran && !lost ? 0 : 1;
}
