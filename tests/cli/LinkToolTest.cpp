/*
 * Runs the orvek command-line tool against a simulated reader hosted in the same process, over TCP
 * or a pseudo-terminal, and checks its standard output, standard error and exit status.
 * SimulatedReaderLink starts a SimulatorHost and turns its listening port or device path into link
 * arguments. Run places those arguments between the command name and the test's own arguments.
 * Lines takes each printed line's checksum verdict off, so expectations read as the console shows
 * them. Parameterised suites repeat every command and scenario on both links, and plain tests
 * cover link-specific behaviour, argument errors, recording and export of bad session files.
 */
#include "tests/cli/ToolRun.h"
#include "tests/session/SessionFiles.h"

#include "simulator/SimulatorHost.h"
#include "simulator/SimulatorOptions.h"

#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace orvek::test {
namespace {

using namespace std::chrono_literals;

enum class Link { Tcp, Pty };

// Used to name the instantiated tests, for example Tcp_Firmware.
std::string LinkName(Link link) { return link == Link::Tcp ? "Tcp" : "Pty"; }

// A simulated reader served in this process: the tools' event loops run it too.
class SimulatedReaderLink {
public:
    // extraOptions come first in the simulator's arguments, ahead of the quiet defaults and the
    // link option added here.
    SimulatedReaderLink(Link link, const std::vector<std::string>& extraOptions = {})
    {
        std::vector<std::string> args = extraOptions;
        // Quiet unless a test asks for reports: the output is then the replies alone.
        for (const char* quiet : {"--status-every", "--passings-per-second"}) {
            // Only the option name is searched for, so a caller passing {"--status-every", "0.1"}
            // keeps its value and no second "--status-every 0" is appended.
            if (std::find(args.begin(), args.end(), quiet) == args.end()) args.insert(args.end(), {quiet, "0"});
        }
        if (link == Link::Tcp) {
            // Port 0 lets the system pick a free port, which is read back from tcpPort() once the
            // host has started.
            args.insert(args.end(), {"--listen", "127.0.0.1:0"});
        } else {
            args.push_back("--pty");
        }
        // std::get throws if parsing returned the other alternative of the variant, so a bad
        // option list fails the test at once.
        auto options = ParseSimulatorOptions(args);
        m_host = std::make_unique<SimulatorHost>(std::get<SimulatorOptions>(options), m_announcements, m_notes);
        const std::optional<std::string> error = m_host->start();
        EXPECT_FALSE(error) << *error;
        // Built only after start(), because the port and the pty path are known only once the host
        // is running.
        m_link = link == Link::Tcp ? std::vector<std::string>{"--tcp", "127.0.0.1:" + std::to_string(m_host->tcpPort())}
                                   : std::vector<std::string>{"--serial", m_host->ptyPath()};
    }

    // `orvek COMMAND --tcp/--serial ... args`
    ToolRun Run(const std::string& command, const std::vector<std::string>& args) const
    {
        std::vector<std::string> all{command};
        all.insert(all.end(), m_link.begin(), m_link.end());
        all.insert(all.end(), args.begin(), args.end());
        return RunTool(all);
    }

    // Text the host wrote to its announcement stream; tests poll it with QTest::qWaitFor to see
    // what the simulator reported.
    std::string Announcements() const { return m_announcements.str(); }

private:
    // Both streams are declared before m_host, so they are constructed before the host that
    // receives them and destroyed after it.
    std::ostringstream m_announcements;
    std::ostringstream m_notes;
    std::unique_ptr<SimulatorHost> m_host;
    std::vector<std::string> m_link;
};

// The printed lines with their verdicts taken off; a line whose checksum did not match
// keeps " (checksum wrong)".
std::vector<std::string> Lines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // rfind takes the last occurrence, so text earlier in the decoded line cannot cut it
        // short; "(1)Firmware ... CK ok (sum 812)" becomes "(1)Firmware ...".
        const std::size_t ok = line.rfind(" CK ok (sum ");
        const std::size_t mismatch = line.rfind(" CK mismatch (field ");
        if (ok != std::string::npos) {
            lines.push_back(line.substr(0, ok));
        } else if (mismatch != std::string::npos) {
            lines.push_back(line.substr(0, mismatch) + " (checksum wrong)");
        } else {
            // Marked so that an expectation written without a suffix can never match a line that
            // had no verdict.
            lines.push_back(line + " (no verdict)");
        }
    }
    return lines;
}

struct SendCase {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> lines;  // a line ending in "..." is compared up to there
    // 0 when a reply came; 1 when no reply came or the reader answered with an error reply.
    int status;
    std::string err = {};  // for status 1: how standard error starts
};

// Expected line for commands whose reply only confirms execution, such as "(3)Imposta orario ID(1)
// Comando:Eseguito".
std::string Done(const std::string& head) { return head + " ID(1)  Comando:Eseguito"; }

// clang-format off
const SendCase kSendCases[] = {
    {"Firmware", {"1"}, {"(1)Firmware ID(1)  Ver:\"ZTB Sim Ver: 7.02 build 2026\""}, 0},
    {"FreeMemory", {"2"}, {"(2)Memoria Libera ID(1)  Totale:100'000  Libera:100'000"}, 0},
    {"SetClock", {"3"}, {Done("(3)Imposta orario")}, 0},
    {"BeepWithCrLfInPayload", {"4", "Frequenza=3338"}, {Done("(4)Imposta Beep")}, 0},
    {"ReadClock", {"5"}, {"(5)Leggi orario ID(1)  data(aa-mm-gg):..."}, 0},
    {"SetReaderId", {"6", "Valore=1"}, {Done("(6)Imposta Identificativo")}, 0},
    {"ResetTimer", {"7"}, {Done("(7)Reset timer")}, 0},
    {"ResetMemory", {"8"}, {Done("(8)Reset memoria")}, 0},
    {"QueryPassings", {"9"}, {"(9)Interroga transiti ID(1)  Num:0  Prog.Da:0  Prog.A:0"}, 0},
    {"Resend", {"10"}, {"(10)Rimanda passaggio ID(1)  Fine procedura!"}, 0},
    {"AutomaticSending", {"11"}, {Done("(11)Invio automatico")}, 0},
    {"StopAutomaticSending", {"12"}, {Done("(12)Stop invio automatico")}, 0},
    {"Redundancies", {"13", "Ridondanze=10"}, {Done("(13)Imposta ridondanze")}, 0},
    {"ReleaseTime", {"14"}, {Done("(14)Imposta tempo rilascio")}, 0},
    {"StartSession", {"16"}, {Done("(16)Start sessione")}, 0},
    {"StopSession", {"17"}, {Done("(17)Stop sessione")}, 0},
    {"Photocell", {"18"}, {Done("(18)Imposta parametri fotocellula")}, 0},
    {"WorkingMode", {"19", "Tipo=1"}, {Done("(19)Imposta modalità")}, 0},
    {"ContactSending", {"20"}, {Done("(20)Imposta invio contatto transponder")}, 0},
    {"CacheCommitment", {"50"}, {Done("(50)Commitment cache")}, 0},
    {"Autostart", {"51", "Tipo=99"}, {Done("(51)Imposta autostart")}, 0},
    {"ManualPassingHasNoReplyTheConsoleReads", {"52", "--wait", "500"}, {"(80)PASS ID(1)  data(aa-mm-gg): ..."}, 1,
     "orvek send: no reply to command "},
    {"SetSensitivity", {"53"}, {Done("(53)Imposta sensibilità")}, 0},
    {"ReadSensitivity", {"54"}, {"(54)Consulta sensibilità ID(1)  Booster:0  Livello:3"}, 0},
    {"Hardware", {"98", "Valore=123456789"}, {Done("(98)Configura hardware")}, 0},
    {"ErrorReplyIsExitStatus1", {"13", "Ridondanze=50"},
     {"ERRORE!!  ID(1)  Comando:\"13\"  Tipo:5 Valore parametro fuori range  Parametro:1"}, 1,
     "orvek send: the reader answered command 13 with an error reply\n"},
    {"AnotherReaderIsSilent", {"--id", "2", "1", "--wait", "300"}, {}, 1, "orvek send: no reply to command "},
};
// clang-format on

class SendToSimulator : public ::testing::TestWithParam<std::tuple<Link, SendCase>> {};

// Each test owns a fresh simulated reader, so replies such as the empty passing count of command 9
// do not depend on earlier cases.
TEST_P(SendToSimulator, PrintsTheReplyTheConsoleWouldShow)
{
    const auto& [link, c] = GetParam();
    SimulatedReaderLink reader(link);
    // Command 52 expects the printed (80) passing together with exit 1, because the reader sends
    // no reply to the command itself.
    const ToolRun run = reader.Run("send", c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // ASSERT stops on a count mismatch, so the loop never indexes past either vector; the case
    // sent with --id 2 expects no line, while the simulator answers as ID(1).
    ASSERT_EQ(lines.size(), c.lines.size()) << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& expected = c.lines[i];
        if (expected.ends_with("...")) {
            // substr drops the three dots, so "(5)Leggi orario ID(1)  data(aa-mm-gg):..." matches
            // whatever clock value follows.
            EXPECT_TRUE(lines[i].starts_with(expected.substr(0, expected.size() - 3))) << lines[i];
        } else {
            EXPECT_EQ(lines[i], expected);
        }
    }
    // An empty err means standard error must stay empty; otherwise only its start is compared,
    // since text such as the command after "no reply to command " is not fixed here.
    if (c.err.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
    }
}

// 27 cases times two links give 54 tests, named like Pty_ErrorReplyIsExitStatus1; gtest needs
// these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryCommand, SendToSimulator,
                         ::testing::Combine(::testing::Values(Link::Tcp, Link::Pty), ::testing::ValuesIn(kSendCases)),
                         [](const auto& info) {
                             return LinkName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

class LinkScenario : public ::testing::TestWithParam<Link> {};

TEST_P(LinkScenario, StoredPassingsAreResentAs90)
{
    // Three manual passings (command 52) each exit 1 because no reply comes; command 10 then
    // resends them as code 90, followed by the end-of-procedure reply.
    SimulatedReaderLink reader(GetParam());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.Run("send", {"52", "--wait", "300"}).status, 1);
    const ToolRun run = reader.Run("send", {"10", "Numero=0", "Tipo=1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lines[i].starts_with("(90)PASS ID(1)")) << lines[i];
        // The two spaces around the number keep Prog:1 from matching Prog:10; the passings must
        // come back in order 1, 2, 3.
        EXPECT_NE(lines[i].find("  Prog:" + std::to_string(i + 1) + "  "), std::string::npos) << lines[i];
    }
    EXPECT_EQ(lines[3], "(10)Rimanda passaggio ID(1)  Fine procedura!");
}

TEST_P(LinkScenario, FaultyFramesStillArriveOrShowAsFaulty)
{
    // Split envelopes and garbage bytes on the link must not lose any of the three status (81)
    // frames, which arrive every 0.1 s.
    SimulatedReaderLink noisy(GetParam(), {"--status-every", "0.1", "--split-envelopes", "--garbage", "1"});
    const ToolRun run = noisy.Run("monitor", {"--count", "3", "--for", "20"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    for (const std::string& line : lines) EXPECT_TRUE(line.starts_with("(81)Stato> ID(1)")) << line;

    // A second simulator sends a wrong checksum; the frame is still printed, and Lines turns its
    // mismatch verdict into " (checksum wrong)".
    SimulatedReaderLink corrupt(GetParam(), {"--status-every", "0.1", "--bad-checksum", "1"});
    const ToolRun bad = corrupt.Run("monitor", {"--count", "1", "--for", "20"});
    ASSERT_EQ(Lines(bad.out).size(), 1u) << bad.out;
    EXPECT_TRUE(Lines(bad.out)[0].ends_with(" (checksum wrong)")) << bad.out;
}

TEST_P(LinkScenario, FloodSendsEveryPassingInOrder)
{
    constexpr int kPassings = 300;
    SimulatedReaderLink reader(GetParam(), {"--flood", std::to_string(kPassings)});
    // --for 60 only bounds the run; the monitor stops once it has counted all 300 frames.
    const ToolRun run = reader.Run("monitor", {"--count", std::to_string(kPassings), "--for", "60"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kPassings));
    for (int i = 0; i < kPassings; ++i) {
        // Progressives must run 1..300 with no gap and no reordering; the spaces keep Prog:3 from
        // matching Prog:30.
        EXPECT_NE(lines[i].find("  Prog:" + std::to_string(i + 1) + "  "), std::string::npos) << lines[i];
    }
    // qWaitFor processes events for up to 20000 ms until the simulator's announcement of the
    // finished flood appears.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return reader.Announcements().find("flood: 300 passings sent in ") != std::string::npos; }, 20000));
}

INSTANTIATE_TEST_SUITE_P(BothLinks, LinkScenario, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto& info) { return LinkName(info.param); });

// 4,294,968 s is 2^32 ms and a little more: counted in int milliseconds it is under a second.
TEST(LinkToolTcp, MonitorForLongerThanATimerHoldsWaits)
{
    // Status frames every 0.4 s bring three frames in about 1.2 s, while a wait wrapped to 704 ms
    // (4,294,968,000 − 2^32) would end sooner. 2147484 s is just above 2^31 − 1 ms, and 31536000
    // is a plain long wait.
    SimulatedReaderLink reader(Link::Tcp, {"--status-every", "0.4"});
    for (const char* seconds : {"4294968", "2147484", "31536000"}) {
        const ToolRun run = reader.Run("monitor", {"--count", "3", "--for", seconds});
        EXPECT_EQ(run.status, 0) << seconds << run.err;
        EXPECT_EQ(Lines(run.out).size(), 3u) << seconds;
    }
}

TEST(LinkToolTcp, CloseAfterEndsTheMonitor)
{
    // The test expects the link to drop after two status frames; with no --count, the monitor
    // stops only on the closed link and exits 1 after printing both lines.
    SimulatedReaderLink reader(Link::Tcp, {"--status-every", "0.1", "--close-after", "2"});
    const ToolRun run = reader.Run("monitor", {"--for", "20"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.out).size(), 2u) << run.out;
    EXPECT_EQ(run.err, "orvek monitor: the link closed\n");
}

TEST(LinkToolPty, CloseAfterReplacesTheDevice)
{
    SimulatedReaderLink reader(Link::Pty, {"--close-after", "1"});
    EXPECT_EQ(reader.Run("send", {"1"}).status, 0);
    // The search starts at offset 5, so a "pty " at the very start of the announcements does not
    // count; only a later one, within 20000 ms, does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.Announcements().find("pty ", 5) != std::string::npos; }, 20000));
}

TEST(LinkTool, LinkThatCannotOpenIsBadInput)
{
    // Listening on port 0 and then closing leaves a port that was just free, so a connection to it
    // is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const std::string port = std::to_string(closed.serverPort());
    closed.close();

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Several cases use that port but also carry a bad argument, and the argument error is what
    // must be reported.
    const std::vector<Case> cases{
        {{"send", "--tcp", "127.0.0.1:" + port, "1"},
         "orvek send: cannot connect to 127.0.0.1:" + port + " (refused or unreachable)\n"},
        {{"monitor", "--tcp", "127.0.0.1:" + port},
         "orvek monitor: cannot connect to 127.0.0.1:" + port + " (refused or unreachable)\n"},
        {{"send", "--serial", "/nonexistent/tty", "1"}, "orvek send: Specified device not found (/nonexistent/tty).\n"},
        {{"send", "1"}, "orvek send: give one of --tcp HOST[:PORT] and --serial PATH\n"},
        {{"send", "--tcp", "127.0.0.1:4140", "--serial", "/dev/null", "1"},
         "orvek send: give one of --tcp HOST[:PORT] and --serial PATH\n"},
        {{"send", "--tcp", "127.0.0.1:99999", "1"},
         "orvek send: bad port in '127.0.0.1:99999': expected a number from 1 to 65535\n"},
        {{"send", "--tcp", "127.0.0.1:" + port, "15"},
         "orvek send: there is no command 15 (commands: 1-14, 16-20, 50-54, 98)\n"},
        {{"send", "--tcp", "127.0.0.1:" + port, "--wait", "soon", "1"},
         "orvek send: bad --wait 'soon': expected milliseconds from 0 to 3600000\n"},
        {{"monitor", "--tcp", "127.0.0.1:" + port, "--count", "0"},
         "orvek monitor: bad --count '0': expected a whole number of frames, 1 or more\n"},
        {{"monitor", "--tcp", "127.0.0.1:" + port, "--for", "-1"},
         "orvek monitor: bad --for '-1': expected seconds, more than 0\n"},
        {{"monitor", "--tcp", "127.0.0.1:" + port, "--markup", "--log"},
         "orvek monitor: --markup and --log exclude each other\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(c.args);
        // Status 2 marks bad input of either kind, link or argument, and nothing may reach
        // standard output.
        EXPECT_EQ(run.status, 2) << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

// What monitor printed is what the session holds: export --format markup prints it back.
TEST_P(LinkScenario, MonitorRecordsExactlyTheFramesItPrinted)
{
    constexpr int kFrames = 40;
    TempFolder folder;
    const std::string path = folder.file("monitor.sqlite");
    // A status frame every 0.05 s plus a flood of 100 passings supplies more than the 40 frames
    // counted, so the monitor stops by count.
    SimulatedReaderLink reader(GetParam(), {"--status-every", "0.05", "--flood", "100"});
    const ToolRun run =
        reader.Run("monitor", {"--count", std::to_string(kFrames), "--for", "60", "--markup", "--record", path});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), kFrames);

    const ToolRun exported = RunTool({"export", path, "--format", "markup"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    // Byte for byte: the markup export must reproduce exactly what the monitor printed with
    // --markup.
    EXPECT_EQ(exported.out, run.out);

    const ToolRun text = RunTool({"export", path});
    EXPECT_EQ(text.status, 0) << text.err;
    // The text export gives two lines per frame, so 80 lines for 40 frames.
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 2 * kFrames);
    const ToolRun csv = RunTool({"export", path, "--format", "csv"});
    // The CSV adds one header line, so 41 lines.
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), kFrames + 1);
    // CSV fields are quoted and separated by semicolons, and the link column reads tcp or serial.
    const std::string link = GetParam() == Link::Tcp ? "\";\"tcp\";" : "\";\"serial\";";
    EXPECT_NE(csv.out.find("\"received" + link), std::string::npos) << csv.out.substr(0, 400);
}

TEST_P(LinkScenario, SendRecordsTheFrameSentAndTheReply)
{
    TempFolder folder;
    const std::string path = folder.file("send.sqlite");
    const ToolRun run = SimulatedReaderLink(GetParam()).Run("send", {"5", "--record", path});
    ASSERT_EQ(run.status, 0) << run.err;
    // The recording is closed as one file, with nothing beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    const ToolRun text = RunTool({"export", path});
    ASSERT_EQ(text.status, 0) << text.err;
    std::istringstream lines(text.out);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    // One line for the sent frame, one for the received frame and one for its decoded reply,
    // indented by four spaces.
    ASSERT_EQ(all.size(), 3u) << text.out;
    EXPECT_NE(all[0].find(" Inviato:  000501"), std::string::npos) << all[0];
    EXPECT_NE(all[1].find(" Ricevuto:  008501"), std::string::npos) << all[1];
    EXPECT_TRUE(all[2].starts_with("    (5)Leggi orario ID(1)  data(aa-mm-gg):")) << all[2];
}

TEST(LinkToolRecord, NeverWritesOverAFile)
{
    SimulatedReaderLink reader(Link::Tcp);
    TempFolder folder;
    const std::string path = folder.file("taken.txt");
    // Five bytes of text; the size check after the run shows the file was left as it was.
    std::ofstream(path) << "notes";
    const ToolRun run = reader.Run("monitor", {"--count", "1", "--record", path});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "orvek monitor: " + path +
                           ": the file already exists; a session is never written over another file\n");
    EXPECT_EQ(std::filesystem::file_size(path), 5u);
}

TEST(Export, FileThatIsNotASessionIsOneLineAndStatus2)
{
    TempFolder folder;
    const std::string text = folder.file("notes.txt");
    std::ofstream(text) << std::string(3000, 'n');
    const std::string other = folder.file("other.db");
    // A real SQLite database with a frames table, which must still be told apart from a session.
    ExecuteSql(other, "CREATE TABLE frames(x)");
    const std::string newer = folder.file("newer.sqlite");
    WriteSession(newer, SampleFrames(2));
    // user_version 7 is above schema 2, the highest this program reads.
    ExecuteSql(newer, "PRAGMA user_version = 7");
    const std::string cut = folder.file("cut.sqlite");
    WriteSession(cut, SampleFrames(5000));
    // Cutting a 5000-frame session to a third of its size leaves a database that SQLite reports as
    // malformed.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 3);

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The --format xml case uses a readable session, so only the bad option can cause the failure.
    const std::vector<Case> cases{
        {{"export", text}, "orvek export: " + text + ": not an ORVEK session file (file is not a database)\n"},
        {{"export", other},
         "orvek export: " + other + ": not an ORVEK session file (an SQLite database of another kind)\n"},
        {{"export", newer},
         "orvek export: " + newer +
             ": a session of a newer version than this program reads (schema 7; this program reads up to "
             "schema 2)\n"},
        {{"export", cut}, "orvek export: " + cut + ": the session file is damaged (database disk image is malformed)\n"},
        {{"export", folder.file("none")}, "orvek export: " + folder.file("none") + ": cannot be opened (no such file)\n"},
        {{"export"}, "orvek export: give one session file\n"},
        {{"export", newer, "--format", "xml"}, "orvek export: bad --format 'xml': expected text, csv or markup\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, 2) << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace orvek::test
