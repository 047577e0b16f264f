#include "console/readers/ReaderListView.h"
#include "console/sessions/SessionRecorder.h"
#include "session/SessionReader.h"
#include "tests/e2e/SimulatorFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#ifndef ORVEK_TOOL_PATH
#error "ORVEK_TOOL_PATH must name the orvek executable"
#endif

namespace orvek::test {
namespace {

constexpr int kReaders = 3;
// The names the operator gives the readers added through the list; the first reader keeps its
// address as its name.
const char* const kAddedNames[] = {"Arrivo", "Intermedio"};

// A link that fails turns its reader red this soon; a reader that comes back is green again
// after one reconnection attempt (every 2 s) and one refresh of the list (every 1 s).
constexpr int kRedWithinMs = 10000;
constexpr int kBackWithinMs = 5000;

// Every simulator tells its replies apart by its firmware text.
QString Firmware(int reader) { return QString("ZTB Sim Ver: 7.02 build 2026 lettore %1").arg(reader + 1); }

// The progressives a simulator named as skipped on its standard error.
std::set<std::uint32_t> SkippedProgressives(const QString& errors)
{
    static const QRegularExpression skipped("^skipped progressive ([0-9]+)$", QRegularExpression::MultilineOption);
    std::set<std::uint32_t> progressives;
    for (auto match = skipped.globalMatch(errors); match.hasNext();)
        progressives.insert(match.next().captured(1).toUInt());
    return progressives;
}

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The built orvek program.
ToolRun RunTool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral(ORVEK_TOOL_PATH), args);
    if (!tool.waitForFinished(ReaderSimulator::kStartMs))
        return {-1, {}, "orvek did not finish: " + tool.errorString()};
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

// Three simulator processes, each a reader on a port of its own, and the real window watching
// them: the first reader through the address field and "Connetti", the others added and
// connected through the "Lettori" list.
class SeveralReadersTest : public SimulatorFixture {
protected:
    ReaderSimulator& Simulator(int reader) { return reader == 0 ? m_simulator : m_others[reader - 1]; }
    quint16 Port(int reader) const { return reader == 0 ? m_simulator.tcpPort() : m_others[reader - 1].tcpPort(); }
    // As the list names it: the first reader by its address, the others by the names given.
    QString Name(int reader) const
    {
        return reader == 0 ? QString("127.0.0.1:%1").arg(Port(0)) : QString(kAddedNames[reader - 1]);
    }

    // Starts reader's simulator on port (0: a free one) with its firmware text and seed.
    void StartSimulator(int reader, const QStringList& args, quint16 port = 0)
    {
        QStringList all{"--listen", QString("127.0.0.1:%1").arg(port), "--firmware", Firmware(reader),
                        "--seed",   QString::number(11 + 17 * reader)};
        ASSERT_TRUE(Simulator(reader).start(all + args)) << Simulator(reader).failure().toStdString();
    }

    // Every simulator, then the window, whose constructor is given the first one's port.
    void StartSimulatorsAndWindow(const QStringList& args)
    {
        for (int reader = 0; reader < kReaders; ++reader) {
            StartSimulator(reader, args);
            if (HasFatalFailure()) return;
        }
        m_console = std::make_unique<ConsoleDriver>(Port(0));
    }

    // The first reader is the current one: its address typed and "Connetti" ticked.
    void ConnectFirst()
    {
        m_console->tickConnect();
        WaitUntilGreen(0);
    }

    // Added through the list, selected there (which makes it the current reader) and connected
    // with the list's button.
    void AddAndConnect(int reader)
    {
        ASSERT_EQ(m_console->addReader("127.0.0.1", Port(reader), Name(reader)).toStdString(), "");
        ASSERT_GE(Row(reader), 0) << "the list has no " << Name(reader).toStdString();
        EXPECT_EQ(State(reader).toStdString(), "Scollegato");
        m_console->selectReader(Row(reader));
        m_console->toggleSelectedReader();
        WaitUntilGreen(reader);
    }

    // Each reader once the one before is up; the first is the current reader again at the end.
    void StartAndConnectAll(const QStringList& args)
    {
        StartSimulatorsAndWindow(args);
        if (HasFatalFailure()) return;
        ConnectFirst();
        for (int reader = 1; reader < kReaders && !HasFatalFailure(); ++reader) AddAndConnect(reader);
        if (HasFatalFailure()) return;
        m_console->selectReader(Row(0));
    }

    // The reader's row in the list; -1 while the list does not name it (yet).
    int Row(int reader) const { return m_console->readerRow(Name(reader)).value_or(-1); }
    QString State(int reader) const
    {
        const int row = Row(reader);
        return row < 0 ? QString("not listed") : m_console->readerCell(row, ReaderListModel::State);
    }
    bool IsGreen(int reader) const { return State(reader) == "Collegato" && m_console->isReaderGreen(Row(reader)); }
    bool IsRed(int reader) const { return State(reader) == "In errore" && m_console->isReaderRed(Row(reader)); }
    int Passings(int reader) const { return m_console->readerCell(Row(reader), ReaderListModel::Passings).toInt(); }

    void WaitUntilGreen(int reader, int timeoutMs = kWaitMs)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return IsGreen(reader); }, timeoutMs))
            << Name(reader).toStdString() << " is " << State(reader).toStdString();
    }

    // The reader's firmware reply logged at or after fromRow: its decoded line holds the
    // reader's own firmware text, and the frame line above it names the reader after its time
    // stamp. The row of the decoded line.
    std::optional<int> WaitForFirmwareReply(int reader, int fromRow)
    {
        const std::optional<int> row = WaitForDecoded(fromRow, "(1)Firmware ID(1)", {Firmware(reader)});
        EXPECT_TRUE(row) << "no firmware reply from " << Name(reader).toStdString();
        if (!row) return std::nullopt;
        EXPECT_EQ(m_console->level(*row - 1), 0);
        const QString frameLine = m_console->plainText(*row - 1);
        EXPECT_TRUE(frameLine.contains(" " + Name(reader) + " ")) << frameLine.toStdString();
        for (int other = 0; other < kReaders; ++other) {
            if (other == reader) continue;
            EXPECT_FALSE(frameLine.contains(Name(other))) << frameLine.toStdString();
        }
        return row;
    }

    // Waits until every reader in readers has sent more frames.
    void WaitForMoreFrames(const std::vector<int>& readers, std::size_t more)
    {
        std::map<int, std::size_t> before;
        for (const int reader : readers)
            before[reader] = m_console->receivedFrameCount(static_cast<std::uint16_t>(reader));
        for (const int reader : readers) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return m_console->receivedFrameCount(static_cast<std::uint16_t>(reader)) >= before[reader] + more;
                },
                kWaitMs))
                << Name(reader).toStdString() << " sent no more frames";
        }
    }

    std::array<ReaderSimulator, kReaders - 1> m_others;
};

// The window watches three readers at once, each named in the log; one that fails turns red
// while the others go on, and comes back by itself when its reader does.
TEST_F(SeveralReadersTest, EveryReaderIsWatchedAndOneThatFailsComesBackAlone)
{
    const QStringList args{"--passings-per-second", "5", "--status-every", "0.5"};
    StartAndConnectAll(args);
    ASSERT_FALSE(HasFatalFailure());
    for (int reader = 0; reader < kReaders; ++reader) ASSERT_TRUE(WaitForFirmwareReply(reader, 0));
    WaitForMoreFrames({0, 1, 2}, 10);
    ASSERT_FALSE(HasFatalFailure());
    for (int reader = 0; reader < kReaders; ++reader) {
        EXPECT_TRUE(IsGreen(reader)) << Name(reader).toStdString();
        EXPECT_EQ(m_console->readerCell(Row(reader), ReaderListModel::Link).toStdString(),
                  QString("TCP 127.0.0.1:%1").arg(Port(reader)).toStdString());
    }

    // The reader is gone at once, as after a power cut.
    const quint16 port = Port(1);
    QElapsedTimer sinceKill;
    sinceKill.start();
    Simulator(1).kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsRed(1); }, kRedWithinMs))
        << Name(1).toStdString() << " is " << State(1).toStdString() << " " << sinceKill.elapsed()
        << " ms after its simulator was killed";
    const std::size_t framesWhenRed = m_console->receivedFrameCount(1);
    const int passingsBefore[] = {Passings(0), Passings(2)};
    WaitForMoreFrames({0, 2}, 20);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Passings(0) > passingsBefore[0] && Passings(2) > passingsBefore[1]; }, kWaitMs));
    // Its attempts to reconnect meanwhile leave it red, the others green.
    EXPECT_TRUE(IsRed(1)) << State(1).toStdString();
    EXPECT_TRUE(IsGreen(0));
    EXPECT_TRUE(IsGreen(2));
    EXPECT_EQ(m_console->receivedFrameCount(1), framesWhenRed);

    const int rowsBeforeRestart = m_console->rowCount();
    StartSimulator(1, args, port);
    ASSERT_FALSE(HasFatalFailure());
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    WaitUntilGreen(1, kBackWithinMs);
    ASSERT_FALSE(HasFatalFailure()) << "not back " << sinceRestart.elapsed() << " ms after its simulator listened";
    EXPECT_EQ(m_console->readerCell(Row(1), ReaderListModel::Reconnections).toStdString(), "1");
    // Back, it is asked its firmware again, and it is the same reader in the log.
    ASSERT_TRUE(WaitForFirmwareReply(1, rowsBeforeRestart));
    WaitForMoreFrames({0, 1, 2}, 5);
}

// Readers added are kept for the next start, where only the one marked "Connetti all'avvio"
// connects by itself; a reader already in the list is not added twice.
TEST_F(SeveralReadersTest, AddedReadersComeBackAndOnlyTheOneChosenConnectsAtStart)
{
    StartSimulatorsAndWindow({"--passings-per-second", "2", "--status-every", "0.2"});
    ASSERT_FALSE(HasFatalFailure());
    // Connected once, so that the list knows where the first reader is.
    ConnectFirst();
    ASSERT_FALSE(HasFatalFailure());
    for (int reader = 1; reader < kReaders; ++reader)
        ASSERT_EQ(m_console->addReader("127.0.0.1", Port(reader), Name(reader)).toStdString(), "");
    m_console->selectReader(Row(1));
    m_console->toggleConnectAtStart();

    struct Duplicate {
        int reader;     // whose address and port are given again
        QString named;  // how the refusal names the reader already there
    };
    const Duplicate duplicates[] = {{0, Name(0)}, {1, "Arrivo"}, {2, "Intermedio"}};
    for (const Duplicate& duplicate : duplicates) {
        SCOPED_TRACE(Name(duplicate.reader).toStdString());
        const QString refusal = QString("Il lettore 127.0.0.1:%1 è già nell'elenco (\"%2\").")
                                    .arg(Port(duplicate.reader))
                                    .arg(duplicate.named);
        EXPECT_EQ(m_console->addReader("127.0.0.1", Port(duplicate.reader), "Doppione").toStdString(),
                  refusal.toStdString());
        // The window refuses it too when it is asked without the dialog.
        QString told;
        m_modals.expect([&told](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            ASSERT_NE(box, nullptr) << "expected an error, got " << widget->metaObject()->className();
            told = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        ReaderEndpoint endpoint;
        endpoint.address = "127.0.0.1";
        endpoint.port = Port(duplicate.reader);
        endpoint.displayName = "Doppione";
        emit m_console->readerList().addRequested(endpoint);
        EXPECT_TRUE(m_modals.allAnswered());
        EXPECT_EQ(told.toStdString(), refusal.toStdString());
        EXPECT_EQ(m_console->readerList().model()->rowCount(), kReaders);
        EXPECT_FALSE(m_console->readerRow("Doppione"));
    }

    // The next start.
    m_console.reset();
    m_console = std::make_unique<ConsoleDriver>(Port(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_console->readerList().model()->rowCount() == kReaders; }, kWaitMs));
    for (int reader = 1; reader < kReaders; ++reader) {
        ASSERT_GE(Row(reader), 0) << "the list has no " << Name(reader).toStdString();
        EXPECT_EQ(m_console->readerCell(Row(reader), ReaderListModel::Link).toStdString(),
                  QString("TCP 127.0.0.1:%1").arg(Port(reader)).toStdString());
    }
    WaitUntilGreen(1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitForFirmwareReply(1, 0));
    WaitForMoreFrames({1}, 10);
    ASSERT_FALSE(HasFatalFailure());
    // Longer than a reconnection interval since the one chosen came up: the others were left alone.
    QTest::qWait(2500);
    EXPECT_EQ(State(2).toStdString(), "Scollegato");
    EXPECT_EQ(m_console->receivedFrameCount(2), 0u);
    EXPECT_EQ(m_console->receivedFrameCount(0), 0u);
    EXPECT_FALSE(m_console->isConnectTicked());
    // What the list shows for each reader: the choice kept for the one, not for the other.
    m_console->selectReader(Row(1));
    EXPECT_TRUE(m_console->readerList().findChild<QCheckBox*>("connectAtStart")->isChecked());
    m_console->selectReader(Row(2));
    EXPECT_FALSE(m_console->readerList().findChild<QCheckBox*>("connectAtStart")->isChecked());
}

// The reader selected in the list is the one the controls show and the one a command goes to.
TEST_F(SeveralReadersTest, SelectedReaderIsTheOneTheControlsShowAndCommand)
{
    // The third reader sends no status reports: its read-outs stay empty.
    for (int reader = 0; reader < kReaders; ++reader) {
        StartSimulator(reader, {"--passings-per-second", "1", "--status-every", reader == 2 ? "0" : "0.2"});
        ASSERT_FALSE(HasFatalFailure());
    }
    m_console = std::make_unique<ConsoleDriver>(Port(0));
    ConnectFirst();
    for (int reader = 1; reader < kReaders && !HasFatalFailure(); ++reader) AddAndConnect(reader);
    ASSERT_FALSE(HasFatalFailure());
    for (int reader = 0; reader < kReaders; ++reader) ASSERT_TRUE(WaitForFirmwareReply(reader, 0));

    const auto showsReader = [&](int reader) {
        return m_console->addressText() == "127.0.0.1" && m_console->isConnectTicked() && m_console->isConnected() &&
               m_console->linkStateExplanation() == QString("Collegato a 127.0.0.1:%1").arg(Port(reader)) &&
               m_console->firmwarePanelText() == QString("FIRMWARE:  \"%1\"").arg(Firmware(reader));
    };
    m_console->selectReader(Row(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsReader(1) && !m_console->temperature().isEmpty(); }, kWaitMs))
        << m_console->linkStateExplanation().toStdString() << " | " << m_console->firmwarePanelText().toStdString();
    m_console->selectReader(Row(2));
    ASSERT_TRUE(showsReader(2)) << m_console->linkStateExplanation().toStdString() << " | "
                                << m_console->firmwarePanelText().toStdString();
    EXPECT_EQ(m_console->temperature().toStdString(), "");
    EXPECT_EQ(m_console->power().toStdString(), "");
    m_console->selectReader(Row(1));
    ASSERT_TRUE(showsReader(1));
    EXPECT_FALSE(m_console->temperature().isEmpty());

    const int before = m_console->rowCount();
    m_console->action("ACT_fw")->trigger();
    const std::optional<int> sent =
        m_console->findLine(before, 0, [](const QString& line) { return line.contains("Inviato:"); });
    ASSERT_TRUE(sent);
    EXPECT_TRUE(m_console->plainText(*sent).contains(" Arrivo Inviato:")) << m_console->plainText(*sent).toStdString();
    ASSERT_TRUE(WaitForFirmwareReply(1, before));
    // Time for a stray reply from another reader to arrive.
    QTest::qWait(1000);
    for (const int other : {0, 2}) {
        EXPECT_FALSE(
            m_console->findLine(before, 1, [&](const QString& line) { return line.contains(Firmware(other)); }))
            << Name(other).toStdString() << " answered a command for Arrivo";
    }
    EXPECT_FALSE(m_console->findLine(*sent + 1, 0, [](const QString& line) { return line.contains("Inviato:"); }));

    m_console->selectReader(Row(0));
    EXPECT_TRUE(showsReader(0)) << m_console->linkStateExplanation().toStdString() << " | "
                                << m_console->firmwarePanelText().toStdString();
}

// One session holds every reader's link, and `orvek passings --gaps` on it names each reader's
// gaps: exactly the passings its simulator skipped.
TEST_F(SeveralReadersTest, OneSessionHoldsEveryReaderWithItsOwnGaps)
{
    StartAndConnectAll({"--passings-per-second", "50", "--lose-passings", "0.05", "--status-every", "0"});
    ASSERT_FALSE(HasFatalFailure());
    const SessionRecorder* recorder = m_console->window().findChild<SessionRecorder*>();
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(recorder->isRecording());
    const QString session = QDir(recorder->folder()).filePath(recorder->fileName());
    for (int reader = 0; reader < kReaders; ++reader) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Passings(reader) >= 300; }, kWaitMs)) << Name(reader).toStdString();
    }
    for (int reader = 0; reader < kReaders; ++reader) Simulator(reader).stop();
    // The session ends with the last link down, and is closed on the recorder's own thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->isWriting(); }, kWaitMs));

    Result<SessionReader> opened = SessionReader::Open(session.toStdString());
    ASSERT_TRUE(opened) << Describe(opened.error(), session.toStdString());
    const std::vector<StoredLink>& links = opened->links();
    ASSERT_EQ(links.size(), std::size_t{kReaders});
    std::map<QString, int> readerOfLink;  // by the link's name
    for (const StoredLink& link : links) {
        const QString address = QString::fromStdString(link.address);
        int reader = 0;
        while (reader < kReaders && address != QString("127.0.0.1:%1").arg(Port(reader))) ++reader;
        ASSERT_LT(reader, kReaders) << "a link to " << link.address;
        EXPECT_EQ(link.kind, LinkKind::Tcp);
        EXPECT_TRUE(link.firstFrame) << link.address;
        EXPECT_TRUE(readerOfLink.emplace(QString::fromStdString(link.name), reader).second)
            << "two links named " << link.name;
    }

    // The passings each link brought, as the tool lists them: their first and last progressive.
    const ToolRun listed = RunTool({"passings", session});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    static const QRegularExpression passingLine("  \\[(.+)\\]  reader 1  prog ([0-9]+)  ");
    std::map<int, std::pair<std::uint32_t, std::uint32_t>> received;  // by reader
    for (const QString& line : listed.out.split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = passingLine.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        ASSERT_TRUE(readerOfLink.contains(match.captured(1))) << line.toStdString();
        const std::uint32_t progressive = match.captured(2).toUInt();
        const auto [bounds, first] = received.try_emplace(readerOfLink[match.captured(1)], progressive, progressive);
        if (!first) bounds->second.second = progressive;
    }

    const ToolRun gaps = RunTool({"passings", session, "--gaps"});
    EXPECT_EQ(gaps.exitCode, 1) << gaps.err.toStdString();
    static const QRegularExpression gapLine(
        "^missing ([0-9]+)(?:\\.\\.([0-9]+))? \\(([0-9]+) passings?\\)  \\[(.+)\\]$");
    std::map<int, std::set<std::uint32_t>> named;  // by reader
    for (const QString& line : gaps.out.split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = gapLine.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        ASSERT_TRUE(readerOfLink.contains(match.captured(4))) << line.toStdString();
        const std::uint32_t from = match.captured(1).toUInt();
        const std::uint32_t to = match.captured(2).isEmpty() ? from : match.captured(2).toUInt();
        EXPECT_EQ(match.captured(3).toUInt(), to - from + 1) << line.toStdString();
        for (std::uint32_t progressive = from; progressive <= to; ++progressive)
            named[readerOfLink[match.captured(4)]].insert(progressive);
    }

    for (int reader = 0; reader < kReaders; ++reader) {
        SCOPED_TRACE(Name(reader).toStdString());
        ASSERT_TRUE(received.contains(reader));
        const auto [first, last] = received[reader];
        // Skips before the console was connected, or after the last passing it got, leave no gap.
        std::set<std::uint32_t> expected;
        for (const std::uint32_t progressive : SkippedProgressives(Simulator(reader).errors()))
            if (progressive > first && progressive < last) expected.insert(progressive);
        ASSERT_GE(expected.size(), 5u) << "too few skipped to tell anything";
        EXPECT_EQ(named[reader], expected);
    }
}

// The session names each link as the list names its reader, whichever reader came up first.
TEST_F(SeveralReadersTest, SessionNamesEachLinkAsTheListNamesItsReader)
{
    StartSimulatorsAndWindow({"--passings-per-second", "5", "--status-every", "0"});
    ASSERT_FALSE(HasFatalFailure());
    // The added readers come up first: the session starts with a named one.
    for (int reader = 1; reader < kReaders && !HasFatalFailure(); ++reader) AddAndConnect(reader);
    ASSERT_FALSE(HasFatalFailure());
    // Its row is the first; it takes its address only when connected.
    m_console->selectReader(0);
    ConnectFirst();
    ASSERT_FALSE(HasFatalFailure());
    WaitForMoreFrames({0, 1, 2}, 3);
    ASSERT_FALSE(HasFatalFailure());
    const SessionRecorder* recorder = m_console->window().findChild<SessionRecorder*>();
    ASSERT_NE(recorder, nullptr);
    const QString session = QDir(recorder->folder()).filePath(recorder->fileName());
    for (int reader = 0; reader < kReaders; ++reader) Simulator(reader).stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->isWriting(); }, kWaitMs));

    Result<SessionReader> opened = SessionReader::Open(session.toStdString());
    ASSERT_TRUE(opened) << Describe(opened.error(), session.toStdString());
    std::map<std::string, std::string> names;  // by address
    for (const StoredLink& link : opened->links()) names[link.address] = link.name;
    std::map<std::string, std::string> expected;
    for (int reader = 0; reader < kReaders; ++reader)
        expected[QString("127.0.0.1:%1").arg(Port(reader)).toStdString()] = Name(reader).toStdString();
    EXPECT_EQ(names, expected);
}

// Before it is connected, the list names the first reader by the address its field holds, and
// that address and port cannot be added as a second reader.
TEST_F(SeveralReadersTest, FirstReaderIsListedAtItsFieldsAddressBeforeItConnects)
{
    StartSimulator(0, {});
    ASSERT_FALSE(HasFatalFailure());
    m_console = std::make_unique<ConsoleDriver>(Port(0));
    const QString where = QString("%1:%2").arg(m_console->addressText()).arg(Port(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_console->readerCell(0, ReaderListModel::Name) == where; }, kWaitMs))
        << m_console->readerCell(0, ReaderListModel::Name).toStdString();
    EXPECT_EQ(m_console->readerCell(0, ReaderListModel::Link).toStdString(), "TCP " + where.toStdString());
    EXPECT_EQ(m_console->addReader(m_console->addressText(), Port(0), "Doppione").toStdString(),
              QString("Il lettore %1 è già nell'elenco (\"%1\").").arg(where).toStdString());
}

}  // namespace
}  // namespace orvek::test
