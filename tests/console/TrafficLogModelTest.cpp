/*
 * Checks the traffic log model, which turns sent and received frames into list rows. Each frame
 * gives a frame line with time stamp, direction, hex bytes and checksum, and each received frame
 * here also gives a decoded line at level 1. Appends are queued and become rows either on flush()
 * or in one batch on a later event-loop turn, while frameCount() counts them at once. clear()
 * drops queued and shown lines alike. The tests also cover reader names in multi-reader logs,
 * pairing replies with commands per link, expanding and collapsing decoded lines by row, filtering
 * by reader, and QAbstractItemModelTester's checks throughout.
 */
#include "console/log/TrafficLogModel.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvek {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A fixed moment with milliseconds, so every time stamp ends in .089.
const QDateTime kWhen(QDate(2026, 3, 4), QTime(5, 6, 7, 89));

std::string ExpectedTimeStamp()
{
    // The date part follows the system locale's short format and the time part is fixed, so the
    // expected stamp matches whatever locale the test runs under.
    const QLocale locale = QLocale::system();
    return (locale.toString(kWhen.date(), locale.dateFormat(QLocale::ShortFormat)) + QStringLiteral(" 05:06:07.089"))
        .toStdString();
}

ReceivedFrame Received(Bytes bytes)
{
    ReceivedFrame frame;
    frame.bytes = std::move(bytes);
    return frame;
}

// The model is a single-column list, so index(row) names a line.
std::string Line(const TrafficLogModel& model, int row, int role = Qt::DisplayRole)
{
    return model.data(model.index(row), role).toString().toStdString();
}

struct LineCase {
    const char* name;
    TrafficLogModel::Kind kind;
    Bytes frame;
    std::string frameLineAfterTimeStamp;  // the frame line from the "</B></FONT>" after the time stamp on
    std::string childLine;                // empty: the frame has no child line
};

class TrafficLogLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(TrafficLogLineTest, MakesTheLinesOfTheFrame)
{
    const LineCase& param = GetParam();
    TrafficLogModel model;
    if (param.kind == TrafficLogModel::Kind::Received)
        model.appendReceived(kWhen.toMSecsSinceEpoch(), Received(param.frame));
    else
        model.appendSent(kWhen.toMSecsSinceEpoch(), param.frame, param.kind == TrafficLogModel::Kind::Sent);
    // Appends wait in a queue until the event loop runs, so flush() is needed before reading any
    // row.
    model.flush();

    const bool hasChild = !param.childLine.empty();
    ASSERT_EQ(model.rowCount(), hasChild ? 2 : 1);
    // Every frame line opens with the time stamp, bold in clBlue.
    EXPECT_EQ(Line(model, 0), "<FONT color=\"clBlue\"><B>" + ExpectedTimeStamp() + param.frameLineAfterTimeStamp);
    EXPECT_EQ(model.data(model.index(0), TrafficLogModel::LevelRole).toInt(), 0);
    // HasChildRole is true only on a frame line that has a decoded line beneath it.
    EXPECT_EQ(model.data(model.index(0), TrafficLogModel::HasChildRole).toBool(), hasChild);
    if (!hasChild) return;
    EXPECT_EQ(Line(model, 1), param.childLine);
    EXPECT_EQ(model.data(model.index(1), TrafficLogModel::LevelRole).toInt(), 1);
    EXPECT_FALSE(model.data(model.index(1), TrafficLogModel::HasChildRole).toBool());
}

// A received frame yields a second row even when its code is not decoded and that row holds only
// the checksum suffix, while the sent cases never do. Each case name becomes the test name, so
// names must stay unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TrafficLogLineTest,
    ::testing::Values(LineCase{"Sent",
                               TrafficLogModel::Kind::Sent,
                               {0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x03, 0x0D, 0x0A},
                               "</B></FONT> <FONT color=\"clRed\">Inviato: </FONT> 000501000000030D0A CK(6)",
                               ""},
                      LineCase{"NotSent",
                               TrafficLogModel::Kind::NotSent,
                               {0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x03, 0x0D, 0x0A},
                               "</B></FONT> <FONT color=\"clRed\">Non inviato: </FONT> 000501000000030D0A CK(6)",
                               ""},
                      LineCase{
                          "ReceivedWithDecodedLine",
                          TrafficLogModel::Kind::Received,
                          {0x00, 0xFF, 0x07, 0x03, 0x01, 0x00, 0x00, 0x00, 0x01, 0x0A, 0x0D, 0x0A},
                          "</B></FONT> <FONT color=\"clGreen\">Ricevuto: </FONT> 00FF070301000000010A0D0A "
                          "<FONT color=\"clGreen\">CK(266)</FONT>",
                          "ERRORE!!  ID(7)  Comando:<B>\"3\"</B>  Tipo:<B>1 Checksum errato</B>  Parametro:<B>0</B> "
                          "<FONT color=\"clGreen\">CK(266)</FONT>"},
                      LineCase{"ReceivedUnknownCodeHasOnlyTheSuffix",
                               TrafficLogModel::Kind::Received,
                               {0x00, 0x8F, 0x01, 0x00, 0x00, 0x00, 0x90, 0x0D, 0x0A},
                               "</B></FONT> <FONT color=\"clGreen\">Ricevuto: </FONT> 008F01000000900D0A "
                               "<FONT color=\"clGreen\">CK(144)</FONT>",
                               " <FONT color=\"clGreen\">CK(144)</FONT>"},
                      LineCase{"ReceivedChecksumMismatchIsRed",
                               TrafficLogModel::Kind::Received,
                               {0x00, 0x8F, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0D, 0x0A},
                               "</B></FONT> <FONT color=\"clGreen\">Ricevuto: </FONT> 008F01FFFFFFFF0D0A "
                               "<FONT color=\"clRed\">CK(-1)</FONT>",
                               " <FONT color=\"clRed\">CK(144)</FONT>"},
                      // Nothing hands the log such a frame, but it must not read outside it.
                      LineCase{"SentTooShortForAChecksum",
                               TrafficLogModel::Kind::Sent,
                               {0x00, 0x05, 0x01},
                               "</B></FONT> <FONT color=\"clRed\">Inviato: </FONT> 000501 CK(0)",
                               ""}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Frames and texts shared by the reader-name tests, where a reader name may come between the stamp
// and these texts.
const Bytes kSentFrame{0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x03, 0x0D, 0x0A};
const Bytes kReceivedFrame{0x00, 0x8F, 0x01, 0x00, 0x00, 0x00, 0x90, 0x0D, 0x0A};
const std::string kSentAfterTimeStamp = "<FONT color=\"clRed\">Inviato: </FONT> 000501000000030D0A CK(6)";
const std::string kNotSentAfterTimeStamp = "<FONT color=\"clRed\">Non inviato: </FONT> 000501000000030D0A CK(6)";
const std::string kReceivedAfterTimeStamp =
    "<FONT color=\"clGreen\">Ricevuto: </FONT> 008F01000000900D0A <FONT color=\"clGreen\">CK(144)</FONT>";

// A reader's colour appears in the line as lower-case #rrggbb.
const ReaderLabel kFinale{QStringLiteral("Finale"), QColor(0xAA, 0x00, 0x00)};
const ReaderLabel kArrivo{QStringLiteral("Arrivo"), QColor(0x00, 0x55, 0xFF)};

struct ReaderLineCase {
    const char* name;
    std::vector<ReaderLabel> readers;
    std::uint16_t link;
    TrafficLogModel::Kind kind;
    std::string afterTimeStamp;  // the frame line from the blank after the time stamp's run on
};

class TrafficLogReaderLineTest : public ::testing::TestWithParam<ReaderLineCase> {};

// With more than one reader the frame line names the frame's reader, in its colour, between
// the time stamp and the direction; with one or none, the line is what it always was.
TEST_P(TrafficLogReaderLineTest, NamesTheReaderOnlyAmongSeveral)
{
    const ReaderLineCase& param = GetParam();
    TrafficLogModel model;
    // Readers are set before the frame is appended; a later test sets them afterwards.
    model.setReaders(param.readers);
    const std::int64_t when = kWhen.toMSecsSinceEpoch();
    if (param.kind == TrafficLogModel::Kind::Received)
        model.appendReceived(when, Received(kReceivedFrame), param.link);
    else
        model.appendSent(when, kSentFrame, param.kind == TrafficLogModel::Kind::Sent, param.link);
    model.flush();
    EXPECT_EQ(Line(model, 0),
              "<FONT color=\"clBlue\"><B>" + ExpectedTimeStamp() + "</B></FONT> " + param.afterTimeStamp);
    // frameLink gives the link that the frame was appended on.
    EXPECT_EQ(model.frameLink(0), param.link);
    if (param.kind == TrafficLogModel::Kind::Received) {
        EXPECT_EQ(Line(model, 1), " <FONT color=\"clGreen\">CK(144)</FONT>") << "the decoded line names no reader";
    }
}

// With no reader or one reader the line is unchanged. With two, the reader's name appears bold in
// its colour. A link beyond the list is named Lettore n with n = link + 1, so link 4 gives Lettore
// 5, bold and uncoloured. An invalid colour also gives an uncoloured name, and '<' in a name
// becomes '‹'.
INSTANTIATE_TEST_SUITE_P(
    Readers, TrafficLogReaderLineTest,
    ::testing::Values(ReaderLineCase{"NoneReceived", {}, 0, TrafficLogModel::Kind::Received, kReceivedAfterTimeStamp},
                      ReaderLineCase{"NoneOnASecondLink", {}, 1, TrafficLogModel::Kind::Sent, kSentAfterTimeStamp},
                      ReaderLineCase{"OneSent", {kFinale}, 0, TrafficLogModel::Kind::Sent, kSentAfterTimeStamp},
                      ReaderLineCase{
                          "OneReceived", {kFinale}, 0, TrafficLogModel::Kind::Received, kReceivedAfterTimeStamp},
                      ReaderLineCase{"TwoReceivedOnTheFirst",
                                     {kFinale, kArrivo},
                                     0,
                                     TrafficLogModel::Kind::Received,
                                     "<FONT color=\"#aa0000\"><B>Finale</B></FONT> " + kReceivedAfterTimeStamp},
                      ReaderLineCase{"TwoSentOnTheSecond",
                                     {kFinale, kArrivo},
                                     1,
                                     TrafficLogModel::Kind::Sent,
                                     "<FONT color=\"#0055ff\"><B>Arrivo</B></FONT> " + kSentAfterTimeStamp},
                      ReaderLineCase{"TwoNotSentOnTheSecond",
                                     {kFinale, kArrivo},
                                     1,
                                     TrafficLogModel::Kind::NotSent,
                                     "<FONT color=\"#0055ff\"><B>Arrivo</B></FONT> " + kNotSentAfterTimeStamp},
                      ReaderLineCase{"TwoAndALinkNotListed",
                                     {kFinale, kArrivo},
                                     4,
                                     TrafficLogModel::Kind::Received,
                                     "<B>Lettore 5</B> " + kReceivedAfterTimeStamp},
                      ReaderLineCase{"ReaderWithoutColour",
                                     {kFinale, {QStringLiteral("Giro 2"), QColor()}},
                                     1,
                                     TrafficLogModel::Kind::Received,
                                     "<B>Giro 2</B> " + kReceivedAfterTimeStamp},
                      // A name must not open a tag of the line.
                      ReaderLineCase{"NameThatLooksLikeATag",
                                     {kFinale, {QStringLiteral("<B>x</FONT>"), QColor()}},
                                     1,
                                     TrafficLogModel::Kind::Sent,
                                     "<B>‹B>x‹/FONT></B> " + kSentAfterTimeStamp}),
    [](const ::testing::TestParamInfo<ReaderLineCase>& info) { return std::string(info.param.name); });

TEST(TrafficLogModelTest, PlainTextNamesTheReaderBeforeTheDirection)
{
    TrafficLogModel model;
    model.setReaders({kFinale, kArrivo});
    model.appendReceived(kWhen.toMSecsSinceEpoch(), Received(kReceivedFrame), 1);
    model.flush();
    // In plain text the reader's name sits between the stamp and the direction, without tags or
    // colour.
    EXPECT_EQ(Line(model, 0, TrafficLogModel::PlainTextRole),
              ExpectedTimeStamp() + " Arrivo Ricevuto:  008F01000000900D0A CK(144)");
}

// Readers given after frames are logged change every line at once, without new rows.
TEST(TrafficLogModelTest, ReadersGivenLaterRenameTheLinesInPlace)
{
    // Two frames logged with no readers known, on link 1 and then on link 0.
    TrafficLogModel model;
    model.appendSent(kWhen.toMSecsSinceEpoch(), kSentFrame, true, 1);
    model.appendSent(kWhen.toMSecsSinceEpoch(), kSentFrame, true, 0);
    model.flush();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy readers(&model, &TrafficLogModel::readersChanged);
    model.setReaders({kFinale, kArrivo});
    // A single dataChanged covering rows 0 through 1 renames both lines.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
    EXPECT_EQ(readers.count(), 1);
    EXPECT_NE(Line(model, 0).find("Arrivo"), std::string::npos);
    EXPECT_NE(Line(model, 1).find("Finale"), std::string::npos);
    // Row 0's frame was sent on link 1, so its reader is the second one listed.
    EXPECT_EQ(model.reader(0), kArrivo);
    model.setReaders({kFinale, kArrivo});
    EXPECT_EQ(readers.count(), 1) << "the same readers change nothing";
    model.setReaders({kFinale});
    // With one reader left, lines no longer carry a name.
    EXPECT_EQ(Line(model, 0).find("Arrivo"), std::string::npos);
}

struct PairingStep {
    TrafficLogModel::Kind kind;
    std::uint16_t link;
    Bytes frame;
};

// A reply pairs only with a command sent on its own link, however the links interleave.
TEST(TrafficLogModelTest, PairsARepliesWithCommandsOfItsOwnLinkOnly)
{
    const Bytes command{0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x06, 0x0D, 0x0A};
    const Bytes reply{0x00, 0x85, 0x01, 0x00, 0x00, 0x00, 0x86, 0x0D, 0x0A};
    const std::vector<PairingStep> steps{
        {TrafficLogModel::Kind::Sent, 0, command},    // 0: answered by 3
        {TrafficLogModel::Kind::Received, 1, reply},  // 1: no command on link 1 yet
        {TrafficLogModel::Kind::Sent, 1, command},    // 2: answered by 4
        {TrafficLogModel::Kind::Received, 0, reply},  // 3
        {TrafficLogModel::Kind::Received, 1, reply},  // 4
        {TrafficLogModel::Kind::Sent, 2, command},    // 5: no reply on link 2
        {TrafficLogModel::Kind::Received, 0, reply},  // 6: link 0's command already answered
    };
    TrafficLogModel model;
    // Three readers, so links 0, 1 and 2 each have a name.
    model.setReaders({kFinale, kArrivo, {QStringLiteral("Partenza"), QColor()}});
    const std::int64_t start = kWhen.toMSecsSinceEpoch();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const PairingStep& step = steps[i];
        // Steps are 10 ms apart, so the last one falls at start + 60.
        const std::int64_t at = start + static_cast<std::int64_t>(i) * 10;
        if (step.kind == TrafficLogModel::Kind::Received)
            model.appendReceived(at, Received(step.frame), step.link);
        else
            model.appendSent(at, step.frame, true, step.link);
    }
    using Outcome = FramePairing::Outcome;
    // now is 50 ms after frame 5's command, which is still reported as Waiting.
    const std::int64_t now = start + 100;
    // partner is the other frame's index. Frames 0 and 3 pair with each other, as do frames 2 and
    // 4. None and Waiting carry 0, while frame 3's partner 0 is a real frame.
    const std::vector<std::pair<Outcome, std::uint32_t>> expected{
        {Outcome::Paired, 3}, {Outcome::None, 0},    {Outcome::Paired, 4}, {Outcome::Paired, 0},
        {Outcome::Paired, 2}, {Outcome::Waiting, 0}, {Outcome::None, 0},
    };
    // No flush is needed: pairing is asked by frame index, and frames are counted on append.
    for (std::size_t frame = 0; frame < expected.size(); ++frame) {
        SCOPED_TRACE(frame);
        const FramePairing::Pairing pairing = model.pairing(frame, now);
        EXPECT_EQ(pairing.outcome, expected[frame].first);
        EXPECT_EQ(pairing.partner, expected[frame].second);
    }
    model.clear();
    // After clear() a reply on link 1 finds no command, even though link 1 had one before.
    model.appendReceived(start, Received(reply), 1);
    EXPECT_EQ(model.pairing(0, start).outcome, Outcome::None) << "clearing forgets every link's commands";
}

TEST(TrafficLogModelTest, PlainTextHasNoTags)
{
    TrafficLogModel model;
    model.appendReceived(kWhen.toMSecsSinceEpoch(),
                         Received({0x00, 0xFF, 0x07, 0x03, 0x01, 0x00, 0x00, 0x00, 0x01, 0x0A, 0x0D, 0x0A}));
    model.flush();
    // Tags and bold are stripped, but the spaces around them remain, hence two spaces before the
    // hex.
    EXPECT_EQ(Line(model, 0, TrafficLogModel::PlainTextRole),
              ExpectedTimeStamp() + " Ricevuto:  00FF070301000000010A0D0A CK(266)");
    EXPECT_EQ(Line(model, 1, TrafficLogModel::PlainTextRole),
              "ERRORE!!  ID(7)  Comando:\"3\"  Tipo:1 Checksum errato  Parametro:0 CK(266)");
}

// Sent and received frames interleaved: every row must find its own frame.
TEST(TrafficLogModelTest, MixedFramesKeepTheirOrder)
{
    TrafficLogModel model;
    const Bytes sent{0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x03, 0x0D, 0x0A};
    // Each round logs a sent frame and then a received one, giving rows S, F and c, so row % 3
    // tells the kind.
    for (int i = 0; i < 3; ++i) {
        model.appendSent(kWhen.toMSecsSinceEpoch() + i, sent, true);
        model.appendReceived(kWhen.toMSecsSinceEpoch() + i, Received({0x00, 0x8F, std::uint8_t(i), 0x00, 0x00, 0x00,
                                                                      std::uint8_t(0x8F + i), 0x0D, 0x0A}));
    }
    model.flush();
    ASSERT_EQ(model.rowCount(), 9);
    EXPECT_EQ(model.frameCount(), 6u);
    const std::vector<int> levels{0, 0, 1, 0, 0, 1, 0, 0, 1};
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(model.data(model.index(row), TrafficLogModel::LevelRole).toInt(), levels[row]);
        const std::string line = Line(model, row, TrafficLogModel::PlainTextRole);
        switch (row % 3) {
            case 0:
                EXPECT_NE(line.find("Inviato"), std::string::npos);
                break;
            case 1:
                // The received frame's third byte is i, so its hex reads 008F0 followed by i.
                EXPECT_NE(line.find("008F0" + std::to_string(row / 3)), std::string::npos);
                break;
            default:
                // The expected CK equals the byte the test put seventh, 0x8F + i, written in
                // decimal.
                EXPECT_EQ(line, " CK(" + std::to_string(0x8F + row / 3) + ")");
        }
    }
}

// The tester reports through qWarning; any warning fails the test.
class ModelWarnings {
public:
    // Resets the shared count and installs the counting handler, keeping the previous handler to
    // restore it later.
    ModelWarnings() { s_count = 0, m_previous = qInstallMessageHandler(&Count); }
    ~ModelWarnings() { qInstallMessageHandler(m_previous); }
    int count() const { return s_count; }

private:
    // Static, because a Qt message handler is a plain function. Debug and info messages pass, and
    // every other message counts and fails the current test.
    static void Count(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtDebugMsg || type == QtInfoMsg) return;
        ++s_count;
        ADD_FAILURE() << message.toStdString();
    }
    // Shared by every instance and reset by each constructor, so only one ModelWarnings should be
    // alive at a time.
    static inline int s_count = 0;
    QtMessageHandler m_previous;
};

// The model tester watching a model for the life of a test, failing it on any warning.
class ModelTesterGuard {
public:
    // Warning mode makes the tester report through qWarning, where ModelWarnings catches it.
    explicit ModelTesterGuard(QAbstractItemModel& model)
        : m_tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning)
    {
    }
    ~ModelTesterGuard() { EXPECT_EQ(m_warnings.count(), 0); }

private:
    // Declared before m_tester, so it is built first and torn down last. The tester's checks in
    // both its constructor and its destructor therefore reach the counting handler.
    ModelWarnings m_warnings;
    QAbstractItemModelTester m_tester;
};

// Received frames 0x10, 0x11 and 0x12 with a sent frame between the first two: each row's
// text names its frame, so a shifted row shows.
class TrafficLogExpanderTest : public ::testing::Test {
protected:
    // Frames 0 to 3: received 0x10, sent, received 0x11, received 0x12. flush() makes all their
    // rows exist before each test.
    TrafficLogExpanderTest()
    {
        appendReceived(0x10);
        m_model.appendSent(0, Bytes{0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x03, 0x0D, 0x0A}, true);
        appendReceived(0x11);
        appendReceived(0x12);
        m_model.flush();
    }

    // readerId goes in the third byte, and the seventh byte is 0x8F + readerId, as in the other
    // received frames.
    void appendReceived(std::uint8_t readerId)
    {
        m_model.appendReceived(0, Received({0x00, 0x8F, readerId, 0x00, 0x00, 0x00, std::uint8_t(0x8F + readerId),
                                            0x0D, 0x0A}));
    }

    // One letter a row: F frame line of a received frame (lower case when collapsed), S sent,
    // c decoded line; then the reader ID of the frame.
    std::string rows() const
    {
        std::string shape;
        for (int row = 0; row < m_model.rowCount(); ++row) {
            const QModelIndex index = m_model.index(row);
            const std::string line = Line(m_model, row, TrafficLogModel::PlainTextRole);
            if (index.data(TrafficLogModel::LevelRole).toInt() == 1)
                shape += "c";
            else if (!index.data(TrafficLogModel::HasChildRole).toBool())
                shape += "S";
            else
                shape += index.data(TrafficLogModel::ExpandedRole).toBool() ? "F" : "f";
            // The two hex digits after 008F are the frame's reader ID. Sent frames and decoded
            // lines do not contain 008F, so they add none.
            const std::size_t hex = line.find("008F");
            if (hex != std::string::npos) shape += line.substr(hex + 4, 2);
            shape += ' ';
        }
        return shape;
    }

    TrafficLogModel m_model;
};

TEST_F(TrafficLogExpanderTest, CollapsingRemovesOnlyTheDecodedLineOfItsFrame)
{
    const ModelTesterGuard guard(m_model);
    EXPECT_EQ(rows(), "F10 c S F11 c F12 c ");
    QSignalSpy removed(&m_model, &QAbstractItemModel::rowsRemoved);
    // setExpanded takes a row, and row 0 is frame 0's line. Only row 1 is removed, so rowsRemoved
    // reports first = last = 1.
    m_model.setExpanded(0, false);
    EXPECT_EQ(rows(), "f10 S F11 c F12 c ");
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(removed[0][2].toInt(), 1);

    // After that removal the rows shift up, and F12 is now row 4.
    m_model.setExpanded(4, false);
    EXPECT_EQ(rows(), "f10 S F11 c f12 ");
    // A sent line and a line already collapsed stay as they are.
    m_model.setExpanded(1, false);
    m_model.setExpanded(0, false);
    // Neither call removed a row.
    EXPECT_EQ(removed.count(), 2);

    // Row 0 regains its decoded line, which pushes f12 down to row 5.
    m_model.setExpanded(0, true);
    EXPECT_EQ(rows(), "F10 c S F11 c f12 ");
    m_model.setExpanded(5, true);
    EXPECT_EQ(rows(), "F10 c S F11 c F12 c ");
}

TEST_F(TrafficLogExpanderTest, AllAtOnceAndLaterFramesArriveExpanded)
{
    const ModelTesterGuard guard(m_model);
    QSignalSpy reset(&m_model, &QAbstractItemModel::modelReset);
    // Collapsing everything is a single reset, not a removal per frame.
    m_model.setAllExpanded(false);
    EXPECT_EQ(rows(), "f10 S f11 f12 ");
    EXPECT_EQ(reset.count(), 1);
    // Rows f10, S, f11, f12: frame 3 starts at row 3 and row 3 belongs to frame 3.
    EXPECT_EQ(m_model.firstRowOfFrame(3), 3);
    EXPECT_EQ(m_model.frameOfRow(3), 3u);

    // Queued frames as well as flushed ones.
    appendReceived(0x13);
    QCoreApplication::processEvents();
    appendReceived(0x14);
    m_model.flush();
    EXPECT_EQ(rows(), "f10 S f11 f12 F13 c F14 c ");

    m_model.setAllExpanded(true);
    EXPECT_EQ(rows(), "F10 c S F11 c F12 c F13 c F14 c ");
    // Fully expanded, frames 0 to 4 fill rows 0 to 8, so frame 5 starts at row 9.
    EXPECT_EQ(m_model.firstRowOfFrame(5), 9);
}

class TrafficLogBatchTest : public ::testing::Test {
protected:
    void appendFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Each round adds two frames and three rows: a received frame with its decoded line,
            // and a sent one.
            m_model.appendReceived(i, Received({0x00, 0x8F, 0x01, 0x00, 0x00, 0x00, 0x90, 0x0D, 0x0A}));
            m_model.appendSent(i, Bytes{0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x03, 0x0D, 0x0A}, false);
        }
    }

    TrafficLogModel m_model;
    // Declared after m_model, so the spies are built once the model exists.
    QSignalSpy m_inserted{&m_model, &QAbstractItemModel::rowsInserted};
    QSignalSpy m_reset{&m_model, &QAbstractItemModel::modelReset};
};

TEST_F(TrafficLogBatchTest, ManyAppendsInOneTurnAreOneInsertion)
{
    appendFrames(500);
    // Nothing reaches the rows before the event loop runs, yet all 1000 frames are already
    // counted.
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_EQ(m_model.frameCount(), 1000u);
    // qWaitFor runs the event loop, and the queued rows arrive as one rowsInserted covering rows 0
    // to 1499.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_inserted.count() == 1; })) << m_inserted.count();
    EXPECT_EQ(m_inserted[0][1].toInt(), 0);
    EXPECT_EQ(m_inserted[0][2].toInt(), 1499);
    EXPECT_EQ(m_model.rowCount(), 1500);

    appendFrames(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_inserted.count() == 2; })) << m_inserted.count();
    // The next batch goes after the existing rows: 1500 to 1502 for one round of three rows.
    EXPECT_EQ(m_inserted[1][1].toInt(), 1500);
    EXPECT_EQ(m_inserted[1][2].toInt(), 1502);
}

TEST_F(TrafficLogBatchTest, FlushInsertsAtOnceAndTheQueuedTurnAddsNothing)
{
    appendFrames(3);
    m_model.flush();
    // flush() inserts at once and leaves nothing for the queued turn.
    EXPECT_EQ(m_inserted.count(), 1);
    EXPECT_EQ(m_model.rowCount(), 9);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_inserted.count(), 1);
}

TEST_F(TrafficLogBatchTest, ClearIsOneResetAndLaterLinesStartAtTheTop)
{
    appendFrames(10);
    m_model.flush();
    // Clearing a filled log is a single reset.
    m_model.clear();
    EXPECT_EQ(m_reset.count(), 1);
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_EQ(m_model.frameCount(), 0u);

    m_model.appendSent(kWhen.toMSecsSinceEpoch(), Bytes{0x00, 0x07, 0x01, 0x00, 0x00, 0x00, 0x04, 0x0D, 0x0A}, true);
    // Not flushed, so this waits for the event loop to insert the line at row 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_model.rowCount() == 1; })) << m_model.rowCount();
    EXPECT_NE(Line(m_model, 0).find("000701000000040D0A"), std::string::npos);
}

TEST_F(TrafficLogBatchTest, ClearDropsQueuedLines)
{
    appendFrames(10);
    // clear() before the event loop runs, so the queued insertion never happens.
    m_model.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_inserted.count(), 0);
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_EQ(m_model.frameCount(), 0u);
}

TEST_F(TrafficLogBatchTest, ClearingAnEmptyLogDoesNothing)
{
    m_model.clear();
    // With nothing to clear, no reset is emitted.
    EXPECT_EQ(m_reset.count(), 0);
}

TEST_F(TrafficLogBatchTest, PassesTheModelTesterWhileAppendingAndClearing)
{
    const ModelWarnings warnings;
    // The tester watches the model through each queued batch, through clears of both a full and an
    // empty log, and through a flush.
    QAbstractItemModelTester tester(&m_model, QAbstractItemModelTester::FailureReportingMode::Warning);
    for (int turn = 0; turn < 5; ++turn) {
        appendFrames(20 + turn);
        QCoreApplication::processEvents();
    }
    m_model.clear();
    m_model.clear();
    appendFrames(2);
    m_model.flush();
    m_model.clear();
    EXPECT_EQ(warnings.count(), 0);
}

TEST_F(TrafficLogBatchTest, PassesTheModelTesterAcrossReadersAndAFilterByReader)
{
    const ModelWarnings warnings;
    QAbstractItemModelTester tester(&m_model, QAbstractItemModelTester::FailureReportingMode::Warning);
    for (std::uint16_t link = 0; link < 3; ++link) {
        // The link doubles as the time stamp, and each link gets one received and one sent frame.
        m_model.appendReceived(link, Received({0x00, 0x8F, 0x01, 0x00, 0x00, 0x00, 0x90, 0x0D, 0x0A}), link);
        m_model.appendSent(link, Bytes{0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x03, 0x0D, 0x0A}, true, link);
    }
    m_model.flush();
    m_model.setReaders({kFinale, kArrivo});
    // The filter's last field picks one reader. With two frames per link, 2 of the 6 frames stay
    // shown once finishFiltering() has run.
    m_model.setFilter({frame_class::kAll, "", false, 1});
    m_model.finishFiltering();
    EXPECT_EQ(m_model.shownFrameCount(), 2u);
    m_model.setReaders({kFinale});
    // With one reader and an empty filter, all 9 rows are back: three received frames with decoded
    // lines plus three sent frames.
    m_model.setFilter({});
    EXPECT_EQ(m_model.rowCount(), 9);
    EXPECT_EQ(warnings.count(), 0);
}

}  // namespace
}  // namespace orvek
