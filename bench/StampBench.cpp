// How true the time stamp of a received frame is while the window is busy, for the two ways of
// reading a reader link, one after the other in one run: on the window's thread (a TcpLink and
// a TcpReceiver handled there, each frame stamped when the handler gets to it, as the window
// used to), and on the I/O thread (ReaderLinks, each frame stamped where its bytes are read).
// A reader on its own thread writes 360 passings a second over loopback TCP, noting the wall
// clock of each write; the window's thread sleeps 1 s in every 5. Each frame's stamp is matched
// to its write by the passing's progressive. Target: I/O thread p99 <= 2 ms, max <= 10 ms.

#include "bench/SecondsOption.h"
#include "decoding/ReportFields.h"
#include "links/ReaderLinks.h"
#include "links/TcpLink.h"
#include "protocol/Envelope.h"
#include "protocol/TcpReceiver.h"
#include "simulator/SimulatedReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvek {
namespace {

using namespace std::chrono_literals;

constexpr int kPassingsPerSecond = 360;
constexpr int kDefaultSeconds = 60;
constexpr int kMostSeconds = 3600;
constexpr auto kBlockEvery = 5s;
constexpr auto kBlockFor = 1s;
// What the window's handler read per notification, and per receive.
constexpr qsizetype kReceivePerNotification = 64 * 1024;
constexpr qsizetype kReceiveChunk = 1000;
constexpr auto kAcceptWait = 10s;
constexpr auto kProgressCheck = 50ms;
// Once the reader has written everything, this long without the last frame ends the wait.
constexpr auto kQuietWait = 5s;
constexpr std::uint8_t kPassingCode = 80;
constexpr double kTargetP99Ms = 2;
constexpr double kTargetMaxMs = 10;
constexpr std::int64_t kNotReceived = std::numeric_limits<std::int64_t>::min();

std::int64_t NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

std::int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::chrono::nanoseconds DueAfterStart(std::size_t index)
{
    return std::chrono::nanoseconds(static_cast<std::int64_t>(index) * 1'000'000'000 / kPassingsPerSecond);
}

// The passing reports as the reader simulator makes them, enveloped for TCP; the n-th (from 0)
// carries progressive n + 1.
std::vector<std::string> PassingEnvelopes(std::size_t count)
{
    ReaderSettings settings;
    settings.startClock = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    SimulatedReader reader(settings);
    std::vector<std::string> envelopes;
    envelopes.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        envelopes.push_back(EncodeEnvelope(
            reader.FloodPassing(std::chrono::duration_cast<SimulatedReader::Elapsed>(DueAfterStart(i)))));
    return envelopes;
}

std::optional<std::uint32_t> Progressive(const ReceivedFrame& frame)
{
    const std::vector<std::uint8_t>& bytes = frame.bytes;
    if (bytes.size() < report_clock::kProgressive + 4 || bytes[1] != kPassingCode) return std::nullopt;
    std::uint32_t progressive = 0;
    for (std::size_t i = 0; i < 4; ++i) progressive = progressive << 8 | bytes[report_clock::kProgressive + i];
    return progressive;
}

// A reader on its own thread with a plain socket, so it writes on time whatever the window's
// thread is doing: it accepts one link and writes every envelope at its due time, noting the
// wall clock as each write starts.
class LoopbackReader {
public:
    explicit LoopbackReader(const std::vector<std::string>& envelopes)
        : m_envelopes(envelopes), m_writtenUs(envelopes.size())
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            m_finished = true;
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackReader()
    {
        if (m_thread.joinable()) m_thread.join();
        if (m_client >= 0) ::close(m_client);
        if (m_listener >= 0) ::close(m_listener);
    }
    LoopbackReader(const LoopbackReader&) = delete;
    LoopbackReader& operator=(const LoopbackReader&) = delete;

    quint16 port() const { return m_port; }
    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    // Both valid once finished().
    std::size_t written() const { return m_written; }
    const std::vector<std::int64_t>& writtenUs() const { return m_writtenUs; }

private:
    void serve()
    {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(std::chrono::milliseconds(kAcceptWait).count())) == 1)
            m_client = ::accept(m_listener, nullptr, nullptr);
        if (m_client >= 0) {
            // Each frame leaves when written, not when Nagle lets it.
            const int on = 1;
            ::setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            const auto start = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < m_envelopes.size(); ++i) {
                std::this_thread::sleep_until(start + DueAfterStart(i));
                m_writtenUs[i] = NowUs();
                if (!writeAll(m_envelopes[i])) break;
                m_written = i + 1;
            }
        }
        m_finished.store(true, std::memory_order_release);
    }

    bool writeAll(std::string_view text) const
    {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t sent = ::send(m_client, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            done += static_cast<std::size_t>(sent);
        }
        return true;
    }

    const std::vector<std::string>& m_envelopes;
    std::vector<std::int64_t> m_writtenUs;
    std::size_t m_written = 0;
    int m_listener = -1;
    int m_client = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

// The stamp each passing got, by progressive, as the window's thread is handed it.
class Arrivals {
public:
    explicit Arrivals(std::size_t passings) : m_stampMs(passings, kNotReceived) {}

    void take(const ReceivedFrame& frame, std::int64_t stampMs)
    {
        ++m_received;
        const std::optional<std::uint32_t> progressive = Progressive(frame);
        if (!progressive || *progressive == 0 || *progressive > m_stampMs.size()) return;
        std::int64_t& stamp = m_stampMs[*progressive - 1];
        if (stamp == kNotReceived) ++m_distinct;
        stamp = stampMs;
    }

    std::size_t received() const { return m_received; }
    std::size_t distinct() const { return m_distinct; }
    const std::vector<std::int64_t>& stampMs() const { return m_stampMs; }

private:
    std::vector<std::int64_t> m_stampMs;
    std::size_t m_received = 0;
    std::size_t m_distinct = 0;
};

// The window as it was: its own thread handles the link's data, and a frame is stamped when
// the handler gets to it.
class WindowThreadReceiver {
public:
    WindowThreadReceiver(quint16 port, Arrivals& arrivals) : m_link(port), m_arrivals(arrivals)
    {
        QObject::connect(&m_link, &TcpLink::dataAvailable, &m_link, [this] { read(); });
        m_link.connectTo("127.0.0.1");
    }

private:
    void read()
    {
        std::vector<ReceivedFrame> accepted;
        for (qint64 read = 0; read < kReceivePerNotification && m_link.bytesAvailable() > 0;) {
            const QByteArray text = m_link.receive(kReceiveChunk);
            if (text.isEmpty()) break;
            read += text.size();
            m_receiver.Feed(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), accepted);
        }
        for (const ReceivedFrame& frame : accepted) m_arrivals.take(frame, NowMs());
    }

    TcpLink m_link;
    TcpReceiver m_receiver;
    Arrivals& m_arrivals;
};

// The I/O thread: frames come stamped, in batches.
class IoThreadReceiver {
public:
    IoThreadReceiver(quint16 port, Arrivals& arrivals)
    {
        QObject::connect(&m_links, &ReaderLinks::framesArrived, &m_links, [&arrivals](const FrameBatch& batch) {
            for (const StampedFrame& stamped : batch) arrivals.take(stamped.frame, stamped.receivedMs);
        });
        m_links.connectTcp(0, "127.0.0.1", port);
    }

private:
    ReaderLinks m_links;
};

struct Row {
    const char* design = "";
    std::size_t sent = 0;
    std::size_t received = 0;
    std::size_t lost = 0;
    int blocks = 0;
    // Stamp minus write time, ms, ascending.
    std::vector<double> errorsMs;

    std::size_t over(double limitMs) const
    {
        return static_cast<std::size_t>(errorsMs.end() - std::upper_bound(errorsMs.begin(), errorsMs.end(), limitMs));
    }
    // Nearest rank.
    double percentile(double share) const
    {
        const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(errorsMs.size())));
        return errorsMs[std::max<std::size_t>(rank, 1) - 1];
    }
};

// Runs the window's event loop while the reader writes, sleeping on the window's thread for
// kBlockFor every kBlockEvery, until every passing is in or the reader has been done kQuietWait.
int RunWindow(const LoopbackReader& reader, const Arrivals& arrivals, std::size_t passings)
{
    QEventLoop loop;
    int blocks = 0;
    QTimer block;
    block.setTimerType(Qt::PreciseTimer);
    block.setInterval(kBlockEvery);
    QObject::connect(&block, &QTimer::timeout, [&] {
        if (reader.finished()) return;
        std::this_thread::sleep_for(kBlockFor);
        ++blocks;
    });
    std::optional<std::chrono::steady_clock::time_point> writtenAt;
    QTimer progress;
    progress.setInterval(kProgressCheck);
    QObject::connect(&progress, &QTimer::timeout, [&] {
        if (!reader.finished()) return;
        const auto now = std::chrono::steady_clock::now();
        if (!writtenAt) writtenAt = now;
        if (arrivals.distinct() >= std::min(reader.written(), passings) || now - *writtenAt > kQuietWait) loop.quit();
    });
    block.start();
    progress.start();
    loop.exec();
    return blocks;
}

template <typename Receiver>
Row Measure(const char* design, const std::vector<std::string>& envelopes)
{
    LoopbackReader reader(envelopes);
    Arrivals arrivals(envelopes.size());
    Row row;
    row.design = design;
    {
        Receiver receiver(reader.port(), arrivals);
        row.blocks = RunWindow(reader, arrivals, envelopes.size());
    }
    row.sent = reader.written();
    row.received = arrivals.received();
    for (std::size_t i = 0; i < row.sent; ++i) {
        const std::int64_t stampMs = arrivals.stampMs()[i];
        if (stampMs == kNotReceived)
            ++row.lost;
        else
            row.errorsMs.push_back(static_cast<double>(stampMs * 1000 - reader.writtenUs()[i]) / 1000.0);
    }
    std::sort(row.errorsMs.begin(), row.errorsMs.end());
    return row;
}

void PrintRow(const Row& row)
{
    std::printf("%-16s %7zu %9zu %5zu %7d", row.design, row.sent, row.received, row.lost, row.blocks);
    if (row.errorsMs.empty())
        std::printf(" %9s %9s %9s %9s %9s\n", "-", "-", "-", "-", "-");
    else
        std::printf(" %9.3f %9.3f %9.3f %9.3f %9zu\n", row.errorsMs.front(), row.percentile(0.5), row.percentile(0.99),
                    row.errorsMs.back(), row.over(kTargetMaxMs));
}

}  // namespace
}  // namespace orvek

int main(int argc, char** argv)
{
    using namespace orvek;
    int seconds = kDefaultSeconds;
    if (!ParseSeconds(argc, argv, seconds, kMostSeconds)) {
        std::fprintf(stderr, "usage: bench_stamp [--seconds N]  (seconds per design, 1 to %d, default %d)\n",
                     kMostSeconds, kDefaultSeconds);
        return 2;
    }
    QCoreApplication application(argc, argv);

    const std::vector<std::string> envelopes =
        PassingEnvelopes(static_cast<std::size_t>(seconds) * static_cast<std::size_t>(kPassingsPerSecond));
    double load[3] = {};
    const bool loadKnown = ::getloadavg(load, 3) == 3;
    std::printf("%d passings/s over 127.0.0.1 for %d s per design; the window's thread sleeps %lld s every %lld s\n",
                kPassingsPerSecond, seconds, static_cast<long long>(kBlockFor.count()),
                static_cast<long long>(kBlockEvery.count()));
    std::printf("machine: %u cores", std::thread::hardware_concurrency());
    if (loadKnown) std::printf(", load average %.2f %.2f %.2f before the run", load[0], load[1], load[2]);
    std::printf("\nerror = stamp (whole ms) - write time (us); a stamp truncates, so down to -1 ms is expected\n\n");

    const Row windowThread = Measure<WindowThreadReceiver>("window's thread", envelopes);
    const Row ioThread = Measure<IoThreadReceiver>("I/O thread", envelopes);

    const std::string overTarget = "> " + std::to_string(static_cast<int>(kTargetMaxMs)) + " ms";
    std::printf("%-16s %7s %9s %5s %7s %9s %9s %9s %9s %9s\n", "design", "sent", "received", "lost", "blocks", "min ms",
                "p50 ms", "p99 ms", "max ms", overTarget.c_str());
    PrintRow(windowThread);
    PrintRow(ioThread);

    const bool met = !ioThread.errorsMs.empty() && ioThread.percentile(0.99) <= kTargetP99Ms &&
                     ioThread.errorsMs.back() <= kTargetMaxMs;
    std::printf("\ntarget: I/O thread p99 <= %.0f ms and max <= %.0f ms: %s\n", kTargetP99Ms, kTargetMaxMs,
                met ? "met" : "NOT MET");
    const bool lost = windowThread.lost > 0 || ioThread.lost > 0 || windowThread.sent != envelopes.size() ||
                      ioThread.sent != envelopes.size();
    if (lost) std::printf("FRAMES LOST OR NOT SENT\n");
    return lost ? 1 : 0;
}
