#include "links/TcpLink.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace orvek {
namespace {

using State = TcpLink::State;

// Upper bound for every event-loop wait; qWaitFor returns as soon as its condition holds, so
// passing tests end well before this.
constexpr int kWaitMs = 10000;

// One stateChanged emission, kept in emission order.
struct Change {
    State oldState;
    State newState;
};

// Connects link to server on 127.0.0.1 and gives back the reader's end, or nullptr.
QTcpSocket* ConnectTo(TcpLink& link, QTcpServer& server)
{
    // connectTo only starts the attempt, so the accept on the server and the link's Connected
    // state are each waited for.
    link.connectTo(QStringLiteral("127.0.0.1"));
    // Waiting for a pending connection first means nextPendingConnection hands back a socket
    // rather than nullptr.
    if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kWaitMs)) return nullptr;
    QTcpSocket* peer = server.nextPendingConnection();
    // Returning nullptr on either timeout lets callers ASSERT instead of using a half-made
    // connection.
    if (!QTest::qWaitFor([&] { return link.state() == State::Connected; }, kWaitMs)) return nullptr;
    return peer;
}

// A reader stand-in on 127.0.0.1 and a link aimed at it, with every state change recorded.
class TcpLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the system choose a free port, read back with serverPort, so no fixed port
        // has to be free.
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        m_link = std::make_unique<TcpLink>(m_server.serverPort());
        // No context object is given, so the lambda runs during the emission itself; changes made
        // inside close() are recorded before close() returns.
        QObject::connect(m_link.get(), &TcpLink::stateChanged, [this](State oldState, State newState) {
            m_changes.push_back({oldState, newState});
        });
    }

    // Connects the link and gives back the reader's end of the connection.
    QTcpSocket* connectLink() { return ConnectTo(*m_link, m_server); }

    // Each change starts where the previous one ended and changes something.
    void expectConsistentChanges() const
    {
        // The chain starts at Closed, the state a new link is taken to be in; a first change that
        // starts elsewhere fails here.
        State current = State::Closed;
        for (const Change& change : m_changes) {
            EXPECT_EQ(change.oldState, current);
            // A change to the same state would be a redundant emission.
            EXPECT_NE(change.oldState, change.newState);
            current = change.newState;
        }
        // The final recorded state must match the link's, so no emission is missing at the end.
        EXPECT_EQ(current, m_link->state());
    }

    // Only the destinations of the recorded changes, for tests that look at the sequence of states
    // rather than the pairs.
    std::vector<State> newStates() const
    {
        std::vector<State> states;
        for (const Change& change : m_changes) states.push_back(change.newState);
        return states;
    }

    QTcpServer m_server;
    std::unique_ptr<TcpLink> m_link;
    // Filled by the lambda from SetUp; tests may clear it to look only at later changes.
    std::vector<Change> m_changes;
};

// The link's own descriptor, found among the process's sockets by its local port.
int DescriptorWithLocalPort(quint16 port)
{
    // Descriptors 0 to 2 are the standard streams, so the search starts at 3. getsockname fails on
    // closed or non-socket descriptors, which are skipped. Callers pass the peer's remote port,
    // which is the link's local port, so the server's sockets, whose local port is serverPort,
    // don't match.
    for (int descriptor = 3; descriptor < 1024; ++descriptor) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == port)
            return descriptor;
    }
    // -1 when no IPv4 socket in the range has that local port.
    return -1;
}

TEST_F(TcpLinkTest, ConnectsAsynchronouslyThroughConnectingToConnected)
{
    m_link->connectTo(QStringLiteral("127.0.0.1"));
    // Checked right after the call, before the event loop runs again, so Connected here would mean
    // connectTo blocked.
    EXPECT_NE(m_link->state(), State::Connected) << "connectTo waited for the connection";

    ASSERT_TRUE(QTest::qWaitFor([this] { return m_link->state() == State::Connected; }, kWaitMs));
    const std::vector<State> states = newStates();
    const auto connecting = std::find(states.begin(), states.end(), State::Connecting);
    ASSERT_NE(connecting, states.end());
    EXPECT_EQ(states.back(), State::Connected);
    // The index of Connecting must be below the index of the last entry: for {Connecting,
    // Connected} that is 0 < 1, so Connecting is reported before Connected.
    EXPECT_LT(connecting - states.begin(), static_cast<std::ptrdiff_t>(states.size()) - 1);
    expectConsistentChanges();
}

TEST_F(TcpLinkTest, KeepAliveEndsASilentDeadConnectionWithinTenSeconds)
{
    QTcpSocket* peer = connectLink();
    ASSERT_NE(peer, nullptr);
    // The peer's remote port is the link's local port, which picks out the link's own descriptor.
    const int descriptor = DescriptorWithLocalPort(peer->peerPort());
    ASSERT_GE(descriptor, 0);

    int keepAlive = 0, idle = 0, interval = 0, probes = 0;
    unsigned unacknowledgedMs = 0;
    // getsockopt writes the option length back into size, which stays sizeof(int) for all five
    // options, so the same variable serves each call.
    socklen_t size = sizeof(int);
    ASSERT_EQ(::getsockopt(descriptor, SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &size), 0);
    ASSERT_EQ(::getsockopt(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &size), 0);
    ASSERT_EQ(::getsockopt(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &size), 0);
    ASSERT_EQ(::getsockopt(descriptor, IPPROTO_TCP, TCP_KEEPCNT, &probes, &size), 0);
    ASSERT_EQ(::getsockopt(descriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledgedMs, &size), 0);
    EXPECT_NE(keepAlive, 0);
    EXPECT_EQ(idle, 6);
    EXPECT_EQ(interval, 3);
    // Idle, one probe, one interval: 9 s.
    EXPECT_EQ(probes, 1);
    // TCP_USER_TIMEOUT counts milliseconds and also limits how long sent data may go
    // unacknowledged.
    EXPECT_EQ(unacknowledgedMs, 9000u);
}

TEST_F(TcpLinkTest, RefusedAttemptEndsInClosed)
{
    const quint16 unusedPort = m_server.serverPort();
    m_server.close();
    TcpLink refused(unusedPort);
    std::vector<State> states;
    QObject::connect(&refused, &TcpLink::stateChanged,
                     [&states](State, State newState) { states.push_back(newState); });

    refused.connectTo(QStringLiteral("127.0.0.1"));
    // The wait needs at least one recorded change ending in Closed, because state() alone is
    // already Closed before the attempt starts.
    ASSERT_TRUE(QTest::qWaitFor([&states] { return !states.empty() && states.back() == State::Closed; }, kWaitMs));
    EXPECT_EQ(refused.state(), State::Closed);
    EXPECT_EQ(std::count(states.begin(), states.end(), State::Connected), 0);

    // The next attempt starts from Closed like the first.
    states.clear();
    // A refused attempt must leave the link able to try again; this wait fails if the second
    // connectTo reports no change at all.
    refused.connectTo(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(QTest::qWaitFor([&states] { return !states.empty() && states.back() == State::Closed; }, kWaitMs));
}

TEST_F(TcpLinkTest, PeerCloseEndsInClosed)
{
    QTcpSocket* peer = connectLink();
    ASSERT_NE(peer, nullptr);
    // Closing the accepted socket ends the connection from the reader's side.
    peer->close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_link->state() == State::Closed; }, kWaitMs));
    // The last change goes straight from Connected to Closed.
    EXPECT_EQ(m_changes.back().oldState, State::Connected);
    expectConsistentChanges();
    // send returns false once the link is Closed.
    EXPECT_FALSE(m_link->send("{AAA=}"));
}

TEST_F(TcpLinkTest, CloseReportsClosedBeforeReturning)
{
    ASSERT_NE(connectLink(), nullptr);
    // Only the changes made by close() are counted from here.
    m_changes.clear();

    m_link->close();
    // No event-loop run has happened since close(), so exactly one change must already be
    // recorded.
    ASSERT_EQ(m_changes.size(), 1u);
    EXPECT_EQ(m_changes[0].oldState, State::Connected);
    EXPECT_EQ(m_changes[0].newState, State::Closed);

    // Closing again, or later events of the dead socket, report nothing more.
    m_link->close();
    // Runs the event loop so late signals from the old socket have a chance to arrive and be
    // wrongly reported.
    QTest::qWait(100);
    EXPECT_EQ(m_changes.size(), 1u);
}

TEST_F(TcpLinkTest, CloseDuringAttemptEndsItAtOnce)
{
    m_link->connectTo(QStringLiteral("127.0.0.1"));
    // The link has already left Closed, so close() below interrupts an attempt that is still in
    // progress.
    ASSERT_NE(m_link->state(), State::Closed);
    m_link->close();
    EXPECT_EQ(m_link->state(), State::Closed);
    EXPECT_EQ(m_changes.back().newState, State::Closed);

    // 200 ms of event loop is enough for a loopback connection to complete if the attempt were not
    // truly abandoned.
    QTest::qWait(200);
    EXPECT_EQ(m_link->state(), State::Closed) << "the abandoned attempt came up after all";
    expectConsistentChanges();
}

TEST_F(TcpLinkTest, SecondConnectWhileUpChangesNothing)
{
    ASSERT_NE(connectLink(), nullptr);
    const size_t changes = m_changes.size();
    // A second connectTo while Connected must neither reconnect nor emit anything.
    m_link->connectTo(QStringLiteral("127.0.0.1"));
    // Gives any asynchronous effect of that call 100 ms to show up.
    QTest::qWait(100);
    EXPECT_EQ(m_link->state(), State::Connected);
    EXPECT_EQ(m_changes.size(), changes);
}

TEST_F(TcpLinkTest, SendsAndReceivesBytes)
{
    EXPECT_FALSE(m_link->send("{AAA=}")) << "sent while not connected";
    QTcpSocket* peer = connectLink();
    ASSERT_NE(peer, nullptr);

    const QByteArray toReader = "{AAUBAAAAAAMNCg==}";
    ASSERT_TRUE(m_link->send(toReader));
    QByteArray atReader;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The peer may receive the bytes over several reads, so they are gathered until at
            // least the sent length has arrived.
            atReader += peer->readAll();
            return atReader.size() >= toReader.size();
        },
        kWaitMs));
    EXPECT_EQ(atReader, toReader);

    // Created only now, so it counts only notifications for the bytes written next.
    QSignalSpy announced(m_link.get(), &TcpLink::dataAvailable);
    // The explicit length of 20 keeps the embedded zero byte and the 0xff byte after it; the
    // C-string constructor would stop at the zero.
    const QByteArray fromReader("{AIUBAAAAAIYNCg==}\0\xff", 20);
    peer->write(fromReader);
    // Waits on bytesAvailable rather than on the signal, so all 20 bytes are buffered before
    // receive is called.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_link->bytesAvailable() >= fromReader.size(); }, kWaitMs));
    EXPECT_GE(announced.count(), 1);
    // A maximum of 1000 exceeds the 20 buffered bytes, so one receive returns them all and the
    // next returns an empty array.
    EXPECT_EQ(m_link->receive(1000), fromReader);
    EXPECT_EQ(m_link->receive(1000), QByteArray());
}

// A handler that takes at most 1000 bytes per notification still gets everything, in order,
// without the reader sending more.
TEST_F(TcpLinkTest, ReadsCutAtTheBufferSizeDeliverTheRest)
{
    QTcpSocket* peer = connectLink();
    ASSERT_NE(peer, nullptr);
    constexpr qsizetype kReadSize = 1000;
    QByteArray received;
    std::vector<qsizetype> readSizes;
    // The handler takes at most kReadSize bytes and leaves the rest inside the link, so the test
    // passes only if the link notifies again for what is left.
    QObject::connect(m_link.get(), &TcpLink::dataAvailable, [&] {
        const QByteArray chunk = m_link->receive(kReadSize);
        readSizes.push_back(chunk.size());
        received += chunk;
    });

    QByteArray sent;
    // 2500 bytes need at least three reads of 1000; the pattern repeats every 251 bytes, not every
    // 1000, so lost, repeated or reordered chunks change the result.
    for (int i = 0; i < 2500; ++i) sent += static_cast<char>(i % 251);
    peer->write(sent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= sent.size(); }, kWaitMs))
        << received.size() << " of " << sent.size() << " bytes delivered";
    EXPECT_EQ(received, sent);
    for (qsizetype size : readSizes) EXPECT_LE(size, kReadSize);
}

// A listening socket on 127.0.0.1 whose queue of connections is full: the system drops further
// attempts without a word, as an address that does not answer does.
class SilentListener {
public:
    SilentListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The zeroed address has port 0, so bind picks a free port, which getsockname reads back.
        // A backlog of 0 keeps the queue as short as the system allows. On any failure the
        // constructor returns with m_port still 0, which the test asserts against.
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Three non-blocking connects that nothing ever accepts fill the queue; their results are
        // ignored because a non-blocking connect normally reports that it is still in progress.
        for (int& filler : m_fillers) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        // Gives the fillers' handshakes time to reach the queue before the link tries to connect.
        QTest::qWait(100);
    }
    ~SilentListener()
    {
        for (const int filler : m_fillers) ::close(filler);
        ::close(m_listener);
    }
    // Copying is deleted so each descriptor has one owner that closes it.
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    // -1 marks fillers not yet opened.
    int m_fillers[3] = {-1, -1, -1};
    quint16 m_port = 0;
};

struct EndCase {
    const char* name;
    // Brings the link to Closed in its own way; the server listens on 127.0.0.1 only.
    std::function<void(TcpLink& link, QTcpServer& server)> end;
    TcpLink::EndReason reason;
};

// Makes gtest print a case by its name in failure messages, instead of its raw bytes.
void PrintTo(const EndCase& entry, std::ostream* out) { *out << entry.name; }

class TcpLinkEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(TcpLinkEndTest, ClosedStateComesWithItsReason)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Built for every case, though only the TimedOut case aims the link at its port.
    SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    const bool silentCase = GetParam().reason == TcpLink::EndReason::TimedOut;
    // 300 ms goes to the link as its third constructor argument; the TimedOut case relies on the
    // link ending the unanswered attempt by itself within kWaitMs.
    TcpLink link(silentCase ? silent.port() : server.serverPort(), nullptr, std::chrono::milliseconds(300));
    std::vector<TcpLink::EndReason> reasons;
    // endReason is read inside the handler, so it must already be set when Closed is reported.
    QObject::connect(&link, &TcpLink::stateChanged, [&](State, State newState) {
        if (newState == State::Closed) reasons.push_back(link.endReason());
    });

    GetParam().end(link, server);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reasons.empty(); }, kWaitMs));
    // Exactly one Closed with the expected reason; a second Closed would make the vector longer
    // and fail.
    EXPECT_EQ(reasons, std::vector<TcpLink::EndReason>{GetParam().reason});
    EXPECT_EQ(link.state(), State::Closed);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, TcpLinkEndTest,
    ::testing::Values(
        EndCase{"NothingListensAtTheAddress",
                [](TcpLink& link, QTcpServer&) { link.connectTo(QStringLiteral("127.0.0.2")); },
                TcpLink::EndReason::Refused},
        EndCase{"AddressDoesNotAnswer",
                [](TcpLink& link, QTcpServer&) { link.connectTo(QStringLiteral("127.0.0.1")); },
                TcpLink::EndReason::TimedOut},
        EndCase{"ReaderClosesTheConnection",
                [](TcpLink& link, QTcpServer& server) {
                    QTcpSocket* peer = ConnectTo(link, server);
                    ASSERT_NE(peer, nullptr);
                    peer->close();
                },
                TcpLink::EndReason::ClosedByReader},
        EndCase{"ReaderKilledMidConnection",
                [](TcpLink& link, QTcpServer& server) {
                    QTcpSocket* peer = ConnectTo(link, server);
                    ASSERT_NE(peer, nullptr);
                    // abort resets the connection instead of closing it in order; the expected
                    // reason stays ClosedByReader.
                    peer->abort();
                },
                TcpLink::EndReason::ClosedByReader},
        EndCase{"ConsoleClosesIt",
                [](TcpLink& link, QTcpServer& server) {
                    ASSERT_NE(ConnectTo(link, server), nullptr);
                    link.close();
                },
                TcpLink::EndReason::ClosedHere}),
    [](const auto& info) { return info.param.name; });

TEST(TcpLinkEndReasonTest, SocketErrorsNameWhatHappened)
{
    using enum TcpLink::EndReason;
    struct Case {
        QAbstractSocket::SocketError error;
        bool wasConnected;
        TcpLink::EndReason reason;
    };
    // NetworkError is listed twice: it means Unreachable while still trying, but Lost once the
    // link was up.
    for (const Case& entry : {Case{QAbstractSocket::ConnectionRefusedError, false, Refused},
                              Case{QAbstractSocket::NetworkError, false, Unreachable},
                              Case{QAbstractSocket::HostNotFoundError, false, Unreachable},
                              Case{QAbstractSocket::SocketTimeoutError, false, TimedOut},
                              Case{QAbstractSocket::RemoteHostClosedError, true, ClosedByReader},
                              Case{QAbstractSocket::UnknownSocketError, true, ClosedByReader},
                              Case{QAbstractSocket::NetworkError, true, Lost},
                              Case{QAbstractSocket::SocketResourceError, true, Lost}}) {
        EXPECT_EQ(TcpLink::EndReasonFor(entry.error, entry.wasConnected), entry.reason)
            << entry.error << (entry.wasConnected ? " while up" : " while trying");
    }
}

}  // namespace
}  // namespace orvek
