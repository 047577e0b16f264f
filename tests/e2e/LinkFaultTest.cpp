/*
 * End-to-end tests of how the console copes when its TCP link misbehaves. The faults are a
 * simulator that closes each connection after a few frames, a simulator killed and restarted on
 * the same port, and a reader played by the test that stays silent or answers every command with
 * an error. Each test works the real window through ConsoleDriver and waits with QTest::qWaitFor,
 * which keeps the event loop running. It then reads the traffic log back: firmware queries sent
 * (code 1), level-1 decoded lines and their checksum colour, and passing progressives in order.
 * ScriptedReader rebuilds the "{...}" envelopes of each connection with TakeCommandFrames before
 * handing the decoded frames to its callback.
 */
#include "protocol/Envelope.h"
#include "tests/e2e/SimulatorFixture.h"
#include "tests/protocol/TestFrames.h"

#include <QAction>
#include <QHostAddress>
#include <QLabel>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace orvek::test {
namespace {

// The console retries every 2 s; a loaded machine may take several times that.
constexpr int kReconnectMs = 20000;
// Time allowed for a triggered command's "Inviato" line to appear in the log.
constexpr int kCommandMs = 20000;

// The console sends code 1 each time a link comes up, so the tests count connections made by this
// number.
int SentFirmwareQueries(ConsoleDriver& console)
{
    int count = 0;
    for (int row = 0; row < console.rowCount(); ++row)
        count += console.level(row) == 0 && IsSentCommandLine(console.markup(row), 1);
    return count;
}

// Every received frame logged was decoded with its checksum matching.
void ExpectEveryFrameDecodedGreen(ConsoleDriver& console)
{
    for (int row = 0; row < console.rowCount(); ++row) {
        // Only level-1 lines, the decoded lines under received frames, carry the CK suffix.
        if (console.level(row) != 1) continue;
        // A decoded line whose plain text begins with the CK suffix has nothing before the
        // checksum.
        EXPECT_FALSE(console.plainText(row).startsWith(" CK(")) << console.markup(row).toStdString();
        EXPECT_TRUE(HasGreenChecksum(console.markup(row))) << console.markup(row).toStdString();
    }
}

// The whole log, for a failure message.
std::string Log(ConsoleDriver& console)
{
    std::string log;
    // Each row starts on a new line, so the message lists the log one line per row.
    for (int row = 0; row < console.rowCount(); ++row) log += "\n" + console.markup(row).toStdString();
    return log;
}

// Each progressive must exceed the one before. {80, 81, 81} fails at index 2, which catches a
// passing logged twice or out of order across reconnections.
void ExpectStrictlyRising(const std::vector<std::int64_t>& progressives)
{
    for (std::size_t i = 1; i < progressives.size(); ++i)
        EXPECT_LT(progressives[i - 1], progressives[i]) << "passing " << progressives[i] << " logged out of order";
}

// Triggers a command that needs no dialog and waits for its "Inviato" line.
void ExpectCommandSent(ConsoleDriver& console, const char* actionName)
{
    // These ASSERTs only return from this helper, so callers see the failure through
    // HasFatalFailure.
    QAction* action = console.action(actionName);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    const int before = console.rowCount();
    action->trigger();
    // The action carries its command code as data. For example, "ACT_9readTrans" has code 9.
    const auto code = static_cast<std::uint8_t>(action->data().toInt());
    // The search starts at the row count taken before the trigger, so only lines logged after it
    // can match.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return console.findLine(before, 0, [](const QString& line) { return line.contains("Inviato:"); })
                .has_value();
        },
        kCommandMs));
    // The search is repeated because the lambda's result is not kept. The first "Inviato" line
    // after the trigger must carry this action's code.
    const auto sent = console.findLine(before, 0, [](const QString& line) { return line.contains("Inviato:"); });
    EXPECT_TRUE(IsSentCommandLine(console.markup(*sent), code)) << console.markup(*sent).toStdString();
}

class LinkDropTest : public SimulatorFixture {};

// With --close-after 5, each connection ends after five frames, and the console has to reconnect
// every time.
TEST_F(LinkDropTest, ReaderClosingEveryFewFramesIsReconnectedAndQueriedAgain)
{
    // Each connection carries the reply to (1) and four passings, then the reader closes it.
    StartAndConnect(Link::Tcp, {"--close-after", "5", "--passings-per-second", "10", "--status-every", "0"});
    ASSERT_FALSE(HasFatalFailure());
    // Four firmware queries mean four connections, so up to 4 × 20 s is allowed.
    constexpr int kConnections = 4;
    ASSERT_TRUE(QTest::qWaitFor([this] { return SentFirmwareQueries(*m_console) >= kConnections; },
                                kConnections * kReconnectMs))
        << SentFirmwareQueries(*m_console) << " connections";
    // The reader may have just closed the link, so the test waits for it to be up again before
    // reading passings.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_console->isConnected(); }, kReconnectMs));
    // Eight passings span at least two connections of four passings each.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_console->passingProgressives().size() >= 8; }, kReconnectMs));

    ExpectStrictlyRising(m_console->passingProgressives());
    ExpectEveryFrameDecodedGreen(*m_console);
    EXPECT_TRUE(WaitForDecoded(0, "(1)Firmware ID(1)").has_value());
}

TEST_F(LinkDropTest, ReaderKilledAndRestartedOnTheSamePortIsReconnected)
{
    StartAndConnect(Link::Tcp, {"--passings-per-second", "0", "--status-every", "0"});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitForDecoded(0, "(1)Firmware ID(1)").has_value());
    // The port is kept before the kill because the restarted simulator must listen on the same one
    // for the console's retries to reach it.
    const quint16 port = m_simulator.tcpPort();

    m_simulator.kill();
    ASSERT_FALSE(m_simulator.isRunning());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_console->isConnected(); }, kWaitMs));
    // Later searches start from this row, so only what was logged after the crash counts.
    const int afterCrash = m_console->rowCount();
    // The operator sees at once that the reader went away, whatever tab is open.
    const auto* state = m_console->window().findChild<QLabel*>("linkState");
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([state] { return state->text() == "Chiuso dal lettore"; }, kWaitMs))
        << state->text().toStdString();
    const auto* bar = m_console->window().findChild<QStatusBar*>("HTMLStatusBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->currentMessage().contains("ha chiuso il collegamento")) << bar->currentMessage().toStdString();

    // --listen pins the restarted simulator to the saved port instead of a free one.
    ASSERT_TRUE(m_simulator.start(
        {"--passings-per-second", "0", "--status-every", "0", "--listen", QString("127.0.0.1:%1").arg(port)}))
        << m_simulator.failure().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_console->isConnected(); }, kReconnectMs));
    // Two queries: one from the first connection and one from the reconnection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return SentFirmwareQueries(*m_console) >= 2; }, kWaitMs));
    EXPECT_TRUE(WaitForDecoded(afterCrash, "(1)Firmware ID(1)").has_value());
    ExpectCommandSent(*m_console, "ACT_9readTrans");
    EXPECT_TRUE(WaitForDecoded(afterCrash, "(9)Interroga transiti ID(1)").has_value());
}

// The command frames of the "{...}" envelopes completed in pending, which keeps the text of an
// envelope not yet closed. (The console's receiver takes reader codes only, not commands.)
std::vector<Bytes> TakeCommandFrames(QByteArray& pending)
{
    // For each '}', the nearest '{' before it opens the envelope. Everything up to and including
    // the '}' is then dropped, even when no '{' was found. For example, with pending "{ab}{c",
    // close is 3 and open is 0, so the text is "ab" of length 3−0−1 = 2. Four bytes are removed,
    // which leaves "{c" for the next read.
    std::vector<Bytes> frames;
    qsizetype close = 0;
    while ((close = pending.indexOf('}')) >= 0) {
        const qsizetype open = pending.lastIndexOf('{', close);
        if (open >= 0) {
            const std::string_view text(pending.constData() + open + 1, static_cast<std::size_t>(close - open - 1));
            // The buffer is sized by DecodedCapacity and then shrunk to the length that
            // DecodeEnvelope returns. A frame that decodes to nothing is not passed on.
            Bytes frame(DecodedCapacity(text));
            frame.resize(DecodeEnvelope(text, frame));
            if (!frame.empty()) frames.push_back(std::move(frame));
        }
        pending.remove(0, close + 1);
    }
    return frames;
}

// A reader played by the test on 127.0.0.1: it accepts connections and hands the command
// frames each one sends to onFrame.
class ScriptedReader {
public:
    using OnFrame = std::function<void(QTcpSocket&, const Bytes&)>;

    // Each accepted socket gets its own shared pending buffer, captured by its readyRead handler.
    // An envelope split across reads is therefore completed per connection, and the handler lives
    // as long as the socket, its context object.
    explicit ScriptedReader(OnFrame onFrame) : m_onFrame(std::move(onFrame))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One newConnection signal can stand for several waiting sockets, so all of them are
            // taken.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto pending = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
                    pending->append(socket->readAll());
                    for (const Bytes& frame : TakeCommandFrames(*pending)) m_onFrame(*socket, frame);
                });
                // Counts accepted connections and is never decremented. A reconnection shows up as
                // a second one.
                ++m_connections;
            }
        });
    }

    // Port 0 lets the system pick a free port, which port() reports after listen succeeds.
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    OnFrame m_onFrame;
    int m_connections = 0;
};

class ScriptedReaderTest : public SimulatorFixture {
protected:
    void Connect(ScriptedReader& reader)
    {
        ASSERT_TRUE(reader.listen());
        // The window is built with the scripted reader's port, so "Connetti" reaches it.
        m_console = std::make_unique<ConsoleDriver>(reader.port());
        // The snapshot is taken before tickConnect, so no reply can have changed the panel or the
        // four actions yet.
        m_panelBefore = m_console->firmwarePanelText();
        for (const char* name : {"ACT_11autoInvio", "ACT_20pcbeep", "ACT_50cache", "ACT_51autostart"})
            m_enabledBefore[name] = m_console->action(name)->isEnabled();
        m_console->tickConnect();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_console->isConnected(); }, kWaitMs));
        // Exactly one accepted connection shows the console did not retry.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reader.connections() == 1; }, kWaitMs));
    }

    // What the firmware reply would change, as it was before the link came up.
    QString m_panelBefore;
    std::map<QString, bool> m_enabledBefore;
};

TEST_F(ScriptedReaderTest, SilentReaderKeepsTheLinkUpAndCommandsGoOut)
{
    // The callback ignores every frame, so the reader never answers.
    ScriptedReader reader([](QTcpSocket&, const Bytes&) {});
    Connect(reader);
    ASSERT_FALSE(HasFatalFailure());
    // Exactly one firmware query: the link came up once and was never rebuilt.
    ASSERT_TRUE(QTest::qWaitFor([this] { return SentFirmwareQueries(*m_console) == 1; }, kWaitMs));

    ExpectCommandSent(*m_console, "ACT_9readTrans");
    // The silence is long enough for a keep-alive probe, which the peer's kernel answers.
    QTest::qWait(7000);
    EXPECT_TRUE(m_console->isConnected());
    EXPECT_EQ(reader.connections(), 1) << "the console reconnected to a silent reader";
    EXPECT_EQ(SentFirmwareQueries(*m_console), 1);
    // Any level-1 line at all would be a decoded reply.
    EXPECT_FALSE(m_console->findLine(0, 1, [](const QString&) { return true; }).has_value())
        << "a reply was logged from a reader that sent nothing";
}

TEST_F(ScriptedReaderTest, ErrorReplyToEveryCommandIsLoggedAndAppliesNothing)
{
    std::vector<std::uint8_t> refused;
    ScriptedReader reader([&](QTcpSocket& socket, const Bytes& frame) {
        // Frames shorter than two bytes carry no command code in frame[1] and get no reply.
        if (frame.size() < 2) return;
        const std::uint8_t code = frame[1];
        refused.push_back(code);
        // Command code, error type 1, parameter 0; the reader's plain-sum checksum.
        socket.write(QByteArray::fromStdString(EncodeEnvelope(ReaderFrame(0xFF, 1, {code, 1, 0}))));
    });

    Connect(reader);
    ASSERT_FALSE(HasFatalFailure());

    // Scans level-1 lines from fromRow for the error text that names code. For example, code 9
    // looks for Comando:<B>"9"</B>.
    const auto errorLine = [this](int fromRow, int code) -> std::optional<int> {
        const QString wanted = QString("ERRORE!!  ID(1)  Comando:<B>\"%1\"</B>").arg(code);
        for (int row = fromRow; row < m_console->rowCount(); ++row)
            if (m_console->level(row) == 1 && m_console->markup(row).contains(wanted)) return row;
        return std::nullopt;
    };
    std::optional<int> refusedQuery;
    // The row is assigned inside the wait lambda, so the row found is kept for the checksum check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (refusedQuery = errorLine(0, 1)).has_value(); }, kWaitMs))
        << Log(*m_console);
    EXPECT_TRUE(HasGreenChecksum(m_console->markup(*refusedQuery))) << m_console->markup(*refusedQuery).toStdString();

    const int beforeCommand = m_console->rowCount();
    ExpectCommandSent(*m_console, "ACT_9readTrans");
    std::optional<int> refusedCommand;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (refusedCommand = errorLine(beforeCommand, 9)).has_value(); }, kWaitMs));
    EXPECT_TRUE(HasGreenChecksum(m_console->markup(*refusedCommand)))
        << m_console->markup(*refusedCommand).toStdString();

    // Only the firmware query and the triggered command reached the reader, in that order.
    EXPECT_EQ(refused, (std::vector<std::uint8_t>{1, 9}));
    // An error reply must leave the panel and each action's enabled state as they were before the
    // link came up.
    EXPECT_EQ(m_console->firmwarePanelText(), m_panelBefore);
    for (const auto& [name, enabled] : m_enabledBefore)
        EXPECT_EQ(m_console->action(name)->isEnabled(), enabled) << name.toStdString();
    EXPECT_TRUE(m_console->isConnected());
}

}  // namespace
}  // namespace orvek::test
