/*
 * Tests for ReaderLinks, which reads frames from readers over TCP and serial links off the test's
 * thread and hands them back in batches through framesArrived. ThreadedReader plays a TCP reader
 * on its own std::thread with raw sockets, and ReaderLinksSerialTest gives each serial test a pty
 * whose master end acts as the reader. Arrivals records every delivered frame along with the time
 * of its handover, and every TCP state change, in order. The tests check that frames are stamped
 * when read rather than when delivered, that a flooding link does not hold up another, that TCP
 * links reconnect until closed and send enveloped frames, and that serial failures are reported.
 */
#include "links/ReaderLinks.h"

#include "protocol/Envelope.h"
#include "protocol/SentFrame.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace orvek {
namespace {

using namespace std::chrono_literals;

// The upper bound for every wait in these tests; a passing test usually finishes each wait well
// before it.
constexpr int kWaitMs = 10000;

std::int64_t NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// A command frame with a one-byte payload, framed by BuildFrame for the given reader.
std::vector<std::uint8_t> CommandFrame(std::uint8_t code, std::uint8_t readerId = 1)
{
    return BuildFrame(std::vector<std::uint8_t>{code}, readerId).bytes;
}

// A status report as a reader sends it; temperature tells the reports apart.
std::vector<std::uint8_t> StatusReport(std::uint8_t temperature, std::uint8_t readerId = 1)
{
    const std::vector<std::uint8_t> payload{24, 5, 5, 14, 7, 9, 0, 0, 0, 1, 3, 40, 0, 21, 118, 0, temperature, 2};
    // The sum covers 0x51, the reader id and the payload, but not the leading 0x00.
    std::uint32_t sum = 0x51u + readerId;
    std::vector<std::uint8_t> frame{0x00, 0x51, readerId};
    for (const std::uint8_t byte : payload) {
        sum += byte;
        frame.push_back(byte);
    }
    // Appends the sum as four bytes, most significant first: with temperature 25 and reader 1 the
    // sum is 356, so the bytes are 00 00 01 64.
    for (const int shift : {24, 16, 8, 0}) frame.push_back(static_cast<std::uint8_t>(sum >> shift));
    frame.push_back(0x0D);
    frame.push_back(0x0A);
    return frame;
}

// A reader played on its own thread with plain sockets, so it writes on time whatever the
// test's (the window's) thread is doing.
class ThreadedReader {
public:
    // Binds loopback port 0 so the system picks a free port, which getsockname then reads back;
    // the backlog of 1 is enough for the single link.
    ThreadedReader()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~ThreadedReader()
    {
        // Joining before closing keeps the client socket open until the writer is done with it;
        // the join blocks until the writer returns.
        if (m_thread.joinable()) m_thread.join();
        if (m_client >= 0) ::close(m_client);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

    // Accepts the link, then runs write(socket) on the reader's thread.
    template <typename Writer>
    void run(Writer write)
    {
        // accept blocks on the reader's thread until ReaderLinks connects; m_client is written
        // there and read in the destructor only after the join.
        m_thread = std::thread([this, write] {
            m_client = ::accept(m_listener, nullptr, nullptr);
            if (m_client >= 0) write(m_client);
        });
    }

    // Loops because send may take only part of the text, and gives up on the first error or
    // zero-byte send; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
    static void WriteAll(int socket, const std::string& text)
    {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t written = ::send(socket, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (written <= 0) return;
            done += static_cast<std::size_t>(written);
        }
    }

private:
    int m_listener = -1;
    int m_client = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

// Everything a ReaderLinks reported, in order.
struct Arrivals {
    explicit Arrivals(ReaderLinks& links)
    {
        QObject::connect(&links, &ReaderLinks::framesArrived, [this](const FrameBatch& batch) {
            const std::int64_t now = NowMs();
            for (const StampedFrame& frame : batch) {
                frames.push_back(frame);
                // One handover time is recorded per frame, so handedOverMs[i] belongs to
                // frames[i].
                handedOverMs.push_back(now);
            }
        });
        QObject::connect(&links, &ReaderLinks::tcpStateChanged,
                         [this](LinkId link, TcpLink::State state, TcpLink::EndReason reason, const QString&) {
                             tcpStates.push_back({link, state, reason});
                         });
    }
    std::size_t onLink(LinkId link) const
    {
        return static_cast<std::size_t>(std::count_if(
            frames.begin(), frames.end(), [link](const StampedFrame& frame) { return frame.link == link; }));
    }
    // Looks through every recorded change, not only the latest, so a state that has since passed
    // still counts.
    bool reached(LinkId link, TcpLink::State state) const
    {
        return std::any_of(tcpStates.begin(), tcpStates.end(),
                           [&](const auto& entry) { return entry.link == link && entry.state == state; });
    }

    struct TcpState {
        LinkId link;
        TcpLink::State state;
        TcpLink::EndReason reason;
    };
    std::vector<StampedFrame> frames;
    std::vector<std::int64_t> handedOverMs;
    std::vector<TcpState> tcpStates;
};

// The reader writes three reports about 300 ms apart while the test thread sleeps for 1300 ms;
// each stamp must be within 150 ms after its write and before the sleep ended, which is possible
// only if reading happened on another thread.
TEST(ReaderLinksTest, StampsFramesWhenReadWhileTheWindowsThreadIsBlocked)
{
    ThreadedReader reader;
    std::atomic<std::int64_t> writtenMs[3] = {0, 0, 0};
    reader.run([&writtenMs](int socket) {
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(300ms);
            writtenMs[i] = NowMs();
            ThreadedReader::WriteAll(socket, EncodeEnvelope(StatusReport(static_cast<std::uint8_t>(20 + i))));
        }
    });
    ReaderLinks links;
    Arrivals arrivals(links);
    links.connectTcp(7, "127.0.0.1", reader.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals.reached(7, TcpLink::State::Connected); }, kWaitMs));

    // The window is busy for longer than the reader takes to write all three.
    std::this_thread::sleep_for(1300ms);
    const std::int64_t unblockedMs = NowMs();
    // Frames reach Arrivals only once qWaitFor runs the event loop again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals.frames.size() == 3; }, kWaitMs));
    for (int i = 0; i < 3; ++i) {
        const StampedFrame& frame = arrivals.frames[static_cast<std::size_t>(i)];
        EXPECT_EQ(frame.link, 7);
        EXPECT_EQ(frame.frame.bytes, StatusReport(static_cast<std::uint8_t>(20 + i)));
        // Stamped when read, not when the window got round to it.
        EXPECT_GE(frame.receivedMs, writtenMs[i].load());
        EXPECT_LT(frame.receivedMs - writtenMs[i].load(), 150) << "frame " << i;
        EXPECT_LT(frame.receivedMs, unblockedMs);
    }
}

TEST(ReaderLinksTest, AFloodingLinkDoesNotHoldUpAnother)
{
    ThreadedReader flooder;
    ThreadedReader quiet;
    std::atomic<bool> stopFlood = false;
    flooder.run([&stopFlood](int socket) {
        // The flood is 64 KiB blocks of 'x' sent without pause, which never form a valid envelope.
        const std::string noise(64 * 1024, 'x');
        while (!stopFlood) ThreadedReader::WriteAll(socket, noise);
    });
    std::atomic<std::int64_t> quietWrittenMs = 0;
    quiet.run([&quietWrittenMs](int socket) {
        std::this_thread::sleep_for(500ms);
        quietWrittenMs = NowMs();
        ThreadedReader::WriteAll(socket, EncodeEnvelope(StatusReport(30, 2)));
    });
    ReaderLinks links;
    Arrivals arrivals(links);
    links.connectTcp(0, "127.0.0.1", flooder.port());
    links.connectTcp(1, "127.0.0.1", quiet.port());

    // The result is held rather than asserted at once, so the flood stops and link 0 closes even
    // when the wait fails; otherwise the flooder's loop would never end and its destructor's join
    // would hang.
    const bool arrived = QTest::qWaitFor([&] { return arrivals.onLink(1) == 1; }, kWaitMs);
    stopFlood = true;
    links.closeLink(0);
    ASSERT_TRUE(arrived);
    const auto found = std::find_if(arrivals.frames.begin(), arrivals.frames.end(),
                                    [](const StampedFrame& frame) { return frame.link == 1; });
    // The same index finds the frame's handover time, since handedOverMs runs parallel to frames.
    const auto index = static_cast<std::size_t>(found - arrivals.frames.begin());
    EXPECT_EQ(found->frame.bytes, StatusReport(30, 2));
    EXPECT_LT(found->receivedMs - quietWrittenMs.load(), 150);
    // Within one batch of its arrival, though the other link never stopped.
    EXPECT_LE(arrivals.handedOverMs[index] - found->receivedMs,
              std::chrono::milliseconds(ReaderLinks::kBatchDelay).count() + 150);
}

TEST(ReaderLinksTest, ReconnectsUntilClosedAndSendsEnveloped)
{
    // Listening and then closing yields a port that is free but refuses connections until the
    // server listens on it again.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    server.close();

    ReaderLinks links;
    Arrivals arrivals(links);
    links.connectTcp(3, "127.0.0.1", port);
    // The first attempt must end as Closed with reason Refused before the server reappears.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(arrivals.tcpStates.begin(), arrivals.tcpStates.end(), [](const auto& entry) {
                return entry.state == TcpLink::State::Closed && entry.reason == TcpLink::EndReason::Refused;
            });
        },
        kWaitMs));

    // The reader appears: the next attempt finds it.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals.reached(3, TcpLink::State::Connected); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kWaitMs));
    QTcpSocket* peer = server.nextPendingConnection();

    links.send(3, CommandFrame(1));
    const QByteArray expected = QByteArray::fromStdString(EncodeEnvelope(CommandFrame(1)));
    QByteArray seen;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Reads are accumulated because the envelope may arrive in several pieces.
            seen += peer->readAll();
            return seen.size() >= expected.size();
        },
        kWaitMs));
    EXPECT_EQ(seen, expected);

    QSignalSpy failures(&links, &ReaderLinks::sendFailed);
    // Link 9 was never opened, so the send fails, and the link id is the first argument of
    // sendFailed.
    links.send(9, CommandFrame(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.size() == 1; }, kWaitMs));
    EXPECT_EQ(failures.at(0).at(0).value<LinkId>(), 9);

    // Closed here: reported once, and no attempt follows.
    links.closeLink(3);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return arrivals.tcpStates.back().state == TcpLink::State::Closed &&
                   arrivals.tcpStates.back().reason == TcpLink::EndReason::ClosedHere;
        },
        kWaitMs));
    // Waits one full reconnect interval plus 500 ms; an empty pending queue after that shows that
    // no new attempt was made.
    QTest::qWait(static_cast<int>(std::chrono::milliseconds(ReaderLinks::kReconnectInterval).count()) + 500);
    EXPECT_FALSE(server.hasPendingConnections());
}

class ReaderLinksSerialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int slave = -1;
        char name[256] = {};
        // The slave end is closed right away because ReaderLinks opens it again by path, while the
        // master stays open as the reader's side.
        ASSERT_EQ(::openpty(&m_master, &slave, name, nullptr, nullptr), 0) << std::strerror(errno);
        ::close(slave);
        m_slavePath = QString::fromLocal8Bit(name);
    }
    void TearDown() override
    {
        if (m_master >= 0) ::close(m_master);
    }
    // Writes bytes [from, to) of the frame, asserting that all of them were written.
    void writeMaster(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to)
    {
        ASSERT_EQ(::write(m_master, bytes.data() + from, to - from), static_cast<ssize_t>(to - from));
    }

    int m_master = -1;
    QString m_slavePath;
};

TEST_F(ReaderLinksSerialTest, FrameInPiecesArrivesOnceStampedAtItsLastByte)
{
    ReaderLinks links;
    Arrivals arrivals(links);
    QSignalSpy opened(&links, &ReaderLinks::serialOpened);
    links.openSerial(2, m_slavePath);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 1; }, kWaitMs));

    const std::vector<std::uint8_t> frame = StatusReport(25);
    // The first 4 bytes go alone, and the rest follow 100 ms later, so ReaderLinks must join the
    // two pieces and stamp the frame no earlier than the second write.
    writeMaster(frame, 0, 4);
    QTest::qWait(100);
    const std::int64_t lastPieceMs = NowMs();
    writeMaster(frame, 4, frame.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals.frames.size() == 1; }, kWaitMs));
    EXPECT_EQ(arrivals.frames[0].link, 2);
    EXPECT_EQ(arrivals.frames[0].frame.bytes, frame);
    EXPECT_GE(arrivals.frames[0].receivedMs, lastPieceMs);
    // The 600 ms of quiet shows that the pieces yielded no second or partial frame.
    QTest::qWait(600);
    EXPECT_EQ(arrivals.frames.size(), 1u);

    QSignalSpy closed(&links, &ReaderLinks::serialClosed);
    links.closeLink(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.size() == 1; }, kWaitMs));
}

TEST_F(ReaderLinksSerialTest, StampsFramesWhenReadWhileTheWindowsThreadIsBlocked)
{
    ReaderLinks links;
    Arrivals arrivals(links);
    QSignalSpy opened(&links, &ReaderLinks::serialOpened);
    links.openSerial(4, m_slavePath);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 1; }, kWaitMs));

    std::atomic<std::int64_t> writtenMs[3] = {0, 0, 0};
    // The same timing check as the TCP test, with a thread writing the reports to the pty master.
    std::thread reader([this, &writtenMs] {
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(300ms);
            const std::vector<std::uint8_t> frame = StatusReport(static_cast<std::uint8_t>(20 + i));
            writtenMs[i] = NowMs();
            if (::write(m_master, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return;
        }
    });
    // The test thread sleeps while the writer runs; the join comes afterwards, so all three writes
    // fall inside the blocked time.
    std::this_thread::sleep_for(1300ms);
    reader.join();
    const std::int64_t unblockedMs = NowMs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals.frames.size() == 3; }, kWaitMs));
    for (int i = 0; i < 3; ++i) {
        const StampedFrame& frame = arrivals.frames[static_cast<std::size_t>(i)];
        EXPECT_EQ(frame.frame.bytes, StatusReport(static_cast<std::uint8_t>(20 + i)));
        EXPECT_GE(frame.receivedMs, writtenMs[i].load());
        EXPECT_LT(frame.receivedMs - writtenMs[i].load(), 150) << "frame " << i;
        EXPECT_LT(frame.receivedMs, unblockedMs);
    }
}

TEST_F(ReaderLinksSerialTest, PortThatCannotOpenAndDeviceThatGoesAreReported)
{
    ReaderLinks links;
    QSignalSpy failed(&links, &ReaderLinks::serialOpenFailed);
    links.openSerial(1, "/dev/orvek-no-such-port");
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.size() == 1; }, kWaitMs));
    // The second argument of serialOpenFailed is the error message, which names the path.
    EXPECT_EQ(failed.at(0).at(1).toString(), "Specified device not found (/dev/orvek-no-such-port).");

    QSignalSpy opened(&links, &ReaderLinks::serialOpened);
    QSignalSpy lost(&links, &ReaderLinks::serialLost);
    links.openSerial(1, m_slavePath);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 1; }, kWaitMs));
    ::close(m_master);
    // Reset so TearDown does not close the descriptor a second time.
    m_master = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost.size() == 1; }, kWaitMs));
    EXPECT_EQ(lost.at(0).at(0).value<LinkId>(), 1);
}

}  // namespace
}  // namespace orvek
