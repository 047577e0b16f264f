/*
 * Runs the command-line tool in process against session files and checks its printed output, error
 * text and exit status. One test compares an old single-link session with fixture files. One
 * builds a two-link session with SessionWriter, then checks export, passings, gaps and CSV. Three
 * start local Qt TCP servers through EnvelopeServer to drive the monitor command over several
 * links, and one of them reopens the recorded file with SessionReader. The timezone fixture sets
 * TZ before each of its tests and restores it after, so local-time stamps in export lines match
 * the expected text.
 */
#include "protocol/Envelope.h"
#include "session/SessionReader.h"
#include "session/SessionWriter.h"
#include "tests/cli/ToolRun.h"
#include "tests/monitoring/ReportFrames.h"
#include "tests/session/SessionFiles.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

namespace orvek::test {
namespace {

// Reads the whole file in binary mode so that comparisons are byte for byte, with no newline
// translation; a file that cannot be opened gives an empty string.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Splits on '\n' with getline, so a final newline adds no empty last element and any '\r' stays in
// the line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The export prints local time: Italian time, as the fixtures were printed in.
class ItalianTime : public testing::Test {
protected:
    // Saves the current TZ and installs a POSIX zone rule; tzset makes the C library reread TZ,
    // without which local-time conversion could keep the old zone.
    ItalianTime()
    {
        // getenv returns null when TZ is unset; the optional then stays empty so that the
        // destructor unsets TZ instead of setting it to a value it never had.
        if (const char* zone = std::getenv("TZ")) m_savedZone = zone;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    // Restores the zone so that later tests in the same process do not inherit this one; tzset is
    // needed again for the same reason as in the constructor.
    ~ItalianTime() override
    {
        if (m_savedZone)
            setenv("TZ", m_savedZone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was unset before the test.
    std::optional<std::string> m_savedZone;
};

// A session of schema 1, written before sessions held several links, prints byte for byte
// what orvek printed for it then.
TEST_F(ItalianTime, Version1SessionPrintsAsItDidBeforeLinks)
{
    struct Case {
        std::vector<std::string> options;
        const char* printed;
        int status;
    };
    // Each case gives the subcommand options, the fixture holding the expected standard output,
    // and the expected exit status; only the gaps listing expects 1.
    const Case cases[] = {
        {{"export"}, "v1-export.txt", 0},           {{"export", "--format", "csv"}, "v1-export.csv", 0},
        {{"passings"}, "v1-passings.txt", 0},       {{"passings", "--csv"}, "v1-passings.csv", 0},
        {{"passings", "--gaps"}, "v1-gaps.txt", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        // The session path always goes last, after the options.
        args.push_back(DataFile("v1-session.sqlite"));
        const ToolRun run = RunTool(args);
        // Each failure names its fixture, and the status check also shows the error text, so the
        // failing case can be found among the five.
        EXPECT_EQ(run.status, c.status) << c.printed << ": " << run.err;
        EXPECT_EQ(run.out, FileText(DataFile(c.printed))) << c.printed;
        EXPECT_EQ(run.err, "") << c.printed;
    }
}

constexpr std::int64_t kStart = 1'797'089'400'000;  // 2026-12-12T15:30:00Z

// Only the reader id and progressive are set, and every other field keeps its default, which is
// why each passing line below shows the same transponder, clock and tempo.
std::vector<std::uint8_t> Passing(std::uint8_t reader, std::uint32_t progressive)
{
    PassingFields fields;
    fields.readerId = reader;
    fields.progressive = progressive;
    return PassingFrame(fields);
}

// Two readers: "arrivo" on TCP and "partenza" on a serial port, whose reader 1 counts its own
// progressives (prog 1 on both is no repeat) and holds a reader 2 too.
std::string TwoReaderSession(const TempFolder& folder)
{
    // Links are added in order and get ids 1 and 2, which the append lambda relies on: id 1 is
    // stored as TCP and anything else as serial.
    const std::string path = folder.file("two-readers.sqlite");
    Result<SessionWriter> writer = SessionWriter::Create(path);
    EXPECT_TRUE(writer);
    EXPECT_TRUE(writer->AddLink("arrivo", LinkKind::Tcp, "192.168.1.20:4140"));
    EXPECT_TRUE(writer->AddLink("partenza", LinkKind::Serial, "/dev/ttyUSB0"));
    const std::vector<std::uint8_t> readFirmware{0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x0D, 0x0A};
    // Every append first adds 100 ms, so the frames fall at kStart+100, +200 and so on up to +800,
    // which gives the .100 to .800 stamps expected below.
    std::int64_t at = kStart;
    const auto append = [&](std::int64_t link, Direction direction, const std::vector<std::uint8_t>& bytes) {
        const LinkKind kind = link == 1 ? LinkKind::Tcp : LinkKind::Serial;
        EXPECT_TRUE(writer->Append({at += 100, direction, kind, bytes, link}));
    };
    // Only the first frame is sent; the seven after it are received passings.
    append(1, Direction::Sent, readFirmware);
    // Progressives per link and reader: arrivo reader 1 gets 1, 2, 4 (3 missing), partenza reader
    // 1 gets 1, 3 (2 missing), and partenza reader 2 gets 5, 7 (6 missing).
    append(1, Direction::Received, Passing(1, 1));
    append(2, Direction::Received, Passing(1, 1));
    append(1, Direction::Received, Passing(1, 2));
    append(2, Direction::Received, Passing(1, 3));
    append(1, Direction::Received, Passing(1, 4));
    append(2, Direction::Received, Passing(2, 5));
    append(2, Direction::Received, Passing(2, 7));
    // The writer must close successfully before the tool opens the file.
    EXPECT_TRUE(writer->Close());
    return path;
}

TEST_F(ItalianTime, SessionOfSeveralReadersNamesThemInEveryLine)
{
    const TempFolder folder;
    const std::string path = TwoReaderSession(folder);

    const ToolRun exported = RunTool({"export", path});
    EXPECT_EQ(exported.status, 0) << exported.err;
    const std::vector<std::string> lines = Lines(exported.out);
    // 15 lines come from one line for the sent frame plus two for each of the seven received
    // passings: a frame line and a decoded line.
    ASSERT_EQ(lines.size(), 15u) << exported.out;
    EXPECT_EQ(lines[0], "2026-12-12T16:30:00.100+01:00 [arrivo] Inviato:  000101000000010D0A CK(2)");
    EXPECT_TRUE(lines[3].starts_with("2026-12-12T16:30:00.300+01:00 [partenza] Ricevuto:  005001")) << lines[3];
    EXPECT_TRUE(lines[4].starts_with("    (80)PASS ID(1)  ")) << lines[4];
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool frameLine = i == 0 || i % 2 == 1;
        EXPECT_EQ(lines[i].find(" ["), frameLine ? 29u : std::string::npos) << lines[i];
    }

    const ToolRun passings = RunTool({"passings", path});
    EXPECT_EQ(passings.status, 0) << passings.err;
    // The passings listing prints UTC with a Z suffix, unlike the local stamps of export; the
    // default frame fields make this tail the same on every line.
    const std::string rest = "  clock 2026-12-12 15:30:00  tempo 5000  redundancy 3  battery 0  code 80\n";
    EXPECT_EQ(passings.out, "2026-12-12T15:30:00.200Z  [arrivo]  reader 1  prog 1  transponder 123456" + rest +
                                "2026-12-12T15:30:00.300Z  [partenza]  reader 1  prog 1  transponder 123456" + rest +
                                "2026-12-12T15:30:00.400Z  [arrivo]  reader 1  prog 2  transponder 123456" + rest +
                                "2026-12-12T15:30:00.500Z  [partenza]  reader 1  prog 3  transponder 123456" + rest +
                                "2026-12-12T15:30:00.600Z  [arrivo]  reader 1  prog 4  transponder 123456" + rest +
                                "2026-12-12T15:30:00.700Z  [partenza]  reader 2  prog 5  transponder 123456" + rest +
                                "2026-12-12T15:30:00.800Z  [partenza]  reader 2  prog 7  transponder 123456" + rest);

    const ToolRun gaps = RunTool({"passings", "--gaps", path});
    // The listing exits 1 here, with gaps found. Arrivo's line carries no reader, while partenza's
    // lines, which come from readers 1 and 2, each name theirs.
    EXPECT_EQ(gaps.status, 1) << gaps.err;
    EXPECT_EQ(gaps.out,
              "missing 3 (1 passing)  [arrivo]\n"
              "missing 2 (1 passing)  [partenza]  reader 1\n"
              "missing 6 (1 passing)  [partenza]  reader 2\n");

    const ToolRun csv = RunTool({"passings", "--csv", path});
    EXPECT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> rows = Lines(csv.out);
    // One header row plus the seven passings; rows[2] is the second passing, which comes from
    // partenza.
    ASSERT_EQ(rows.size(), 8u) << csv.out;
    EXPECT_TRUE(rows[0].starts_with("link,received,reader,prog,")) << rows[0];
    EXPECT_EQ(rows[2], "partenza,2026-12-12T15:30:00.300Z,1,1,123456,2026-12-12 15:30:00,5000,3,0,80,");
}

// A reader that serves envelopes of the given frames to whoever connects, on 127.0.0.1.
class EnvelopeServer {
public:
    // Listening on port 0 lets the system choose a free port, which address() reads back.
    explicit EnvelopeServer(std::vector<std::vector<std::uint8_t>> frames) : m_frames(std::move(frames))
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        // Each connection gets the envelopes of all frames written at once, in order; Qt parents
        // pending sockets to the server, so they go away with it.
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                for (const auto& frame : m_frames) socket->write(QByteArray::fromStdString(EncodeEnvelope(frame)));
            }
        });
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_server.serverPort()); }

private:
    QTcpServer m_server;
    // Captured by the connection lambda through this, so an EnvelopeServer must outlive any
    // connection made to it.
    std::vector<std::vector<std::uint8_t>> m_frames;
};

// The finish server sends progressives 1, 2, 4 and the start server sends 10, 11: five passings in
// all, which the test expects as five printed lines.
TEST(MonitorSeveralLinks, RecordsEveryLinkInOneSessionAndNamesThem)
{
    EnvelopeServer finish({Passing(1, 1), Passing(1, 2), Passing(1, 4)});
    EnvelopeServer start({Passing(1, 10), Passing(1, 11)});
    const TempFolder folder;
    const std::string path = folder.file("monitor.sqlite");
    const ToolRun run = RunTool({"monitor", "--tcp", finish.address(), "--count", "5", "--for", "20", "--tcp",
                                 start.address(), "--markup", "--record", path});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    const std::string passing = "<FONT bgcolor=\"clFuchsia\" color=\"clWhite\"><B>(80)PASS</B></FONT> ";
    // The order in which the two links' lines arrive is not fixed, so the test checks only each
    // line's prefix and counts the finish lines.
    std::size_t ofFinish = 0;
    for (const std::string& line : lines) {
        const bool named = line.starts_with("[" + finish.address() + "] " + passing) ||
                           line.starts_with("[" + start.address() + "] " + passing);
        EXPECT_TRUE(named) << line;
        ofFinish += line.starts_with("[" + finish.address() + "] ") ? 1 : 0;
    }
    EXPECT_EQ(ofFinish, 3u);

    Result<SessionReader> reader = SessionReader::Open(path);
    ASSERT_TRUE(reader) << Describe(reader.error(), path);
    ASSERT_EQ(reader->links().size(), 2u);
    // A link given by --tcp takes its address as its name.
    EXPECT_EQ(reader->links()[0].name, finish.address());
    EXPECT_EQ(reader->links()[0].address, finish.address());
    EXPECT_EQ(reader->links()[1].name, start.address());
    // The session-wide address fact holds the first link's address.
    EXPECT_EQ(reader->fact(fact::kAddress), finish.address());
    std::vector<std::int64_t> frameLinks;
    // Reads stored frames in batches of up to 100 until a read returns zero frames.
    for (;;) {
        Result<std::size_t> read =
            reader->ReadFrames(100, [&](const StoredFrame& frame) { frameLinks.push_back(frame.linkId); });
        ASSERT_TRUE(read);
        if (read.value() == 0) break;
    }
    ASSERT_EQ(frameLinks.size(), 5u);
    // Link id 1 is the first --tcp, the finish server, which sent three frames.
    EXPECT_EQ(std::count(frameLinks.begin(), frameLinks.end(), 1), 3);
    for (const StoredLink& link : reader->links()) {
        const auto first = std::find(frameLinks.begin(), frameLinks.end(), link.id);
        const auto last = std::find(frameLinks.rbegin(), frameLinks.rend(), link.id);
        // firstFrame and lastFrame are 1-based positions. For links {1,2,1,1,2}, link 2 is first
        // found at index 1, giving 2; its reverse find points at index 4, and rend minus that
        // iterator is 5.
        EXPECT_EQ(link.firstFrame, first - frameLinks.begin() + 1) << link.name;
        EXPECT_EQ(link.lastFrame, frameLinks.rend() - last) << link.name;
    }

    const ToolRun gaps = RunTool({"passings", "--gaps", path});
    // Only finish's progressives 1, 2, 4 leave a gap; start's 10, 11 run on.
    EXPECT_EQ(gaps.out, "missing 3 (1 passing)  [" + finish.address() + "]\n");
    const ToolRun markup = RunTool({"export", "--format", "markup", path});
    EXPECT_EQ(markup.out, run.out) << "what monitor printed is what the session holds";
    const ToolRun exported = RunTool({"export", path});
    EXPECT_NE(exported.out.find(" [" + start.address() + "] Ricevuto:  0050011A0C0C0F1E000000000A"), std::string::npos)
        << exported.out;
}

// One refused link among several makes monitor exit with 2 before it creates the record file.
TEST(MonitorSeveralLinks, OneLinkThatCannotBeOpenedStopsItBeforeAnyFile)
{
    EnvelopeServer finish({Passing(1, 1)});
    // Listening and then closing yields a port number that nothing listens on, so connecting to it
    // is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const std::string refused = "127.0.0.1:" + std::to_string(closed.serverPort());
    closed.close();
    const TempFolder folder;
    const std::string path = folder.file("never.sqlite");
    const ToolRun run =
        RunTool({"monitor", "--tcp", finish.address(), "--tcp", refused, "--count", "1", "--record", path});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "orvek monitor: cannot connect to " + refused + " (refused or unreachable)\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// This server drops each connection at once. The same address given twice makes two links, each
// closing is reported, then the run ends with status 1.
TEST(MonitorSeveralLinks, EveryLinkClosedEndsIt)
{
    EnvelopeServer finish({Passing(1, 1)});
    QTcpServer closing;
    ASSERT_TRUE(closing.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&closing, &QTcpServer::newConnection, &closing, [&closing] {
        while (QTcpSocket* socket = closing.nextPendingConnection()) socket->disconnectFromHost();
    });
    const std::string address = "127.0.0.1:" + std::to_string(closing.serverPort());
    const ToolRun run = RunTool({"monitor", "--tcp", address, "--tcp", address, "--for", "20"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "orvek monitor: the link " + address + " closed\norvek monitor: the link " + address +
                           " closed\norvek monitor: every link closed\n");
}

}  // namespace
}  // namespace orvek::test
