/*
 * Runs the built simulator executable as a child process and checks its command-line behaviour end
 * to end. This covers help and version output, exit code 2 with one stderr line for bad options,
 * and the lines it prints on stdout for each TCP port and pty. RunningSimulator owns the process
 * and accumulates its output, so `announced` can wait until the whole of stdout matches before
 * captures are read. Its destructor terminates the process and kills it if needed. Tests then
 * reach the announced ports through ReaderClient, which decodes frames with TcpReceiver, or
 * through the command-line tool via RunTool, and check each reader's ID, port, pty, link and
 * progressives.
 */
#include "protocol/TcpReceiver.h"
#include "tests/cli/ToolRun.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>

namespace orvek::test {
namespace {

// Upper bound, in milliseconds, for every wait on the process, its output or a socket; a wait
// returns as soon as its condition holds, so only a hang costs the full time.
constexpr int kGenerousMs = 20000;

// The path comes from a compile definition, so these tests run whichever simulator executable the
// build names.
QString SimulatorPath() { return QStringLiteral(ORVEK_SIM_PATH); }

// Only presence is checked with contains, so wording, order and layout around each option are free
// to change.
TEST(SimulatorExecutable, HelpListsEveryOption)
{
    QProcess sim;
    sim.start(SimulatorPath(), {QStringLiteral("--help")});
    ASSERT_TRUE(sim.waitForFinished(kGenerousMs));
    EXPECT_EQ(sim.exitCode(), 0);
    const QString help = QString::fromUtf8(sim.readAllStandardOutput());
    for (const char* option :
         {"--listen", "--pty", "--link", "--id", "--firmware", "--status-every", "--passings-per-second", "--seed",
          "--split-envelopes", "--garbage", "--bad-checksum", "--close-after", "--flood", "--readers", "-h, --help",
          "-v, --version", "Exit status:"}) {
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    }
}

// Both spellings must print exactly one line on stdout, the program name then the build's version,
// and leave stderr empty.
TEST(SimulatorExecutable, VersionNamesTheProgramAndItsVersion)
{
    for (const char* option : {"--version", "-v"}) {
        QProcess sim;
        sim.start(SimulatorPath(), {QLatin1String(option)});
        ASSERT_TRUE(sim.waitForFinished(kGenerousMs));
        EXPECT_EQ(sim.exitCode(), 0);
        EXPECT_EQ(sim.readAllStandardOutput().toStdString(), "orvek-reader-sim " ORVEK_VERSION "\n");
        EXPECT_EQ(sim.readAllStandardError().toStdString(), "");
    }
}

// Every case must exit with 2, write nothing on stdout and exactly one line on stderr; option
// errors end with a pointer to --help, while listen errors do not.
TEST(SimulatorExecutable, BadOptionsExitTwoWithOneLine)
{
    // Holding a loopback port open makes the last case fail with address in use; the server must
    // stay alive until the loop ends.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(taken.serverPort());
    const std::vector<std::pair<QStringList, QString>> cases{
        {{"--bogus"}, "orvek-reader-sim: Unknown option 'bogus'; orvek-reader-sim --help lists the options\n"},
        {{"--garbage", "2"},
         "orvek-reader-sim: bad --garbage '2': expected a rate from 0 to 1; orvek-reader-sim --help "
         "lists the options\n"},
        {{"--listen", "localhost:4140"},
         "orvek-reader-sim: bad --listen address 'localhost': expected an IP address\n"},
        {{"--listen", "127.0.0.1:" + port},
         "orvek-reader-sim: cannot listen on 127.0.0.1:" + port + ": The bound address is already in use\n"},
    };
    for (const auto& [args, err] : cases) {
        QProcess sim;
        sim.start(SimulatorPath(), args);
        ASSERT_TRUE(sim.waitForFinished(kGenerousMs));
        EXPECT_EQ(sim.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_EQ(QString::fromUtf8(sim.readAllStandardError()), err);
        EXPECT_EQ(sim.readAllStandardOutput(), QByteArray());
    }
}

TEST(SimulatorExecutable, ServesTcpAndALinkedPtyUntilTerminated)
{
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("reader"));
    QProcess sim;
    // With passings at a rate of 0 and a status every 0.2 s, the first frame the monitor reads is
    // expected to be a status.
    sim.start(SimulatorPath(),
              {"--listen", "127.0.0.1:0", "--link", link, "--status-every", "0.2", "--passings-per-second", "0"});
    QByteArray out;
    // Anchored at both ends, so the match only succeeds once both lines have fully arrived and
    // nothing else was printed; capture 1 is the port, capture 2 the pty path.
    const QRegularExpression announced("^listening on 127\\.0\\.0\\.1:([0-9]+)\npty (/dev/pts/[0-9]+)\n$");
    // readAllStandardOutput drains the pipe, so each poll appends to `out` rather than replacing
    // it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return announced.match(QString::fromUtf8(out += sim.readAllStandardOutput())).hasMatch(); },
        kGenerousMs));
    const QRegularExpressionMatch match = announced.match(QString::fromUtf8(out));
    // The --link path must be a symlink to the exact pty device the simulator announced.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), match.captured(2));

    const ToolRun status =
        RunTool({"monitor", "--tcp", "127.0.0.1:" + match.captured(1).toStdString(), "--count", "1", "--for", "20"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_TRUE(status.out.starts_with("(81)Stato> ID(1)")) << status.out;

    // The command goes through the symlink rather than the announced pty path, which shows the
    // link itself is usable.
    const ToolRun firmware = RunTool({"send", "--serial", link.toStdString(), "1", "--wait", "5000"});
    EXPECT_EQ(firmware.status, 0) << firmware.err;
    EXPECT_NE(firmware.out.find("(1)Firmware ID(1)  Ver:\"ZTB Sim Ver: 7.02 build 2026\" CK ok"), std::string::npos)
        << firmware.out;

    // After terminate the simulator must exit normally with status 0 and remove its link; dying
    // from the signal would show as CrashExit.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(kGenerousMs));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// The simulator as a process: started, read, and stopped at the end of the test.
class RunningSimulator {
public:
    explicit RunningSimulator(const QStringList& args) { m_process.start(SimulatorPath(), args); }

    // Terminates first and kills only if the process ignores that for the whole timeout; the final
    // wait lets a killed process be reaped before QProcess is destroyed.
    ~RunningSimulator()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(kGenerousMs)) m_process.kill();
        m_process.waitForFinished(kGenerousMs);
    }

    // Reads drain the pipe, so new text is appended to m_out and the whole output so far is
    // returned; repeated calls are how waits see fresh lines.
    QString out() { return m_out += QString::fromUtf8(m_process.readAllStandardOutput()); }
    QString err() { return m_err += QString::fromUtf8(m_process.readAllStandardError()); }

    // Waits until standard output matches pattern as a whole.
    QRegularExpressionMatch announced(const QString& pattern)
    {
        const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
        // A timeout returns an empty match, so callers must check hasMatch before reading
        // captures.
        if (!QTest::qWaitFor([&] { return whole.match(out()).hasMatch(); }, kGenerousMs)) return {};
        return whole.match(out());
    }

private:
    QProcess m_process;
    QString m_out;
    QString m_err;
};

// A console end of a TCP link, keeping every frame that comes.
class ReaderClient {
public:
    // connectToHost is asynchronous; frames() returns nothing until the connection is up and data
    // has come in during an event-loop wait.
    explicit ReaderClient(quint16 port) { m_socket.connectToHost(QHostAddress::LocalHost, port); }

    // Feeds whatever bytes have arrived to the TcpReceiver, which keeps a partial frame across
    // calls, and appends completed frames; the returned reference grows on later calls.
    const std::vector<ReceivedFrame>& frames()
    {
        const QByteArray text = m_socket.readAll();
        m_receiver.Feed(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), m_frames);
        return m_frames;
    }

    // count is a total since construction, not new frames, so callers wanting more add the current
    // size.
    bool waitForFrames(std::size_t count)
    {
        return QTest::qWaitFor([&] { return frames().size() >= count; }, kGenerousMs);
    }

    // Drops the connection at once, so the simulator sees its client vanish without a clean close.
    void kill() { m_socket.abort(); }

private:
    QTcpSocket m_socket;
    TcpReceiver m_receiver;
    std::vector<ReceivedFrame> m_frames;
};

// A field of a reader's frame: bytes at from the start byte, most significant first.
std::uint32_t BigEndianAt(const ReceivedFrame& frame, std::size_t at, std::size_t size)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = value << 8 | frame.bytes.at(at + i);
    return value;
}

// After the start byte and the message code.
constexpr std::size_t kReaderIdAt = 2;
// In a passing (80): after the start byte, code, reader ID and six bytes of date and time.
constexpr std::size_t kProgressiveAt = 9;
// Follows the four-byte progressive: 9 + 4 = 13.
constexpr std::size_t kTransponderAt = 13;

// Each line pattern has one capture, so repeating it for several readers adds one capture per
// reader in order.
const QString kListening = QStringLiteral("listening on 127\\.0\\.0\\.1:([0-9]+)\n");
const QString kPty = QStringLiteral("pty (/dev/pts/[0-9]+)\n");

// One reader prints the two lines as before; three readers print all three listening lines, then
// all three pty lines, each with its own port or path.
TEST(SimulatorExecutable, OneReaderAnnouncesAsBeforeAndSeveralOneLineEach)
{
    const std::vector<std::pair<QStringList, QString>> cases{
        {{"--readers", "1", "--listen", "127.0.0.1:0", "--pty"}, kListening + kPty},
        {{"--readers", "3", "--listen", "127.0.0.1:0", "--pty"}, kListening.repeated(3) + kPty.repeated(3)},
    };
    for (const auto& [args, pattern] : cases) {
        RunningSimulator sim(args + QStringList{"--status-every", "0", "--passings-per-second", "0"});
        const QRegularExpressionMatch match = sim.announced(pattern);
        ASSERT_TRUE(match.hasMatch()) << args.join(' ').toStdString() << ": " << sim.out().toStdString()
                                      << sim.err().toStdString();
        std::set<QString> distinct;
        // With three readers there are six captures, three ports and three pty paths; any
        // duplicate would leave the set smaller than the count.
        for (int i = 1; i <= match.lastCapturedIndex(); ++i) distinct.insert(match.captured(i));
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(match.lastCapturedIndex())) << sim.out().toStdString();
    }
}

// --id 7 with three readers gives IDs 7, 8 and 9, i.e. 6 + reader, and --flood 4 sends four
// passings to each reader's first connection.
TEST(SimulatorExecutable, EachReaderSendsItsOwnIdAndProgressives)
{
    RunningSimulator sim({"--listen", "127.0.0.1:0", "--readers", "3", "--id", "7", "--flood", "4", "--status-every",
                          "0", "--passings-per-second", "0"});
    const QRegularExpressionMatch match = sim.announced(kListening.repeated(3));
    ASSERT_TRUE(match.hasMatch()) << sim.out().toStdString() << sim.err().toStdString();

    std::vector<std::set<std::uint32_t>> transponders;
    for (int reader = 1; reader <= 3; ++reader) {
        SCOPED_TRACE("reader " + std::to_string(reader));
        // The flood goes to each reader's first connection.
        ReaderClient client(match.captured(reader).toUShort());
        ASSERT_TRUE(client.waitForFrames(4));
        const std::vector<ReceivedFrame>& frames = client.frames();
        ASSERT_EQ(frames.size(), 4u);
        transponders.emplace_back();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].bytes.at(1), 80);
            EXPECT_EQ(frames[i].bytes.at(kReaderIdAt), 6 + reader);
            // Progressives count from 1 for each reader, so frame i carries i + 1.
            EXPECT_EQ(BigEndianAt(frames[i], kProgressiveAt, 4), i + 1);
            transponders.back().insert(BigEndianAt(frames[i], kTransponderAt, 4));
        }
    }
    // Each reader draws from its own seed.
    EXPECT_NE(transponders[0], transponders[1]);
    EXPECT_NE(transponders[1], transponders[2]);
    // Each reader reports its own flood on stdout with its 1-based number; three lines whose
    // numbers form {1, 2, 3} show each reported exactly once.
    const QRegularExpression flooded("flood: 4 passings sent in [0-9]+ ms \\(reader ([123])\\)\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.out().count(flooded) == 3; }, kGenerousMs)) << sim.out().toStdString();
    std::set<QString> readers;
    for (const QRegularExpressionMatch& line : flooded.globalMatch(sim.out())) readers.insert(line.captured(1));
    EXPECT_EQ(readers, (std::set<QString>{"1", "2", "3"}));
}

// The second reader serves two clients at once; losing the first reader's only client, then one of
// the second's, must not stop frames to the rest, and the first reader accepts a new client
// afterwards.
TEST(SimulatorExecutable, AClientThatGoesLeavesTheOtherReadersAndClientsServed)
{
    RunningSimulator sim(
        {"--listen", "127.0.0.1:0", "--readers", "2", "--status-every", "0.1", "--passings-per-second", "0"});
    const QRegularExpressionMatch match = sim.announced(kListening.repeated(2));
    ASSERT_TRUE(match.hasMatch()) << sim.out().toStdString() << sim.err().toStdString();
    const quint16 first = match.captured(1).toUShort();
    const quint16 second = match.captured(2).toUShort();

    ReaderClient firstsOnly(first);
    ReaderClient secondsOne(second);
    ReaderClient secondsOther(second);
    // A first frame on every client proves all three are connected before any is dropped.
    for (ReaderClient* client : {&firstsOnly, &secondsOne, &secondsOther}) ASSERT_TRUE(client->waitForFrames(1));

    firstsOnly.kill();
    for (ReaderClient* client : {&secondsOne, &secondsOther})
        ASSERT_TRUE(client->waitForFrames(client->frames().size() + 3));
    secondsOne.kill();
    ASSERT_TRUE(secondsOther.waitForFrames(secondsOther.frames().size() + 3));

    ReaderClient firstsNext(first);
    ASSERT_TRUE(firstsNext.waitForFrames(3));
    // The default ID is 1, so the two readers send IDs 1 and 2.
    for (const ReceivedFrame& frame : firstsNext.frames()) EXPECT_EQ(frame.bytes.at(kReaderIdAt), 1);
    for (const ReceivedFrame& frame : secondsOther.frames()) EXPECT_EQ(frame.bytes.at(kReaderIdAt), 2);
}

TEST(SimulatorExecutable, EachReaderHasItsOwnPtyAndLink)
{
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("reader"));
    // Held by pointer so reset() can stop the simulator mid-test and the removal of both links can
    // be checked.
    auto sim = std::make_unique<RunningSimulator>(QStringList{"--link", link, "--readers", "2", "--id", "5",
                                                              "--status-every", "0", "--passings-per-second", "0"});
    const QRegularExpressionMatch match = sim->announced(kPty.repeated(2));
    ASSERT_TRUE(match.hasMatch()) << sim->out().toStdString() << sim->err().toStdString();
    EXPECT_EQ(QFileInfo(link + "-1").symLinkTarget(), match.captured(1));
    EXPECT_EQ(QFileInfo(link + "-2").symLinkTarget(), match.captured(2));

    // The second reader has ID 5 + 1 = 6, so a command addressed to 6 on its pty gets a reply.
    const ToolRun firmware =
        RunTool({"send", "--serial", match.captured(2).toStdString(), "--id", "6", "1", "--wait", "5000"});
    EXPECT_EQ(firmware.status, 0) << firmware.err;
    EXPECT_TRUE(firmware.out.starts_with("(1)Firmware ID(6)")) << firmware.out;
    // The same pty addressed to ID 5, the first reader's, must get no reply within 300: the tool
    // exits with 1 and prints nothing.
    const ToolRun otherReader =
        RunTool({"send", "--serial", match.captured(2).toStdString(), "--id", "5", "1", "--wait", "300"});
    EXPECT_EQ(otherReader.status, 1);
    EXPECT_EQ(otherReader.out, "");

    // Destroying the RunningSimulator terminates the process, which must remove both numbered
    // links.
    sim.reset();
    EXPECT_FALSE(QFileInfo(link + "-1").isSymLink());
    EXPECT_FALSE(QFileInfo(link + "-2").isSymLink());
}

// With one reader the line carries no reader number; the empty second capture "()" gives both
// forms two captures, so one reader is keyed by the empty string.
TEST(SimulatorExecutable, SkippedProgressivesNameTheReaderAmongSeveral)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"1", "skipped progressive ([0-9]+)()"},
        {"3", "skipped progressive ([0-9]+) \\(reader ([123])\\)"},
    };
    for (const auto& [readers, form] : cases) {
        SCOPED_TRACE("--readers " + readers.toStdString());
        RunningSimulator sim({"--pty", "--readers", readers, "--lose-passings", "1", "--passings-per-second", "50",
                              "--status-every", "0"});
        const int count = readers.toInt();
        // MultilineOption makes ^ and $ match at each line of stderr.
        const QRegularExpression line("^" + form + "$", QRegularExpression::MultilineOption);
        // Every passing is lost, so each reader names its progressives from 1, in order.
        std::map<QString, std::uint32_t> highest;
        // Rescans all of stderr on each poll; per reader, each progressive must be the previous
        // plus one, starting at 1 because a new map entry is 0, and every reader must reach at
        // least 5.
        auto allNamedFive = [&] {
            highest.clear();
            for (const QRegularExpressionMatch& match : line.globalMatch(sim.err())) {
                std::uint32_t& last = highest[match.captured(2)];
                if (match.captured(1).toUInt() != last + 1) return false;
                last = match.captured(1).toUInt();
            }
            return highest.size() == static_cast<std::size_t>(count) &&
                   std::all_of(highest.begin(), highest.end(), [](const auto& entry) { return entry.second >= 5; });
        };
        ASSERT_TRUE(QTest::qWaitFor(allNamedFive, kGenerousMs)) << sim.err().toStdString();
        // Cuts stderr at its last newline so a line still being written is not counted; every
        // complete line must then match the form, leaving no other stderr output.
        const QString complete = sim.err().left(sim.err().lastIndexOf('\n') + 1);
        EXPECT_EQ(complete.count('\n'), complete.count(line)) << complete.toStdString();
    }
}

}  // namespace
}  // namespace orvek::test
