/*
 * Tests CommandRepeater, RepeatCommandDialog and ReaderMonitor, first on their own and then inside
 * the real TForm1 window. In the window tests a local QTcpServer plays the reader. The tests drive
 * the repeater through setLinkUp, start, frameReceived and stop. A QSignalSpy on sendRequested
 * records the link of each send, and the sent, answered and unanswered counters are checked after
 * each step. Waits go through qWaitFor on the repeater's own timer. The window tests connect by
 * entering the loopback address and ticking the network box, then count what the peer received by
 * decoding its envelopes.
 */
#include "console/readers/CommandRepeater.h"
#include "console/readers/PassingsModel.h"
#include "console/readers/PassingsView.h"
#include "console/readers/ReaderMonitor.h"
#include "console/readers/ReaderStatusView.h"
#include "console/readers/RepeatCommandDialog.h"
#include "console/window/Main.h"
#include "protocol/Envelope.h"
#include "tests/monitoring/ReportFrames.h"
#include "tests/support/MessageBoxAnswer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace orvek {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Upper bound for each qWaitFor. qWaitFor returns as soon as its condition holds, so this limit
// only matters when a check fails.
constexpr int kWaitMs = 15000;

// A reply frame with the given code and a single zero byte of payload. Code 133 (0x85) is command
// 5 with its top bit set and counts as the answer to 5. Code 134 (0x86) does not.
Bytes Reply(std::uint8_t code) { return test::Frame(code, 1, {0}); }

TEST(CommandRepeater, CountsAnsweredAndUnansweredSends)
{
    CommandRepeater repeater;
    QSignalSpy sends(&repeater, &CommandRepeater::sendRequested);
    // start refuses while the default link is down and sends nothing.
    EXPECT_FALSE(repeater.start(5, [] { return Bytes{5}; }, 1s)) << "link down";
    repeater.setLinkUp(true);
    // Accepted intervals run from 200 ms to one hour inclusive, so 199 ms and 1 h + 1 ms are both
    // refused.
    EXPECT_FALSE(repeater.start(5, [] { return Bytes{5}; }, 199ms));
    EXPECT_FALSE(repeater.start(5, [] { return Bytes{5}; }, 1h + 1ms));

    // The first send goes out at once, and each later one follows after one interval.
    ASSERT_TRUE(repeater.start(5, [] { return Bytes{5}; }, 200ms));
    ASSERT_EQ(sends.size(), 1) << "the first send goes at once";
    repeater.frameReceived(Reply(133));
    repeater.frameReceived(Reply(133));  // a second reply to one send counts once
    ASSERT_TRUE(QTest::qWaitFor([&] { return sends.size() == 2; }, kWaitMs));
    repeater.frameReceived(Reply(134));  // another command's reply
    ASSERT_TRUE(QTest::qWaitFor([&] { return sends.size() == 3; }, kWaitMs));
    // Code 255 is an error reply. Its first payload byte, 5, names the command it answers, so it
    // counts as the answer to send 3.
    repeater.frameReceived(test::Frame(255, 1, {5, 2, 0}));  // an error reply about (5) answers it
    ASSERT_TRUE(QTest::qWaitFor([&] { return sends.size() == 4; }, kWaitMs));

    QSignalSpy stops(&repeater, &CommandRepeater::stopped);
    // Trace of the counters: send 1 was answered, send 2 got only 134, send 3 got the error reply
    // and send 4 is still waiting. That gives answered 2, and unanswered 2 once the stop counts
    // send 4.
    repeater.stop(CommandRepeater::StopReason::Operator);
    EXPECT_EQ(repeater.sent(), 4);
    EXPECT_EQ(repeater.answered(), 2);
    EXPECT_EQ(repeater.unanswered(), 2) << "the one left waiting counts at the stop";
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops[0][0].value<CommandRepeater::StopReason>(), CommandRepeater::StopReason::Operator);
    // 500 ms is two and a half intervals, enough for further sends if the timer were still
    // running.
    QTest::qWait(500);
    EXPECT_EQ(sends.size(), 4);
}

// Collects argument 1, the link, of each sendRequested emission from index `from` on, in emission
// order.
std::vector<std::uint16_t> LinksOf(const QSignalSpy& sends, int from = 0)
{
    std::vector<std::uint16_t> links;
    for (int i = from; i < sends.size(); ++i) links.push_back(sends[i][1].value<std::uint16_t>());
    return links;
}

// A repeat bound to one link ignores replies and link drops from other links, and stops with
// LinkDown when its own link drops.
TEST(CommandRepeater, RepeatOnOneReaderStopsWhenItsLinkGoesDown)
{
    CommandRepeater repeater;
    repeater.setLinkUp(true, 0);
    repeater.setLinkUp(true, 1);
    // Link 2 was never set up, so a repeat on it is refused.
    EXPECT_FALSE(repeater.start(5, [] { return Bytes{5}; }, 200ms, 2)) << "link 2 is down";
    QSignalSpy sends(&repeater, &CommandRepeater::sendRequested);
    QSignalSpy stops(&repeater, &CommandRepeater::stopped);
    ASSERT_TRUE(repeater.start(5, [] { return Bytes{5}; }, 200ms, 1));
    EXPECT_EQ(LinksOf(sends), std::vector<std::uint16_t>{1});
    // Same code from link 0: not counted, because only link 1's replies answer this repeat.
    repeater.frameReceived(Reply(133), 0);  // the same reply from another reader
    EXPECT_EQ(repeater.answered(), 0);
    repeater.frameReceived(Reply(133), 1);
    EXPECT_EQ(repeater.answered(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sends.size() == 2; }, kWaitMs));
    EXPECT_EQ(LinksOf(sends), (std::vector<std::uint16_t>{1, 1}));

    repeater.setLinkUp(false, 0);
    EXPECT_TRUE(repeater.isRunning()) << "another reader's link went down";
    repeater.setLinkUp(false, 1);
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops[0][0].value<CommandRepeater::StopReason>(), CommandRepeater::StopReason::LinkDown);
    // The send still waiting on link 1 when it dropped counts as unanswered.
    EXPECT_EQ(repeater.unanswered(), 1);
}

// With no link given, each round goes to every link that was up at start, in link order.
TEST(CommandRepeater, RepeatOnEveryReaderGoesOnWhileOneIsUp)
{
    CommandRepeater repeater;
    repeater.setLinkUp(true, 0);
    repeater.setLinkUp(true, 2);
    QSignalSpy sends(&repeater, &CommandRepeater::sendRequested);
    QSignalSpy left(&repeater, &CommandRepeater::readerLeft);
    QSignalSpy stops(&repeater, &CommandRepeater::stopped);
    ASSERT_TRUE(repeater.start(5, [] { return Bytes{5}; }, 200ms, std::nullopt));
    EXPECT_EQ(LinksOf(sends), (std::vector<std::uint16_t>{0, 2}));
    repeater.setLinkUp(true, 1);  // up after the start: not in this repeat
    repeater.frameReceived(Reply(133), 2);
    // Trace: round 1 reached links 0 and 2 and only link 2 replied. When round 2 starts, link 0's
    // missing reply counts as unanswered. That gives sent 4, answered 1, unanswered 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sends.size() == 4; }, kWaitMs));
    EXPECT_EQ(LinksOf(sends, 2), (std::vector<std::uint16_t>{0, 2}));
    EXPECT_EQ(repeater.sent(), 4);
    EXPECT_EQ(repeater.answered(), 1);
    EXPECT_EQ(repeater.unanswered(), 1);

    // Link 0 dropping emits readerLeft for it and keeps the repeat going on link 2. Its pending
    // round-2 reply raises unanswered to 2.
    repeater.setLinkUp(false, 0);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0][0].value<std::uint16_t>(), 0);
    EXPECT_TRUE(repeater.isRunning());
    EXPECT_EQ(repeater.unanswered(), 2) << "the reader that left owed a reply";
    repeater.setLinkUp(true, 0);  // back, but it left the repeat
    // The fifth send goes to link 2 alone, although link 0 is up again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sends.size() == 5; }, kWaitMs));
    EXPECT_EQ(LinksOf(sends, 4), std::vector<std::uint16_t>{2});

    // When the last reader of the repeat drops, only stopped is emitted and readerLeft stays at
    // one emission.
    repeater.setLinkUp(false, 2);
    ASSERT_EQ(stops.size(), 1) << "no reader of the repeat is left";
    EXPECT_EQ(stops[0][0].value<CommandRepeater::StopReason>(), CommandRepeater::StopReason::LinkDown);
    EXPECT_EQ(left.size(), 1);
}

// The dialog asks where to repeat only while more than one reader is connected.
TEST(RepeatCommandDialog, RepeatsOnTheCurrentReaderOrOnEveryConnectedOne)
{
    QWidget window;
    // Gives the window an action named after the panel's command 5. startCommand(5) below needs
    // it, just as the window test shows command 11 depends on its panel action.
    auto* panelAction = new QAction(&window);
    panelAction->setObjectName("ACT_5leggiOra");
    CommandRepeater repeater;
    auto* dialog = new RepeatCommandDialog(repeater, {}, &window);
    dialog->setReaders({{0, "Partenza"}, {1, "Arrivo"}});
    dialog->setCurrentReader(1);
    auto* target = dialog->findChild<QComboBox*>("repeatTarget");
    auto* state = dialog->findChild<QLabel*>("repeatState");
    // With one link up the target choice stays hidden. A second link makes it visible.
    repeater.setLinkUp(true, 1);
    EXPECT_FALSE(target->isVisibleTo(dialog));
    repeater.setLinkUp(true, 0);
    EXPECT_TRUE(target->isVisibleTo(dialog));
    // Item 0 is the current reader, named as setReaders gave it. Item 1 is every connected reader.
    EXPECT_EQ(target->itemText(0), "Lettore corrente: Arrivo");

    QSignalSpy sends(&repeater, &CommandRepeater::sendRequested);
    ASSERT_TRUE(dialog->startCommand(5));
    EXPECT_EQ(LinksOf(sends), std::vector<std::uint16_t>{1});
    EXPECT_EQ(state->text(), "In corso: (5) Leggi orario ogni 5 s su «Arrivo»");
    // The target cannot change while a repeat runs.
    EXPECT_FALSE(target->isEnabled());
    repeater.stop(CommandRepeater::StopReason::Operator);

    // Choosing item 1 sends to both links at start, in link order.
    target->setCurrentIndex(1);
    ASSERT_TRUE(dialog->startCommand(5));
    EXPECT_EQ(LinksOf(sends, 1), (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(state->text(), "In corso: (5) Leggi orario ogni 5 s su tutti i lettori collegati");
    repeater.setLinkUp(false, 0);
    // The state text names the reader that left and the reason. The last drop turns it into a
    // stopped state.
    EXPECT_EQ(state->text(), "In corso sugli altri lettori: «Partenza» escluso, collegamento interrotto");
    repeater.setLinkUp(false, 1);
    EXPECT_EQ(state->text(), "Fermato: collegamento interrotto");
}

// ReaderMonitor keeps figures per link. Link 1 received progressives 1, 2 and 5, and figures(1)
// comes out as {3, 2}. That fits three passings and the two skipped progressives 3 and 4. Link 0's
// single passing gives {1, 0}.
TEST(ReaderMonitor, KeepsEachLinksReaderApartAndTellsItsFigures)
{
    QWidget window;
    auto* monitor = new ReaderMonitor(new QTabWidget(&window), new QMenu(&window), &window, {});
    monitor->setReaders({{0, "Partenza"}, {1, "Arrivo"}});
    QSignalSpy changed(monitor, &ReaderMonitor::figuresChanged);
    const std::int64_t t0 = 1'797'089'400'000;
    for (const auto& [link, progressive] : {std::pair<std::uint16_t, std::uint32_t>{1, 1}, {0, 1}, {1, 2}, {1, 5}}) {
        test::PassingFields fields;
        fields.progressive = progressive;
        monitor->frameReceived(link, ToReceivedFrame(test::PassingFrame(fields)), t0);
    }
    // Received frames reach the figures only after the passings model is flushed.
    monitor->passingsView()->model()->flush();
    EXPECT_EQ(monitor->figures(0), (ReaderFigures{1, 0, std::nullopt}));
    EXPECT_EQ(monitor->figures(1), (ReaderFigures{3, 2, std::nullopt}));
    ASSERT_EQ(changed.size(), 2);

    // The reader's clock 7 s ahead of the PC's local time.
    const std::int64_t localMs = QDateTime::fromMSecsSinceEpoch(t0).offsetFromUtc() * std::int64_t{1000};
    // Shifting the receive time back by the local offset keeps the expected drift of 7 s the same
    // in every time zone. Only link 0 gets a drift; link 1 stays without one.
    monitor->frameReceived(0, ToReceivedFrame(test::StatusFrame({})), t0 - localMs);
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed[2][0].value<std::uint16_t>(), 0);
    EXPECT_EQ(monitor->figures(0).clockDriftSeconds, 7.0);
    EXPECT_FALSE(monitor->figures(1).clockDriftSeconds);

    monitor->setCurrentReader(1);
    // setCurrentReader also switches the status view to that reader.
    EXPECT_EQ(monitor->statusView()->shownReader(), 1);
    QSignalSpy sends(monitor, &ReaderMonitor::sendRequested);
    monitor->linkChanged(0, true);
    monitor->linkChanged(1, true);
    ASSERT_TRUE(monitor->repeater()->start(5, [] { return Bytes{5}; }, 1s, std::nullopt));
    EXPECT_EQ(LinksOf(sends), (std::vector<std::uint16_t>{0, 1}));
    monitor->linkChanged(1, false);
    // A second down notice for the same link must not stop the repeat, which continues on link 0.
    monitor->linkChanged(1, false);  // told again while reconnecting
    EXPECT_TRUE(monitor->repeater()->isRunning());
    // healthText describes reader 1, the one shown, whose link is down.
    EXPECT_TRUE(monitor->statusView()->healthText(t0).startsWith("Collegamento assente   riconnessioni: 0"));
    // windowClosing stops any running repeat.
    monitor->windowClosing();
    EXPECT_FALSE(monitor->repeater()->isRunning());
}

// The real window against a loopback reader: a repeated command runs until the link drops.
class RepeatWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Orvek", "Pontivo").clear();
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        m_window = std::make_unique<TForm1>(m_server.serverPort());
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->findChild<QLineEdit*>("AdvIPEdit1")->setText("127.0.0.1");
        m_window->findChild<QCheckBox*>("CHB_rete")->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_server.hasPendingConnections(); }, kWaitMs));
        m_peer = m_server.nextPendingConnection();
        m_monitor = m_window->findChild<ReaderMonitor*>();
        ASSERT_NE(m_monitor, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_monitor->repeater()->linkUp(); }, kWaitMs));
    }

    // Envelopes the peer has received so far with the given code.
    int framesAtPeer(std::uint8_t code)
    {
        // readAll returns only what arrived since the last call, so the text is kept and every
        // count covers all envelopes received so far.
        m_text += m_peer->readAll();
        int count = 0;
        // split drops the closing '}' of each envelope, so it is appended again before decoding.
        for (const QByteArray& envelope : m_text.split('}')) {
            Bytes frame(DecodedCapacity(envelope.toStdString() + "}"));
            frame.resize(DecodeEnvelope(envelope.toStdString() + "}", frame));
            // Byte 1 of a decoded frame is its command code. Pieces of one byte or fewer never
            // count.
            count += frame.size() > 1 && frame[1] == code;
        }
        return count;
    }

    QTcpServer m_server;
    // QPointer becomes null if the socket object is deleted.
    QPointer<QTcpSocket> m_peer;
    std::unique_ptr<TForm1> m_window;
    ReaderMonitor* m_monitor = nullptr;
    QByteArray m_text;
};

TEST_F(RepeatWindowTest, RepeatedCommandStopsWhenTheLinkGoesDown)
{
    CommandRepeater* repeater = m_monitor->repeater();
    RepeatCommandDialog* dialog = m_monitor->repeatDialog();
    // A 0.2 s interval makes three sends arrive quickly.
    dialog->findChild<QDoubleSpinBox*>("repeatInterval")->setValue(0.2);
    ASSERT_TRUE(dialog->startCommand(5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return framesAtPeer(5) >= 3; }, kWaitMs));
    // A 133 reply from the peer answers the pending (5) send.
    m_peer->write(
        QByteArray::fromStdString(EncodeEnvelope(test::Frame(133, 1, {26, 12, 12, 6, 15, 30, 0, 0, 0, 0, 0}))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return repeater->answered() == 1; }, kWaitMs));

    QSignalSpy stops(repeater, &CommandRepeater::stopped);
    // Closing the peer's socket drops the window's link, which stops the repeat with LinkDown.
    m_peer->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stops.isEmpty(); }, kWaitMs));
    EXPECT_EQ(stops[0][0].value<CommandRepeater::StopReason>(), CommandRepeater::StopReason::LinkDown);
    EXPECT_FALSE(repeater->isRunning());
    EXPECT_EQ(dialog->findChild<QLabel*>("repeatState")->text(), "Fermato: collegamento interrotto");
    const int sentBefore = repeater->sent();
    // 600 ms is three intervals, and the sent count must not move during it.
    QTest::qWait(600);
    EXPECT_EQ(repeater->sent(), sentBefore);
}

TEST_F(RepeatWindowTest, ClosingTheWindowStopsTheRepeat)
{
    CommandRepeater* repeater = m_monitor->repeater();
    ASSERT_TRUE(m_monitor->repeatDialog()->startCommand(1));
    QSignalSpy stops(repeater, &CommandRepeater::stopped);
    m_window->close();
    // The stop is emitted during close itself, so no wait is needed.
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops[0][0].value<CommandRepeater::StopReason>(), CommandRepeater::StopReason::WindowClosed);
}

// The dialog offers what the panel offers, and asks before repeating a command that changes
// the reader: (7) goes only once the operator says yes; (5) only reads and is not asked about.
TEST_F(RepeatWindowTest, OffersThePanelsCommandsAndAsksBeforeChangingTheReader)
{
    RepeatCommandDialog* dialog = m_monitor->repeatDialog();
    auto* commands = dialog->findChild<QComboBox*>("repeatCommand");
    // Disabling the panel's action for command 11 takes 11 out of the dialog's list, and
    // startCommand(11) then fails with a notice. Enabling the action brings 11 back.
    m_window->findChild<QAction*>("ACT_11autoInvio")->setEnabled(false);
    EXPECT_EQ(commands->findData(11), -1);
    EXPECT_NE(commands->findData(12), -1);
    EXPECT_FALSE(dialog->startCommand(11));
    EXPECT_TRUE(dialog->findChild<QLabel*>("repeatState")->text().contains("non è disponibile"));
    m_window->findChild<QAction*>("ACT_11autoInvio")->setEnabled(true);
    EXPECT_NE(commands->findData(11), -1);

    CommandRepeater* repeater = m_monitor->repeater();
    {
        // With the question answered No, command (7) does not start and the repeater stays idle.
        // The asked text quotes the interval as the spin box shows it.
        const test::MessageBoxAnswer no(QMessageBox::No);
        EXPECT_FALSE(dialog->startCommand(7));
        ASSERT_EQ(no.texts().size(), 1);
        EXPECT_EQ(no.texts()[0], "«(7) Reset timer» cambia lo stato del lettore. Ripeterlo ogni " +
                                     dialog->findChild<QDoubleSpinBox*>("repeatInterval")->cleanText() + " s?");
        EXPECT_FALSE(repeater->isRunning());
    }
    {
        const test::MessageBoxAnswer yes(QMessageBox::Yes);
        ASSERT_TRUE(dialog->startCommand(7));
        EXPECT_EQ(yes.texts().size(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return framesAtPeer(7) == 1; }, kWaitMs));
        repeater->stop(CommandRepeater::StopReason::Operator);
        ASSERT_TRUE(dialog->startCommand(5));
        // Command (5) starts without a question, so the count of asked texts stays at 1.
        EXPECT_EQ(yes.texts().size(), 1);
    }
}

TEST_F(RepeatWindowTest, PassingsAndStatusReachTheirTabs)
{
    // Progressives 3, 4 and 8 give four rows: a gap row for 5 to 7 sits between 4 and 8, and its
    // note reads "mancano 5–7 (3)".
    for (const std::uint32_t progressive : {3u, 4u, 8u}) {
        test::PassingFields fields;
        fields.progressive = progressive;
        m_peer->write(QByteArray::fromStdString(EncodeEnvelope(test::PassingFrame(fields))));
    }
    PassingsModel* model = m_monitor->passingsView()->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 4; }, kWaitMs));
    EXPECT_EQ(model->data(model->index(2, PassingsModel::Note)).toString(), "mancano 5–7 (3)");
    auto* tabs = m_window->findChild<QTabWidget*>("logTabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), "Traffico");
    EXPECT_EQ(tabs->tabText(1), "Transiti");
    EXPECT_EQ(tabs->tabText(2), "Stato lettore");
    EXPECT_NE(m_window->findChild<QAction*>("repeatCommandAction"), nullptr);
}

// At the window's default size every cell of "Transiti" is read whole: each column is as wide
// as its widest text (a gap's note, a repeat's mark, a long race's time) and lies inside the
// view.
TEST_F(RepeatWindowTest, PassingsColumnsFitTheirTextAtTheDefaultSize)
{
    // The check only holds at the window's design size, so that size is asserted first.
    ASSERT_EQ(m_window->size().width(), TForm1::kDesignClientSize.width());
    // Progressives 3, 4, 4 and 108 give five rows, including a repeated 4 and a gap from 5 to 107.
    // The largest transponder number, low battery and a large tempo give the widest texts.
    for (const std::uint32_t progressive : {3u, 4u, 4u, 108u}) {
        test::PassingFields fields;
        fields.progressive = progressive;
        fields.transponder = 9'999'999;
        fields.battery = 1;
        fields.tempo = 36'000'000;
        m_peer->write(QByteArray::fromStdString(EncodeEnvelope(test::PassingFrame(fields))));
    }
    PassingsModel* model = m_monitor->passingsView()->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 5; }, kWaitMs));
    // The Transiti tab is shown and events are processed so that both tables are laid out before
    // they are measured.
    m_window->findChild<QTabWidget*>("logTabs")->setCurrentIndex(1);
    QCoreApplication::processEvents();

    for (auto* table : {m_window->findChild<QTableView*>("passingsTable"), m_window->findChild<QTableView*>("transponderTable")}) {
        const QAbstractItemModel* cells = table->model();
        const QHeaderView* header = table->horizontalHeader();
        for (int column = 0; column < cells->columnCount(); ++column) {
            const std::string name = cells->headerData(column, Qt::Horizontal).toString().toStdString();
            // Each column's right edge must fall within the viewport.
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), table->viewport()->width())
                << table->objectName().toStdString() << " " << name << " lies outside the view";
            for (int row = 0; row < cells->rowCount(); ++row) {
                // A gap's note is read whole in its row's first cell; the note column repeats it.
                const QVariant kind = cells->index(row, 0).data(PassingsModel::RowKindRole);
                // On a gap row the note is read in column 0, so its note cell is not measured.
                if (column == PassingsModel::Note && kind == static_cast<int>(PassingsModel::RowKind::Gap)) continue;
                const QString text = cells->index(row, column).data().toString();
                // Each text plus 6 pixels must fit inside its column.
                EXPECT_LE(table->fontMetrics().horizontalAdvance(text) + 6, header->sectionSize(column))
                    << table->objectName().toStdString() << " " << name << ": " << text.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace orvek
