/*
 * Drives the real main window, TForm1, shown offscreen, against readers the test plays itself.
 * Over TCP, a QTcpServer on the loopback address exchanges brace-terminated envelopes. Over
 * serial, the master side of a pseudo-terminal carries bare frames. WindowTest builds the window
 * and, after each test, requires every dialog to have been expected. TcpWindowTest and
 * SerialWindowTest add the reader side. ModalDriver answers dialogs from a polling timer, so an
 * answer must be queued before the action that opens its dialog. Results come back through the
 * event loop, so every check that depends on them first spins it with waitFor or qWait.
 */
#include "console/log/FindBar.h"
#include "console/log/FrameDetailsPane.h"
#include "console/log/TrafficCounters.h"
#include "console/log/TrafficLogModel.h"
#include "console/log/TrafficLogView.h"
#include "console/readers/ReaderListView.h"
#include "console/window/CommandDialog.h"
#include "console/window/CommandPanel.h"
#include "console/window/DataLabel.h"
#include "console/window/Ipv4Address.h"
#include "console/window/Main.h"
#include "console/window/Settings.h"
#include "links/ReaderLinks.h"
#include "links/TcpLink.h"
#include "protocol/Envelope.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace orvek {
namespace {

using namespace std::chrono_literals;

// Upper bound for each waitFor; a condition that already holds returns at once, so this only costs
// time when a test is about to fail.
constexpr int kWaitMs = 15000;
using Bytes = std::vector<std::uint8_t>;

// A frame as a reader sends it: the checksum field carries the plain sum.
Bytes ReaderFrame(std::uint8_t code, std::uint8_t readerId, const Bytes& payload)
{
    // Trace: ReaderFrame(0x86, 9, {0}) sums 134 + 9 + 0 = 143 and yields 00 86 09 00 00 00 00 8F
    // 0D 0A. Any frame built here is its payload plus nine bytes.
    std::uint32_t sum = code + readerId;
    Bytes frame{0x00, code, readerId};
    for (const std::uint8_t byte : payload) {
        sum += byte;
        frame.push_back(byte);
    }
    // The sum goes out most significant byte first.
    for (const int shift : {24, 16, 8, 0}) frame.push_back(static_cast<std::uint8_t>(sum >> shift));
    frame.push_back(0x0D);
    frame.push_back(0x0A);
    return frame;
}

// The text is sent with a terminating zero byte, under code 0x81 from reader 1; the window turns
// that reply into the firmware panel text and the command enabling checked below.
Bytes FirmwareReply(const std::string& text)
{
    Bytes payload(text.begin(), text.end());
    payload.push_back(0x00);
    return ReaderFrame(0x81, 1, payload);
}

// Status report: internal temperature sign and magnitude, supply voltage in tenths.
Bytes StatusReport(std::uint8_t temperatureSign, std::uint8_t temperature, std::uint8_t volt)
{
    // Only volt (payload index 14), sign (15) and magnitude (16) vary; the other bytes are the
    // same in every report built here. StatusReport(1, 5, 126) shows as "-5°" and "12.6V", and a
    // sign of 0 shows as "+".
    return ReaderFrame(0x51, 1, {24, 5, 5, 14, 7, 9, 0, 0, 0, 1, 3, 40, 0, 21, volt, temperatureSign, temperature, 2});
}

// The command (1) frame to reader 1 and its envelope.
const Bytes kReadFirmwareFrame{0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x0D, 0x0A};
// The same nine bytes as upper-case hex with no separators, the form in which the log writes a
// frame.
constexpr char kReadFirmwareDump[] = "000101000000010D0A";

// Answers the modal dialogs that the window opens, in the order the test expects them, and
// closes (and records) any that nobody expected, so that no test can hang on one.
class ModalDriver {
public:
    using Answer = std::function<void(QWidget*)>;

    // The 20 ms timer fires only while something spins the event loop: a waitFor, a qWait, or the
    // local loop of a modal dialog the window has opened.
    ModalDriver()
    {
        m_timer.setInterval(20ms);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    // Answers are used first in, first out, one for each newly active modal. Expectations
    // therefore go in the order the dialogs appear, and before the action that opens the first of
    // them.
    void expect(Answer answer) { m_answers.push_back(std::move(answer)); }

    // True once every queued answer has been handed to a dialog; TearDown requires it, so an
    // unused expectation fails the test.
    bool allAnswered() const { return m_answers.empty(); }
    const QStringList& unexpected() const { return m_unexpected; }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A modal still active after its answer is skipped, but only until another modal has been
        // answered. In ValueTooLargeForItsFieldIsRefusedAndTheDialogStaysOpen, the parameter
        // dialog, the refusal box over it and then the same dialog again each take one answer.
        if (!modal || modal == m_lastAnswered) return;
        m_lastAnswered = modal;
        Answer answer;
        if (!m_answers.empty()) {
            answer = std::move(m_answers.front());
            m_answers.pop_front();
        } else {
            // An unexpected dialog has its message-box text, or otherwise its window title,
            // recorded for TearDown. It is then rejected so the test can go on.
            auto* box = qobject_cast<QMessageBox*>(modal);
            m_unexpected.append(box ? box->text() : modal->windowTitle());
            answer = [](QWidget* widget) {
                if (auto* dialog = qobject_cast<QDialog*>(widget)) dialog->reject();
            };
        }
        // Queued: an answer may open a nested modal loop, which this timer must keep watching.
        QPointer<QWidget> target(modal);
        // The answer has already left the queue; if the dialog is deleted before this call runs,
        // target reads null and nothing is done.
        QTimer::singleShot(0, [target, answer] {
            if (target) answer(target);
        });
    }

    QTimer m_timer;
    std::deque<Answer> m_answers;
    // Being a QPointer, it goes null when that dialog is deleted, so a later dialog allocated at
    // the same address is not taken for it.
    QPointer<QWidget> m_lastAnswered;
    QStringList m_unexpected;
};

// The answer fails the test if the modal is not a QMessageBox. The text is copied before the
// click, while the box is still there.
ModalDriver::Answer ClickBox(QMessageBox::StandardButton button, QString* text = nullptr)
{
    return [button, text](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr) << "expected a message box, got " << widget->metaObject()->className();
        if (text) *text = box->text();
        box->button(button)->click();
    };
}

// Each key is the objectName of a QLineEdit inside the ParameterDialog. An empty map keeps every
// default and only presses the button, as BeepDefaults does.
ModalDriver::Answer FillDialog(std::map<QString, QString> values, QDialogButtonBox::StandardButton button)
{
    return [values, button](QWidget* widget) {
        auto* dialog = qobject_cast<ParameterDialog*>(widget);
        ASSERT_NE(dialog, nullptr) << "expected a parameter dialog, got " << widget->metaObject()->className();
        for (const auto& [name, value] : values) {
            auto* edit = dialog->findChild<QLineEdit*>(name);
            ASSERT_NE(edit, nullptr) << name.toStdString();
            edit->setText(value);
        }
        dialog->findChild<QDialogButtonBox*>()->button(button)->click();
    };
}

// The real window, shown offscreen, with settings in the test's private store.
class WindowTest : public ::testing::Test {
protected:
    // Clears the application's user-scope store before each test, so every window starts as on a
    // first run and nothing stored by an earlier test comes back.
    void SetUp() override { QSettings(QSettings::NativeFormat, QSettings::UserScope, "Orvek", "Pontivo").clear(); }

    void TearDown() override
    {
        // The window is destroyed before the modal checks run. Members are also declared so that
        // m_window is destroyed before m_modals.
        m_window.reset();
        EXPECT_TRUE(m_modals.unexpected().isEmpty()) << m_modals.unexpected().join(" | ").toStdString();
        EXPECT_TRUE(m_modals.allAnswered());
    }

    // The argument is the TCP port the window dials when "Connetti" is ticked. Waiting for
    // exposure lets sizes and geometry settle before a test reads them.
    void openWindow(quint16 tcpPort = TForm1::kReaderPort)
    {
        m_window = std::make_unique<TForm1>(tcpPort);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Closes and then destroys the window; tests read what it left in Settings after this.
    void closeWindow()
    {
        m_window->close();
        m_window.reset();
    }

    // Looks the child up by objectName. A missing name is reported as a failure that names it, and
    // the null from findChild is returned.
    template <typename T>
    T* child(const QString& name) const
    {
        T* found = m_window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    QLineEdit* address() const { return child<QLineEdit>("AdvIPEdit1"); }
    QCheckBox* connectBox() const { return child<QCheckBox>("CHB_rete"); }
    QCheckBox* openPortBox() const { return child<QCheckBox>("CHB_comm"); }
    QComboBox* portList() const { return child<QComboBox>("CBX_com"); }
    QLineEdit* readerId() const { return child<QLineEdit>("EDI_reader"); }
    CommandPanel* panel() const { return child<CommandPanel>("EXB_menu"); }
    QLabel* firmwarePanel() const { return child<QLabel>("firmwarePanel"); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    QString temperature() const { return child<DataLabel>("AdvDataLabel1")->dataText(); }
    QString power() const { return child<DataLabel>("AdvDataLabel2")->dataText(); }
    // The address field is disabled while a link is tried or up, so its disabled Base colour is
    // what shows: green (0, 255, 0) once connected and white otherwise in these tests.
    QColor addressColour() const { return address()->palette().color(QPalette::Disabled, QPalette::Base); }
    QString linkState() const
    {
        const QLabel* state = child<QLabel>("linkState");
        return state ? state->text() : QString();
    }
    QString statusMessage() const { return child<QStatusBar>("HTMLStatusBar1")->currentMessage(); }

    // Every read of the log in these tests goes through here, and each one follows a flush of the
    // model.
    TrafficLogModel* log() const
    {
        auto* model = qobject_cast<TrafficLogModel*>(child<TrafficLogView>("TRV_rx")->model());
        model->flush();
        return model;
    }

    // A received frame takes a header row plus a detail row while expanded. So one sent (1) and
    // two replies give 5 lines.
    QStringList logLines() const
    {
        QStringList lines;
        TrafficLogModel* model = log();
        for (int row = 0; row < model->rowCount(); ++row) lines.append(model->data(model->index(row)).toString());
        return lines;
    }

    // Spins the event loop until condition holds or timeoutMs passes, returning false on timeout;
    // most callers make that a fatal assertion.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = kWaitMs)
    {
        return QTest::qWaitFor(condition, timeoutMs);
    }

    ModalDriver m_modals;
    std::unique_ptr<TForm1> m_window;
};

// --- TCP ---

// A QTcpServer on 127.0.0.1 plays the reader.
class TcpWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        m_port = m_server.serverPort();
        openWindow(m_port);
    }

    void tickConnect()
    {
        // Only sets the address and ticks; the connection itself is observed through acceptPeer or
        // the link state.
        address()->setText("127.0.0.1");
        connectBox()->click();
    }

    // Ticks "Connetti" and waits for the peer and the connected window.
    void connectToPeer()
    {
        tickConnect();
        acceptPeer();
    }

    void acceptPeer()
    {
        // First waits for the server to see the connection, then for the address field to turn
        // green, the window's own sign that the link is up.
        ASSERT_TRUE(waitFor([this] { return m_server.hasPendingConnections(); }));
        m_peer = m_server.nextPendingConnection();
        ASSERT_TRUE(waitFor([this] { return addressColour() == QColor(0, 255, 0); }));
    }

    // The frames the peer has received since the last call, waiting for at least count.
    std::vector<Bytes> framesAtPeer(std::size_t count)
    {
        std::vector<Bytes> frames;
        (void)waitFor([&] {
            // Text already read but not yet closed by '}' stays in m_text. An envelope split
            // across reads is therefore decoded whole on a later call.
            m_text += m_peer->readAll();
            qsizetype end;
            // Every complete envelope is taken, so more than count frames can come back. On
            // timeout fewer come back, and the caller's size check fails.
            while ((end = m_text.indexOf('}')) >= 0) {
                const std::string envelope = m_text.left(end + 1).toStdString();
                m_text.remove(0, end + 1);
                // DecodedCapacity sizes the buffer, and DecodeEnvelope returns the length actually
                // written, which the resize keeps.
                Bytes frame(DecodedCapacity(envelope));
                frame.resize(DecodeEnvelope(envelope, frame));
                frames.push_back(frame);
            }
            return frames.size() >= count;
        });
        return frames;
    }

    // Sends (5) as a marker: the next frame at the peer shows what went out before it.
    Bytes nextFrameBeforeMarker()
    {
        // (5) needs no dialog, so it serves as the marker: if the returned frame's code byte is 5,
        // nothing else went out before it.
        action("ACT_5leggiOra")->trigger();
        const auto frames = framesAtPeer(1);
        return frames.empty() ? Bytes{} : frames.front();
    }

    // Written as one envelope; the window only sees it when the event loop next spins.
    void sendFromPeer(const Bytes& frame) { m_peer->write(QByteArray::fromStdString(EncodeEnvelope(frame))); }

    QTcpServer m_server;
    quint16 m_port = 0;
    // The server owns this socket; the QPointer reads null if the socket is deleted.
    QPointer<QTcpSocket> m_peer;
    // Holds the unfinished envelope text between calls of framesAtPeer.
    QByteArray m_text;
};

TEST_F(TcpWindowTest, RetriesClosedPortQuietlyAndReachesPeerThatStartsListening)
{
    // With the server closed the port refuses, so each attempt fails at once.
    m_server.close();
    // The link is on the I/O thread; the window hears of it through its links.
    auto* links = m_window->findChild<ReaderLinks*>();
    ASSERT_NE(links, nullptr);
    QSignalSpy states(links, &ReaderLinks::tcpStateChanged);
    tickConnect();

    // Two refused attempts: the first from the tick, the next from the reconnect timer.
    ASSERT_TRUE(waitFor([&] {
        int closed = 0;
        // Argument 1 of tcpStateChanged is the new TcpLink::State. Two Closed states mean both the
        // tick's attempt and one retry were refused.
        for (const auto& change : states) closed += change.at(1).value<TcpLink::State>() == TcpLink::State::Closed;
        return closed >= 2;
    }));
    // While retrying, the address stays locked and white, the serial box and the panel stay shut,
    // and refusals add nothing to the log.
    EXPECT_FALSE(address()->isEnabled());
    EXPECT_EQ(addressColour(), QColor(255, 255, 255));
    EXPECT_FALSE(openPortBox()->isEnabled());
    EXPECT_FALSE(panel()->isSectionExpanded());
    EXPECT_TRUE(logLines().isEmpty());

    // Listening again on the same port lets the next retry connect without another tick.
    ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, m_port));
    acceptPeer();
    EXPECT_TRUE(panel()->isSectionExpanded());
    // On link-up the first thing sent is the read-firmware command (1).
    EXPECT_EQ(framesAtPeer(1), std::vector<Bytes>{kReadFirmwareFrame});
    const QStringList lines = logLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains("Inviato: </FONT> " + QString(kReadFirmwareDump) + " CK(2)"))
        << lines.first().toStdString();
}

TEST_F(TcpWindowTest, FirmwareReplySetsPanelAndCommandsAndStatusSetsReadouts)
{
    connectToPeer();
    // These six actions are switched together, always opposite to ACT_20pcbeep, by the firmware
    // text that arrives.
    const char* dependent[] = {"ACT_11autoInvio", "ACT_12stopInvio", "ACT_16start",
                               "ACT_17stopSess",  "ACT_50cache",     "ACT_51autostart"};

    // Against "7.02" the beep action is on and the six are off. "6.10", sent next, flips both.
    sendFromPeer(FirmwareReply("ZTB Ver: 7.02"));
    ASSERT_TRUE(waitFor([this] { return !firmwarePanel()->text().isEmpty(); }));
    EXPECT_EQ(firmwarePanel()->text(), "FIRMWARE:  \"ZTB Ver: 7.02\"");
    EXPECT_TRUE(action("ACT_20pcbeep")->isEnabled());
    for (const char* name : dependent) EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(action("ACT_fw")->isEnabled());

    sendFromPeer(FirmwareReply("ZTB Ver: 6.10"));
    ASSERT_TRUE(waitFor([this] { return firmwarePanel()->text().contains("6.10"); }));
    EXPECT_FALSE(action("ACT_20pcbeep")->isEnabled());
    for (const char* name : dependent) EXPECT_TRUE(action(name)->isEnabled()) << name;

    // The reader's text is shown as it is: no tag is obeyed, no blank collapses.
    sendFromPeer(FirmwareReply("<b>ZTB</b> Ver: 6.10 <"));
    ASSERT_TRUE(waitFor([this] { return firmwarePanel()->text().contains("<b>"); }));
    const QString shown = firmwarePanel()->text();
    // The size hint must cover the raw text as measured with the label's font, so the label has to
    // make room for every character as received.
    EXPECT_GE(firmwarePanel()->sizeHint().width(), firmwarePanel()->fontMetrics().horizontalAdvance(shown));

    sendFromPeer(StatusReport(1, 5, 126));
    ASSERT_TRUE(waitFor([this] { return !temperature().isEmpty(); }));
    // StatusReport(1, 5, 126): sign 1 gives the minus, and 126 tenths give 12.6 V.
    EXPECT_EQ(temperature(), QString::fromUtf8("-5°"));
    EXPECT_EQ(power(), "12.6V");

    // Sent (1), then two lines for each of the four frames received.
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines[1].contains("Ricevuto: ")) << lines[1].toStdString();
    // Row 0 is the sent (1), row 1 the first received header, and row 2 its detail line, which
    // sits one level in.
    EXPECT_EQ(log()->data(log()->index(2), TrafficLogModel::LevelRole).toInt(), 1);

    // The panels added beside it (recording, counters) give way before it is cut short.
    sendFromPeer(FirmwareReply("ZTB-4 Ver: 7.02 2024/03 rev. B, antenna doppia, build 20260312"));
    ASSERT_TRUE(waitFor([this] { return firmwarePanel()->text().contains("20260312"); }));
    // The recording panel is filled by hand. The layout is then activated after the event loop has
    // run, so widths are settled before they are measured.
    child<QLabel>("recordingPanel")->setText("Registrazione: 2026-12-12_17-50-35.sqlite (123456 frame)");
    QCoreApplication::processEvents();
    child<QWidget>("HTMLStatusBar1")->layout()->activate();
    EXPECT_GE(firmwarePanel()->width(), firmwarePanel()->fontMetrics().horizontalAdvance(firmwarePanel()->text()));
}

// At the smallest window size every text of the status bar, and the counters beside the tabs,
// can be read whole, with the largest counts and the longest sentence the window says there.
TEST_F(TcpWindowTest, StatusTextsFitAtTheSmallestSize)
{
    connectToPeer();
    sendFromPeer(FirmwareReply("ZTB Ver: 7.02"));
    ASSERT_TRUE(waitFor([this] { return !firmwarePanel()->text().isEmpty(); }));
    child<QLabel>("recordingPanel")->setText("Registrazione: 2026-12-12_17-50-35.sqlite (1234567 frame)");
    // A filter on shows its count; the largest counts stand in for a long log.
    action("showOnlyReplies")->trigger();
    // Waits for the filter to finish before the count label is given the largest count.
    ASSERT_TRUE(waitFor([&] { return !log()->filtering(); }));
    child<QLabel>("shownFrames")->setText("1234567 di 10000000 frame");
    child<QLabel>("trafficCounters")
        ->setText("Ricevuti 1234567 · Inviati 12345 · Non inviati 1234 · CK errati 1234 · 999.9 frame/s · "
                  "Ultimo 12345.6 s fa");
    // Shrinks to the minimum. The events and the layout are processed twice so the geometry
    // measured below is final.
    m_window->resize(m_window->minimumSize());
    QCoreApplication::processEvents();
    auto* bar = child<QStatusBar>("HTMLStatusBar1");
    bar->layout()->activate();
    QCoreApplication::processEvents();
    // Confirms the window really is no wider than the minimum outer size; otherwise the fit checks
    // would prove nothing.
    ASSERT_LE(m_window->width(), TForm1::kMinimumOuterSize.width());

    for (const char* name : {"clockPanel", "firmwarePanel", "recordingPanel", "shownFrames", "trafficCounters"}) {
        const QLabel* panel = child<QLabel>(name);
        EXPECT_TRUE(panel->isVisible()) << name;
        // Each text must fit its label's contents rectangle, and each label's right edge must lie
        // inside the window.
        EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width())
            << name << ": " << panel->text().toStdString();
        EXPECT_LE(panel->mapTo(m_window.get(), QPoint(panel->width(), 0)).x(), m_window->width()) << name;
    }

    // The always-empty second panel keeps its place between the clock and the firmware.
    const QLabel* empty = child<QLabel>("emptyPanel");
    EXPECT_TRUE(empty->text().isEmpty());
    // The empty panel keeps a fixed 100-pixel width and its place between the clock and the
    // firmware panel.
    EXPECT_EQ(empty->width(), 100);
    EXPECT_LT(child<QLabel>("clockPanel")->x(), empty->x());
    EXPECT_LT(empty->x(), firmwarePanel()->x());

    // A message covers the panels on the left, up to the recording panel.
    m_peer->abort();
    ASSERT_TRUE(waitFor([this] { return linkState() == "Chiuso dal lettore"; }));
    // The room is the x of the recording panel in status-bar coordinates, the width a message has
    // on its left.
    const int room = child<QLabel>("recordingPanel")->mapTo(bar, QPoint(0, 0)).x();
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(statusMessage()), room) << statusMessage().toStdString();
}

TEST_F(TcpWindowTest, ClearEmptiesTheLogAndNothingElse)
{
    connectToPeer();
    sendFromPeer(FirmwareReply("ZTB Ver: 7.02"));
    sendFromPeer(StatusReport(0, 23, 120));
    // One sent (1) plus two lines for each of the two replies gives 5.
    ASSERT_TRUE(waitFor([this] { return logLines().size() == 5; }));

    // Button1 clears only the log. Readouts, the firmware panel, the tick and the green address
    // all stay.
    child<QPushButton>("Button1")->click();
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_EQ(temperature(), QString::fromUtf8("+23°"));
    EXPECT_EQ(power(), "12.0V");
    EXPECT_EQ(firmwarePanel()->text(), "FIRMWARE:  \"ZTB Ver: 7.02\"");
    EXPECT_TRUE(connectBox()->isChecked());
    EXPECT_EQ(addressColour(), QColor(0, 255, 0));

    // The context menu's "Clear" is the same operation; later lines start a new list.
    sendFromPeer(StatusReport(0, 24, 120));
    // After a clear, one received frame gives exactly its 2 lines; nothing marks the earlier
    // clear.
    ASSERT_TRUE(waitFor([this] { return logLines().size() == 2; }));
    child<QAction>("Clear2")->trigger();
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(TcpWindowTest, ContextMenuCollapsesAndExpandsEveryReceivedFrame)
{
    QStringList menu;
    // The order of the view's actions is fixed (Clear, expand all, collapse all), and the indexes
    // used below rely on it.
    for (const QAction* action : child<QAbstractItemView>("TRV_rx")->actions()) menu << action->text();
    ASSERT_EQ(menu, QStringList({"Clear", "Espandi tutto", "Comprimi tutto"}));
    connectToPeer();
    sendFromPeer(FirmwareReply("ZTB Ver: 7.02"));
    ASSERT_TRUE(waitFor([this] { return logLines().size() == 3; }));

    const QList<QAction*> actions = child<QAbstractItemView>("TRV_rx")->actions();
    // Collapsing leaves the sent (1) and the firmware header: 2 rows.
    actions[2]->trigger();
    EXPECT_EQ(logLines().size(), 2);
    // A frame received while the others are collapsed arrives expanded.
    sendFromPeer(StatusReport(0, 24, 120));
    // The new frame adds its header and detail: 4. Expanding all then brings back the firmware's
    // detail: 5.
    ASSERT_TRUE(waitFor([this] { return logLines().size() == 4; }));
    actions[1]->trigger();
    EXPECT_EQ(logLines().size(), 5);
}

TEST_F(TcpWindowTest, PeerClosingIsFollowedByANewAttemptAndUntickingStopsRetrying)
{
    connectToPeer();
    sendFromPeer(FirmwareReply("ZTB Ver: 7.02"));
    sendFromPeer(StatusReport(0, 23, 120));
    ASSERT_TRUE(waitFor([this] { return !temperature().isEmpty(); }));

    m_peer->close();
    // White means the link is down. The panel stays open and the address stays locked because the
    // window keeps retrying.
    ASSERT_TRUE(waitFor([this] { return addressColour() == QColor(255, 255, 255); }));
    EXPECT_TRUE(panel()->isSectionExpanded());
    EXPECT_FALSE(address()->isEnabled());
    // The retry reaches the still-listening server with no new tick.
    acceptPeer();

    // Unticking clears temperature, power and firmware text but leaves the panel open.
    connectBox()->click();
    EXPECT_EQ(addressColour(), QColor(255, 255, 255));
    EXPECT_TRUE(address()->isEnabled());
    EXPECT_TRUE(temperature().isEmpty());
    EXPECT_TRUE(power().isEmpty());
    EXPECT_TRUE(firmwarePanel()->text().isEmpty());
    EXPECT_TRUE(panel()->isSectionExpanded());
    // No port is selected, so "Apri Comm" stays disabled.
    EXPECT_FALSE(openPortBox()->isEnabled());

    // The reconnect timer lives with the link on the I/O thread: no attempt follows.
    QTest::qWait(2500);
    // 2.5 s pass with the server still listening, and no connection arrives.
    EXPECT_FALSE(m_server.hasPendingConnections());
}

struct DialogCase {
    const char* name;
    const char* action;
    std::map<QString, QString> values;
    Bytes message;  // code, then payload
};

// Names the case in failure output instead of dumping its fields.
void PrintTo(const DialogCase& entry, std::ostream* out) { *out << entry.name; }

class DialogCommandTest : public TcpWindowTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogCommandTest, SendsTheFieldsOfItsDialog)
{
    connectToPeer();
    // The (1) sent at link-up is drained first, so the next frame read is the dialog's.
    ASSERT_EQ(framesAtPeer(1).size(), 1u);
    m_modals.expect(FillDialog(GetParam().values, QDialogButtonBox::Ok));
    action(GetParam().action)->trigger();

    const auto frames = framesAtPeer(1);
    ASSERT_EQ(frames.size(), 1u);
    const Bytes& frame = frames.front();
    // Frame = 0x00, code, reader id, payload, four checksum bytes and CR LF, so it is the message
    // plus 8 bytes.
    ASSERT_EQ(frame.size(), GetParam().message.size() + 8);
    // Reader 1 is the default id.
    EXPECT_EQ(frame[2], 1);
    EXPECT_EQ(Bytes(frame.begin() + 1, frame.begin() + 2),
              Bytes(GetParam().message.begin(), GetParam().message.begin() + 1));
    // The payload lies between byte 3 and the six trailing bytes.
    EXPECT_EQ(Bytes(frame.begin() + 3, frame.end() - 6),
              Bytes(GetParam().message.begin() + 1, GetParam().message.end()));
}

// Multi-byte fields go out most significant byte first. Frequency 9999 becomes 0x27 0x0F, the
// default 2500 becomes 0x09 0xC4, and 123456789 becomes 0x07 0x5B 0xCD 0x15. An emptied Durata is
// sent as 0, and 99 redundancies go out as 0x63.
INSTANTIATE_TEST_SUITE_P(
    Commands, DialogCommandTest,
    ::testing::Values(
        DialogCase{"BeepDefaults", "ACT_setBeep", {}, {4, 0x09, 0xC4, 0x00, 0x5A, 0x00, 0x64}},
        DialogCase{
            "BeepFrequency9999", "ACT_setBeep", {{"Frequenza", "9999"}}, {4, 0x27, 0x0F, 0x00, 0x5A, 0x00, 0x64}},
        DialogCase{"BeepEmptyFieldIsZero", "ACT_setBeep", {{"Durata", ""}}, {4, 0x09, 0xC4, 0x00, 0x00, 0x00, 0x64}},
        DialogCase{"ResendDefaults", "ACT_10rimandaPass", {}, {10, 0, 0, 0, 0, 0, 1, 0}},
        DialogCase{"RedundanciesBeyondHint", "ACT_13setRidond", {{"Ridondanze", "99"}}, {13, 0x63}},
        DialogCase{"WorkingModeSecondByte", "ACT_19modalita", {{"Tipo", "1"}}, {19, 0x00, 0x01}},
        DialogCase{"Autostart99", "ACT_51autostart", {{"Tipo", "99"}}, {51, 0x63}},
        DialogCase{"Sensitivity", "ACT_53setSens", {{"Booster", "1"}, {"Livello", "5"}}, {53, 1, 5}},
        DialogCase{"Hardware", "ACT_98setHw", {{"Valore", "123456789"}}, {98, 0x07, 0x5B, 0xCD, 0x15}}),
    [](const auto& info) { return info.param.name; });

TEST_F(TcpWindowTest, CancelAndNoSendNothingAndYesSendsTheReset)
{
    connectToPeer();
    ASSERT_EQ(framesAtPeer(1).size(), 1u);

    // Both answers are queued before their triggers, because each trigger opens its dialog at
    // once.
    m_modals.expect(FillDialog({}, QDialogButtonBox::Cancel));
    action("ACT_setBeep")->trigger();
    QString question;
    m_modals.expect(ClickBox(QMessageBox::No, &question));
    action("ACT_8resetMem")->trigger();
    EXPECT_EQ(question, "Confermi l'azzeramento della memoria?");
    // (5) as the next frame proves that neither the cancelled beep nor the declined reset was
    // sent.
    EXPECT_EQ(nextFrameBeforeMarker()[1], 5);

    m_modals.expect(ClickBox(QMessageBox::Yes));
    action("ACT_8resetMem")->trigger();
    const auto frames = framesAtPeer(1);
    ASSERT_EQ(frames.size(), 1u);
    // Nine bytes: (8) with no payload.
    EXPECT_EQ(frames.front().size(), 9u);
    EXPECT_EQ(frames.front()[1], 8);
}

TEST_F(TcpWindowTest, ValueTooLargeForItsFieldIsRefusedAndTheDialogStaysOpen)
{
    connectToPeer();
    ASSERT_EQ(framesAtPeer(1).size(), 1u);

    QString refusal;
    // Three dialogs come in this order. First the parameter dialog is given 300 and OK. Then the
    // refusal box over it is dismissed. Then the same dialog is active again; its field is
    // recorded and it is cancelled.
    m_modals.expect(FillDialog({{"Valore", "300"}}, QDialogButtonBox::Ok));
    m_modals.expect(ClickBox(QMessageBox::Ok, &refusal));
    QString keptText;
    m_modals.expect([&keptText](QWidget* widget) {
        auto* dialog = qobject_cast<ParameterDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        keptText = dialog->fieldText("Valore");
        dialog->reject();
    });
    action("ACT_6setId")->trigger();

    // The refusal names the field with its range.
    EXPECT_TRUE(refusal.contains("Valore (0-250)")) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains("255")) << refusal.toStdString();
    EXPECT_EQ(keptText, "300");
    // The refused value changed neither the id field nor the traffic; the marker is the next
    // frame.
    EXPECT_EQ(readerId()->text(), "1");
    EXPECT_EQ(nextFrameBeforeMarker()[1], 5);
}

TEST_F(TcpWindowTest, SetIdGoesToTheOldReaderAndLaterFramesToTheNewOne)
{
    connectToPeer();
    ASSERT_EQ(framesAtPeer(1).size(), 1u);

    m_modals.expect(FillDialog({{"Valore", "7"}}, QDialogButtonBox::Ok));
    action("ACT_6setId")->trigger();
    auto frames = framesAtPeer(1);
    ASSERT_EQ(frames.size(), 1u);
    // Set-ID is addressed to the old id 1 with the new id 7 as payload. The field then shows 7,
    // and the next command goes to reader 7.
    EXPECT_EQ(Bytes(frames.front().begin(), frames.front().begin() + 4), (Bytes{0x00, 6, 1, 7}));
    EXPECT_EQ(readerId()->text(), "7");
    EXPECT_EQ(nextFrameBeforeMarker()[2], 7);
}

TEST_F(TcpWindowTest, SetIdRefusedByTheReaderPutsThePreviousIdBack)
{
    connectToPeer();
    ASSERT_EQ(framesAtPeer(1).size(), 1u);
    // Starts from 12, so a revert can be told apart from the default 1.
    readerId()->setText("12");

    m_modals.expect(FillDialog({{"Valore", "7"}}, QDialogButtonBox::Ok));
    action("ACT_6setId")->trigger();
    ASSERT_EQ(framesAtPeer(1).size(), 1u);
    // The field takes the new id as soon as (6) is sent, before any reply.
    EXPECT_EQ(readerId()->text(), "7");
    // "Valore parametro fuori range" from reader 12, about command 6.
    sendFromPeer(ReaderFrame(0xFF, 12, {6, 2, 7}));
    ASSERT_TRUE(waitFor([this] { return readerId()->text() == "12"; }));
    EXPECT_TRUE(statusMessage().contains("rifiutato")) << statusMessage().toStdString();
    EXPECT_TRUE(statusMessage().contains("7")) << statusMessage().toStdString();
    EXPECT_EQ(nextFrameBeforeMarker()[2], 12);

    // Accepted: the new ID stays, and a later error about another command changes nothing.
    m_modals.expect(FillDialog({{"Valore", "9"}}, QDialogButtonBox::Ok));
    action("ACT_6setId")->trigger();
    ASSERT_EQ(framesAtPeer(1).size(), 1u);
    sendFromPeer(ReaderFrame(0x86, 9, {0}));
    sendFromPeer(ReaderFrame(0xFF, 9, {6, 2, 9}));
    // Frames logged by now are (1), (6), error, (5) marker, (6), 0x86 and 0xFF: 7. So both replies
    // are in before the id is checked.
    ASSERT_TRUE(waitFor([this] { return log()->frameCount() >= 7; }));
    EXPECT_EQ(readerId()->text(), "9");

    // "NON eseguito" in the reply to (6) is a refusal too.
    m_modals.expect(FillDialog({{"Valore", "20"}}, QDialogButtonBox::Ok));
    action("ACT_6setId")->trigger();
    ASSERT_EQ(framesAtPeer(1).size(), 1u);
    EXPECT_EQ(readerId()->text(), "20");
    // A 0x86 reply with payload 1, from reader 9 (the id before this change), puts 9 back.
    sendFromPeer(ReaderFrame(0x86, 9, {1}));
    ASSERT_TRUE(waitFor([this] { return readerId()->text() == "9"; }));
}

TEST_F(WindowTest, SetIdWithNoLinkUpLeavesTheIdAsItWas)
{
    openWindow();
    m_modals.expect(FillDialog({{"Valore", "7"}}, QDialogButtonBox::Ok));
    action("ACT_6setId")->trigger();
    // With no link, (6) is not sent, so the id field keeps 1 even though the dialog was confirmed.
    EXPECT_EQ(readerId()->text(), "1");
}

// A command with no link up is logged as not sent, counted and said in the status bar.
TEST_F(WindowTest, CommandWithNoLinkUpIsLoggedCountedAndToldAsNotSent)
{
    openWindow();
    action("ACT_5leggiOra")->trigger();
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    // The not-sent line carries the same hex form as a sent one.
    EXPECT_TRUE(lines.first().contains("Non inviato: </FONT> 000501000000030D0A CK(6)")) << lines.first().toStdString();
    EXPECT_TRUE(statusMessage().contains("(5) non inviato")) << statusMessage().toStdString();
    EXPECT_TRUE(statusMessage().contains("nessun collegamento")) << statusMessage().toStdString();
    auto* counters = child<TrafficCounters>("trafficCounters");
    (void)waitFor([&] { return counters->notSent() == 1; }, 2000);
    EXPECT_EQ(counters->notSent(), 1u);
    EXPECT_EQ(counters->sent(), 0u);
}

// Nothing listens at 127.0.0.2: the word beside "Connetti" and the status bar say so at once,
// the status bar once however often the attempt is refused.
TEST_F(TcpWindowTest, RefusedConnectionIsToldBesideConnettiAndInTheStatusBar)
{
    address()->setText("127.0.0.2");
    connectBox()->click();
    ASSERT_TRUE(waitFor([this] { return linkState() == "Rifiutato"; }));
    EXPECT_TRUE(statusMessage().contains("rifiuta la connessione")) << statusMessage().toStdString();
    // The status message gives the address and port together.
    EXPECT_TRUE(statusMessage().contains(QString("127.0.0.2:%1").arg(m_port))) << statusMessage().toStdString();
    EXPECT_TRUE(child<QLabel>("linkState")->toolTip().contains("127.0.0.2")) << linkState().toStdString();
    const QLabel* state = child<QLabel>("linkState");
    EXPECT_LE(state->fontMetrics().horizontalAdvance(state->text()), state->contentsRect().width());
    // Drawn apart from the plain texts around it.
    EXPECT_NE(state->palette().color(state->foregroundRole()), firmwarePanel()->palette().color(firmwarePanel()->foregroundRole()));
    // The box stays ticked after a refusal, and refusals add nothing to the log.
    EXPECT_TRUE(connectBox()->isChecked());
    EXPECT_TRUE(logLines().isEmpty());

    connectBox()->click();
    EXPECT_EQ(linkState(), "Non connesso");
}

TEST_F(TcpWindowTest, ReaderClosingTheConnectionIsToldAndTheNextAttemptReachesIt)
{
    connectToPeer();
    EXPECT_EQ(linkState(), "Connesso");
    // abort resets the connection instead of closing it gracefully.
    m_peer->abort();
    ASSERT_TRUE(waitFor([this] { return linkState() == "Chiuso dal lettore"; }));
    EXPECT_TRUE(statusMessage().contains("ha chiuso il collegamento")) << statusMessage().toStdString();
    const QLabel* state = child<QLabel>("linkState");
    EXPECT_LE(state->fontMetrics().horizontalAdvance(state->text()), state->contentsRect().width());
    // The reader's lines stay as they were: nothing is added for the link itself.
    const int lines = static_cast<int>(logLines().size());
    acceptPeer();
    EXPECT_EQ(linkState(), "Connesso");
    // Reconnecting clears the status message.
    EXPECT_TRUE(statusMessage().isEmpty()) << statusMessage().toStdString();
    ASSERT_TRUE(waitFor([&] { return logLines().size() > lines; }));
    // The first line after the old ones is the (1) sent at the new link-up.
    EXPECT_TRUE(logLines().at(lines).contains("Inviato: </FONT> " + QString(kReadFirmwareDump)));
}

TEST_F(TcpWindowTest, SetClockSendsTheLocalDateAndTime)
{
    connectToPeer();
    ASSERT_EQ(framesAtPeer(1).size(), 1u);
    // The date is taken before the trigger and compared field by field.
    const QDate today = QDate::currentDate();
    action("ACT_setClock")->trigger();
    const auto frames = framesAtPeer(1);
    ASSERT_EQ(frames.size(), 1u);
    const Bytes& frame = frames.front();
    // 9 framing bytes plus a 7-byte payload.
    ASSERT_EQ(frame.size(), 16u);
    EXPECT_EQ(frame[1], 3);
    // The year goes out as two digits.
    EXPECT_EQ(frame[3], today.year() % 100);
    EXPECT_EQ(frame[4], today.month());
    EXPECT_EQ(frame[5], today.day());
    // Qt numbers Monday 1, so the frame counts days from Monday as 0.
    EXPECT_EQ(frame[6], today.dayOfWeek() - 1);
}

TEST_F(TcpWindowTest, ReaderIdTypedAbove250IsClampedBeforeACommandIsSent)
{
    connectToPeer();
    ASSERT_EQ(framesAtPeer(1).size(), 1u);
    QLineEdit* edit = readerId();
    edit->setFocus();
    edit->selectAll();
    // Typed with focus and no focus-out, unlike ReaderIdAbove250BecomesTheLargestOnFocusOut. The
    // clamp shows both in the frame's id byte and in the field.
    QTest::keyClicks(edit, "300");
    QToolButton* readClock = nullptr;
    for (QToolButton* item : panel()->findChildren<QToolButton*>()) {
        if (item->defaultAction() == action("ACT_5leggiOra")) readClock = item;
    }
    ASSERT_NE(readClock, nullptr);
    readClock->click();
    const auto frames = framesAtPeer(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames.front()[2], 250);
    EXPECT_EQ(edit->text(), "250");
}

// Every caption fits in the width the open panel leaves for text, scroll bar included.
TEST_F(WindowTest, CommandCaptionsFitInThePanel)
{
    openWindow();
    panel()->setSectionExpanded(true);
    QCoreApplication::processEvents();
    const auto items = panel()->findChildren<QToolButton*>();
    ASSERT_EQ(items.size(), 25);
    const QWidget* section = items.front()->parentWidget();
    // The width the section's layout leaves for text.
    const int textWidth = section->layout()->contentsRect().width();
    // A lower bound, so a section of zero width cannot pass trivially.
    EXPECT_GT(textWidth, 150);
    for (const QToolButton* item : items) {
        EXPECT_LE(item->fontMetrics().horizontalAdvance(item->text()), textWidth)
            << item->text().toStdString() << " in " << QFontInfo(item->font()).family().toStdString();
    }
}

TEST_F(TcpWindowTest, PanelItemsFollowTheirActions)
{
    EXPECT_FALSE(panel()->isSectionExpanded());
    const auto items = panel()->findChildren<QToolButton*>();
    std::vector<QAction*> actions;
    for (QToolButton* item : items) {
        // Tool buttons without a default action are skipped; 25 have one.
        if (item->defaultAction()) actions.push_back(item->defaultAction());
    }
    ASSERT_EQ(actions.size(), 25u);
    EXPECT_EQ(actions.front()->text(), "(1) Leggi Firmware");
    EXPECT_EQ(actions.front()->objectName(), "ACT_fw");
    // Each action's data holds its command code.
    EXPECT_EQ(actions.front()->data().toInt(), 1);
    EXPECT_EQ(actions.back()->text(), "(98) Configura hardware");
    EXPECT_EQ(actions.back()->data().toInt(), 98);

    connectToPeer();
    ASSERT_EQ(framesAtPeer(1).size(), 1u);
    QToolButton* readClock = nullptr;
    for (QToolButton* item : items) {
        if (item->defaultAction() == action("ACT_5leggiOra")) readClock = item;
    }
    ASSERT_NE(readClock, nullptr);
    readClock->click();
    const auto frames = framesAtPeer(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames.front()[1], 5);
}

TEST_F(WindowTest, ReaderIdAbove250BecomesTheLargestOnFocusOut)
{
    openWindow();
    struct Case {
        const char* typed;
        const char* kept;
    };
    // 300 becomes 250, 250 and 12 are kept, and "1x9" ends as "19" with the letter gone.
    for (const Case& entry : {Case{"300", "250"}, Case{"250", "250"}, Case{"12", "12"}, Case{"1x9", "19"}}) {
        QLineEdit* edit = readerId();
        edit->clear();
        QTest::keyClicks(edit, entry.typed);
        // A synthetic focus-out runs the field's focus handling without moving focus.
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &focusOut);
        EXPECT_EQ(edit->text(), entry.kept) << entry.typed;
    }
}

// What is typed stays as typed: an address that is not one is marked, never replaced by
// another that is.
TEST_F(WindowTest, AddressFieldKeepsWhatIsTypedAndMarksWhatIsNoAddress)
{
    openWindow();
    struct Case {
        const char* typed;
        bool wrong;
    };
    for (const Case& entry : {Case{"999.1.1.1", true}, Case{"1.2.3.4.5.6", true}, Case{"10.0.0.7x", true},
                              Case{"300.1", true}, Case{"10.0.", true}, Case{"10.0.0.7", false},
                              Case{"127.0.0.1", false}}) {
        QLineEdit* edit = address();
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, entry.typed);
        EXPECT_EQ(edit->text(), entry.typed);
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &focusOut);
        edit->clearFocus();
        // The focus-out is sent by hand, so editingFinished is emitted by hand too, and the mark
        // is checked after both.
        emit edit->editingFinished();
        // A Base colour other than white marks the address as wrong, and a tooltip is present
        // exactly when it is marked.
        EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Base) != QColor(255, 255, 255), entry.wrong)
            << entry.typed;
        EXPECT_EQ(edit->toolTip().isEmpty(), !entry.wrong) << entry.typed;
    }
    // A hostname and a three-part address are both rejected.
    EXPECT_FALSE(IsIpv4Address("reader.local"));
    EXPECT_FALSE(IsIpv4Address("1.2.3"));
    EXPECT_TRUE(IsIpv4Address("127.0.0.1"));
}

TEST_F(WindowTest, AddressThatIsNoAddressIsRefusedVisiblyAndNothingIsTried)
{
    openWindow();
    auto* links = m_window->findChild<ReaderLinks*>();
    ASSERT_NE(links, nullptr);
    QSignalSpy states(links, &ReaderLinks::tcpStateChanged);
    for (const char* typed : {"10.0.", "999.1.1.1"}) {
        address()->setText(typed);
        connectBox()->click();
        // An attempt would report Connecting from the I/O thread within a few turns.
        QTest::qWait(100);
        // No state change at all means no attempt was made.
        EXPECT_TRUE(states.isEmpty()) << typed;
        // The box unticks again, the field stays open with the text as typed and marked, and the
        // status bar quotes that text.
        EXPECT_FALSE(connectBox()->isChecked()) << typed;
        EXPECT_TRUE(address()->isEnabled()) << typed;
        EXPECT_EQ(address()->text(), typed);
        EXPECT_NE(address()->palette().color(QPalette::Active, QPalette::Base), QColor(255, 255, 255)) << typed;
        EXPECT_TRUE(statusMessage().contains(QString("\"%1\"").arg(typed))) << statusMessage().toStdString();
        EXPECT_EQ(linkState(), "Non connesso");
    }
}

// --- serial ---

// A pseudo-terminal: the test holds the master and plays the reader; the window lists the
// slave through ORVEK_SERIAL_PORTS and opens it.
class SerialWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        int slave = -1;
        char name[256] = {};
        // The slave end is closed at once; the window opens it by path.
        ASSERT_EQ(::openpty(&m_master, &slave, name, nullptr, nullptr), 0) << std::strerror(errno);
        ::close(slave);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_slavePath = QString::fromLocal8Bit(name);
        // A path that does not exist, unique to this process.
        m_missingPath = QString("/dev/orvek-missing-%1").arg(::getpid());
        // Set before openWindow, so the window's port list holds both the slave and the missing
        // path.
        qputenv("ORVEK_SERIAL_PORTS", (m_slavePath + QDir::listSeparator() + m_missingPath).toLocal8Bit());
        openWindow();
    }

    void TearDown() override
    {
        // The base TearDown runs first, so the master is closed only after the window and its open
        // port are gone.
        WindowTest::TearDown();
        closeMaster();
        qunsetenv("ORVEK_SERIAL_PORTS");
    }

    void closeMaster()
    {
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
    }

    // Opens the list (which rebuilds it) and picks the entry of path, as the operator does.
    void pickPort(const QString& path)
    {
        QComboBox* list = portList();
        // Opening the popup rebuilds the list and clears the selection, which is checked before
        // the pick.
        list->showPopup();
        int index = -1;
        for (int item = 0; item < list->count(); ++item) {
            // If several entries contain the path, the last one is picked.
            if (list->itemText(item).contains(path)) index = item;
        }
        ASSERT_GE(index, 0) << path.toStdString();
        EXPECT_EQ(list->currentIndex(), -1);
        QAbstractItemView* view = list->view();
        view->setCurrentIndex(view->model()->index(index, 0));
        // The selection is made through the popup's view and Return, as by keyboard.
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_EQ(list->currentIndex(), index);
    }

    QByteArray readMaster(qsizetype expected)
    {
        QByteArray bytes;
        (void)waitFor([&] {
            char chunk[256];
            // Reads until read returns no more data, then the wait checks the total. Bytes beyond
            // expected are kept.
            for (ssize_t count; (count = ::read(m_master, chunk, sizeof chunk)) > 0;) bytes.append(chunk, count);
            return bytes.size() >= expected;
        });
        return bytes;
    }

    void writeMaster(const Bytes& bytes, std::size_t from, std::size_t to)
    {
        // Writes the half-open range [from, to) in one call and fails the test if fewer bytes go.
        ASSERT_EQ(::write(m_master, bytes.data() + from, to - from), static_cast<ssize_t>(to - from));
    }

    void openPort()
    {
        pickPort(m_slavePath);
        // Picking a port enables "Apri Comm".
        EXPECT_TRUE(openPortBox()->isEnabled());
        openPortBox()->click();
        ASSERT_TRUE(openPortBox()->isChecked());
        const QByteArray sent = readMaster(9);
        // Serial carries the bare nine bytes of kReadFirmwareFrame, not an envelope.
        ASSERT_EQ(sent, QByteArray(reinterpret_cast<const char*>(kReadFirmwareFrame.data()), 9));
    }

    int m_master = -1;
    QString m_slavePath;
    QString m_missingPath;
};

TEST_F(SerialWindowTest, OpeningAListedPortSendsReadFirmwareAndOpensTheSection)
{
    openPort();
    EXPECT_TRUE(panel()->isSectionExpanded());
    // While the port is open, the TCP tick and the port list are locked. Unticking restores both
    // and closes the panel.
    EXPECT_FALSE(connectBox()->isEnabled());
    EXPECT_FALSE(portList()->isEnabled());
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains("Inviato: </FONT> " + QString(kReadFirmwareDump)))
        << lines.first().toStdString();

    openPortBox()->click();
    EXPECT_FALSE(panel()->isSectionExpanded());
    EXPECT_TRUE(connectBox()->isEnabled());
    EXPECT_TRUE(portList()->isEnabled());
}

TEST_F(SerialWindowTest, FrameWrittenInPiecesIsLoggedOnce)
{
    openPort();
    const Bytes report = StatusReport(0, 21, 118);
    // The 27-byte report arrives in pieces 0-10, 10-20 and 20-27, with 30 ms pauses between them.
    writeMaster(report, 0, 10);
    QTest::qWait(30);
    writeMaster(report, 10, 20);
    QTest::qWait(30);
    writeMaster(report, 20, report.size());
    // The sent (1) plus the report's header and detail: 3.
    ASSERT_TRUE(waitFor([this] { return logLines().size() >= 3; }));
    EXPECT_EQ(temperature(), QString::fromUtf8("+21°"));
    EXPECT_EQ(power(), "11.8V");
    // Past the idle time-out nothing more appears.
    QTest::qWait(600);
    EXPECT_EQ(logLines().size(), 3);
}

TEST_F(SerialWindowTest, DeviceGoneWhileOpenClosesThePortWithAnError)
{
    openPort();
    QString error;
    // Queued before the master closes, because the error box appears without any action by the
    // test.
    m_modals.expect(ClickBox(QMessageBox::Ok, &error));
    closeMaster();
    ASSERT_TRUE(waitFor([&] { return !error.isEmpty(); }));
    EXPECT_FALSE(openPortBox()->isChecked());
    EXPECT_FALSE(panel()->isSectionExpanded());
    EXPECT_TRUE(connectBox()->isEnabled());
    EXPECT_TRUE(portList()->isEnabled());

    // Nothing goes anywhere now: a command is logged as not sent.
    const int lines = logLines().size();
    action("ACT_fw")->trigger();
    ASSERT_EQ(logLines().size(), lines + 1);
    EXPECT_TRUE(logLines().last().contains("Non inviato: ")) << logLines().last().toStdString();
}

TEST_F(SerialWindowTest, MissingDeviceShowsItsErrorAndRestoresTheControls)
{
    // The missing path is listed even though nothing exists there.
    pickPort(m_missingPath);
    QString error;
    m_modals.expect(ClickBox(QMessageBox::Ok, &error));
    openPortBox()->click();
    // The port is opened on the I/O thread; its refusal comes back a moment later.
    ASSERT_TRUE(waitFor([this] { return m_modals.allAnswered(); }));
    // The exact error text, with the path in brackets.
    EXPECT_EQ(error, "Specified device not found (" + m_missingPath + ").");
    EXPECT_FALSE(openPortBox()->isChecked());
    EXPECT_TRUE(portList()->isEnabled());
    EXPECT_TRUE(connectBox()->isEnabled());
    EXPECT_FALSE(panel()->isSectionExpanded());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(SerialWindowTest, WithBothLinksUpFramesGoToTheSerialPort)
{
    // The fixture's window was built with kReaderPort, so it is replaced by one that dials this
    // server.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    m_window.reset();
    openWindow(server.serverPort());
    address()->setText("127.0.0.1");
    connectBox()->click();
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    // 14 characters are the envelope of kReadFirmwareFrame.
    ASSERT_TRUE(waitFor([&] { return peer->bytesAvailable() >= 14; }));
    EXPECT_EQ(peer->readAll(), "{AAEBAAAAAQ0K}");
    // No port is picked yet, so the serial box is disabled.
    EXPECT_FALSE(openPortBox()->isEnabled());

    // Picking a port makes "Apri Comm" usable again even with "Connetti" ticked.
    openPort();
    // Opening the port locks "Connetti" while TCP stays up.
    EXPECT_FALSE(connectBox()->isEnabled());
    action("ACT_5leggiOra")->trigger();
    EXPECT_EQ(readMaster(9).at(1), 5);
    // 200 ms later nothing has reached the TCP peer: with both links up, frames go to the serial
    // port.
    QTest::qWait(200);
    EXPECT_EQ(peer->bytesAvailable(), 0);
    EXPECT_TRUE(logLines().last().contains("Inviato: </FONT> 000501")) << logLines().last().toStdString();
}

TEST_F(SerialWindowTest, OpeningTheListAgainClearsTheSelection)
{
    pickPort(m_slavePath);
    // Records the items before reopening, to compare the count afterwards.
    const QStringList before = [this] {
        QStringList items;
        for (int item = 0; item < portList()->count(); ++item) items.append(portList()->itemText(item));
        return items;
    }();
    portList()->showPopup();
    // Reopening clears the selection but keeps the same number of entries.
    EXPECT_EQ(portList()->currentIndex(), -1);
    EXPECT_EQ(portList()->count(), before.size());
    portList()->hidePopup();
    // Ticking with nothing selected does nothing but the tick.
    openPortBox()->click();
    // With nothing selected, ticking changes nothing but the tick itself.
    EXPECT_TRUE(openPortBox()->isChecked());
    EXPECT_FALSE(panel()->isSectionExpanded());
    EXPECT_TRUE(connectBox()->isEnabled());
}

// --- settings and lifecycle ---

TEST_F(WindowTest, FirstRunShowsTheDefaults)
{
    openWindow();
    EXPECT_EQ(m_window->windowTitle(), "ORVEK utility for ZTB - ZTK  (Ver: 1.0.0.1)");
    // The client area opens at the design size.
    EXPECT_EQ(m_window->clientArea()->size(), TForm1::kDesignClientSize);
    EXPECT_EQ(address()->text(), "192.168.0.100");
    EXPECT_EQ(portList()->currentIndex(), -1);
    EXPECT_FALSE(openPortBox()->isEnabled());
    EXPECT_FALSE(connectBox()->isChecked());
    EXPECT_FALSE(panel()->isSectionExpanded());
    EXPECT_TRUE(temperature().isEmpty());
    EXPECT_TRUE(firmwarePanel()->text().isEmpty());
    EXPECT_EQ(readerId()->text(), "1");
    // No maximise button is offered.
    EXPECT_FALSE(m_window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(action("followAction")->isChecked());
    EXPECT_EQ(linkState(), "Non connesso");
    // The clock panel shows hh:mm:ss.
    EXPECT_TRUE(child<QLabel>("clockPanel")->text().contains(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$")));
}

TEST_F(WindowTest, AboutInTheHelpMenuNamesTheProgramItsVersionAndWhatItIs)
{
    openWindow();
    QAction* about = action("aboutAction");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), "Informazioni su…");
    EXPECT_TRUE(child<QMenu>("helpMenu")->actions().contains(about));

    QString text;
    m_modals.expect(ClickBox(QMessageBox::Ok, &text));
    about->trigger();
    // Checked right after the trigger: the box was shown and answered during it.
    EXPECT_TRUE(m_modals.allAnswered());
    EXPECT_TRUE(text.contains("ORVEK Reader Console")) << text.toStdString();
    EXPECT_TRUE(text.contains("Versione 1.0.0.1")) << text.toStdString();
    EXPECT_TRUE(text.contains("lettori di transponder")) << text.toStdString();
}

TEST_F(WindowTest, ControlsKeepTheirAnchorsWhenTheWindowGrows)
{
    openWindow();
    m_window->resize(m_window->size() + QSize(100, 50));
    // The client area grows by exactly the resize.
    EXPECT_EQ(m_window->clientArea()->size(), TForm1::kDesignClientSize + QSize(100, 50));
    // The log tabs and the view grow by both amounts, while Button1, the port list and the address
    // keep their place and size. The panel ends at 924 + 197 = 1121, the full width of the status
    // bar below it.
    EXPECT_EQ(child<QWidget>("logTabs")->geometry(), QRect(8, 56, 906, 730));
    const auto* log = child<TrafficLogView>("TRV_rx");
    EXPECT_EQ(log->mapTo(m_window->clientArea(), QPoint(0, 0)), QPoint(8, 56));
    EXPECT_EQ(log->width(), 906);
    EXPECT_EQ(child<QPushButton>("Button1")->geometry(), QRect(272, 24, 233, 25));
    EXPECT_EQ(portList()->geometry(), QRect(696, 24, 218, 23));
    EXPECT_EQ(address()->geometry(), QRect(8, 24, 140, 23));
    EXPECT_EQ(panel()->geometry(), QRect(924, 0, 197, 790));
    EXPECT_EQ(child<QWidget>("HTMLStatusBar1")->geometry(), QRect(0, 790, 1121, 21));
    // Design places are client-area places: a control parented to the window itself would
    // sit under the menu bar.
    for (const char* name : {"AdvIPEdit1", "CHB_rete", "Button1", "AdvDataLabel1", "AdvDataLabel2", "EDI_reader",
                             "CHB_comm", "CBX_com", "EXB_menu", "HTMLStatusBar1", "logTabs"}) {
        EXPECT_EQ(child<QWidget>(name)->parentWidget(), m_window->clientArea()) << name;
    }
}

TEST_F(WindowTest, StoredAddressPortAndPlacementComeBack)
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    // Only this pseudo-terminal is listed.
    qputenv("ORVEK_SERIAL_PORTS", name);

    openWindow();
    address()->setText("10.0.0.7");
    QComboBox* list = portList();
    list->showPopup();
    const int index = list->findText(QString::fromLocal8Bit(name), Qt::MatchContains);
    ASSERT_GE(index, 0);
    list->view()->setCurrentIndex(list->view()->model()->index(index, 0));
    QTest::keyClick(list->view(), Qt::Key_Return);
    // What is stored for the port is the list entry's text.
    const QString port = list->currentText();
    // The offscreen desktop is smaller than the window: the placement comes back clamped to its
    // top-left corner, as it was left.
    m_window->move(0, 0);
    m_window->resize(1100, 700);
    // Waits until the move has taken effect before reading the geometry.
    ASSERT_TRUE(waitFor([&] { return m_window->frameGeometry().topLeft() == QPoint(0, 0); }));
    const QRect placement = m_window->frameGeometry();
    closeWindow();

    const Settings stored;
    EXPECT_EQ(stored.ipAddress(), "10.0.0.7");
    EXPECT_EQ(stored.comm(), port);
    // The offscreen screen has 96 dpi: the outer size is stored as it is.
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
    // At scale 1 with left 0, right equals the width and bottom the height.
    EXPECT_EQ(stored.placement(), (WindowPlacement{0, 0, placement.width(), placement.height(), false}));

    openWindow();
    EXPECT_EQ(address()->text(), "10.0.0.7");
    EXPECT_EQ(portList()->currentText(), port);
    EXPECT_TRUE(openPortBox()->isEnabled());
    EXPECT_FALSE(openPortBox()->isChecked());
    EXPECT_FALSE(connectBox()->isChecked());
    // The frame geometry comes back exactly.
    EXPECT_EQ(m_window->frameGeometry(), placement);

    // The window is destroyed before the descriptors close and the variable goes.
    m_window.reset();
    qunsetenv("ORVEK_SERIAL_PORTS");
    ::close(slave);
    ::close(master);
}

// Values left in an organisation-wide or system-wide store are not the user's.
TEST_F(WindowTest, MissingSettingsGiveTheDefaultsWhateverOtherStoresHold)
{
    QTemporaryDir systemFolder;
    // Points the system scope at a temporary folder, so the writes below stay inside it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systemFolder.path());
    // Writes an address and a port under IPAddr and comm into the store it is given.
    const auto fillOtherStore = [](QSettings&& other) {
        other.setValue("IPAddr", "10.9.9.9");
        other.setValue("comm", "(/dev/ttyS0) Porta di sistema");
    };
    fillOtherStore(QSettings(QSettings::NativeFormat, QSettings::UserScope, "Orvek"));
    fillOtherStore(QSettings(QSettings::NativeFormat, QSettings::SystemScope, "Orvek", "Pontivo"));
    fillOtherStore(QSettings(QSettings::NativeFormat, QSettings::SystemScope, "Orvek"));
    // Only the application's user store is empty. QSettings by default falls back to
    // organisation-wide and system stores for a missing key, so defaults here show Settings does
    // not take their values.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Orvek", "Pontivo").clear();
    const Settings settings;
    EXPECT_EQ(settings.ipAddress(), "192.168.0.100");
    EXPECT_EQ(settings.comm(), "");
    // Removes the organisation-wide user store written above; the system stores live in the
    // temporary folder.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Orvek").clear();
}

TEST_F(WindowTest, AbsentPortAndInvalidAddressFallBack)
{
    {
        // The Settings object has its own block, so it is gone before the window reads the store.
        Settings stored;
        stored.setComm("(/dev/orvek-gone) Porta virtuale");
        stored.setIpAddress("reader.example");
    }
    openWindow();
    // A hostname is not an IPv4 address, so the default address is shown. The absent port leaves
    // no selection and "Apri Comm" disabled.
    EXPECT_EQ(address()->text(), "192.168.0.100");
    EXPECT_EQ(portList()->currentIndex(), -1);
    EXPECT_FALSE(openPortBox()->isEnabled());

    closeWindow();
    // After closing, the stored port is empty.
    EXPECT_EQ(Settings().comm(), "");
}

// --- Finding things in the log ---

// (5) sent and its reply: the details pane of the reply shows its fields and the round trip
// to its command, a click on the link selects the command, and the command shows its reply.
TEST_F(TcpWindowTest, DetailsPanePairsTheClockReplyWithItsCommand)
{
    connectToPeer();
    framesAtPeer(1);  // (1) at link-up
    action("ACT_5leggiOra")->trigger();
    ASSERT_EQ(framesAtPeer(1).size(), 1u);
    // A 0x85 reply from reader 1, which becomes frame 2 after (1) as frame 0 and (5) as frame 1.
    sendFromPeer(ReaderFrame(0x85, 1, {26, 3, 4, 2, 10, 11, 12, 0, 0, 0, 0}));
    ASSERT_TRUE(waitFor([&] { return log()->frameCount() == 3; }));

    QAction* details = action("detailsAction");
    EXPECT_EQ(details->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    details->trigger();
    auto* view = child<TrafficLogView>("TRV_rx");
    // The row after a frame's first row is its detail line; selecting it still shows frame 2 in
    // the pane.
    view->setCurrentIndex(log()->index(*log()->rowOfFrame(2) + 1));
    auto* pane = child<FrameDetailsPane>("frameDetails");
    ASSERT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->frame(), std::optional<std::size_t>(2));
    auto* fields = child<QTableWidget>("frameFields");
    QStringList names;
    // Column 2 of the fields table holds the field names.
    for (int row = 0; row < fields->rowCount(); ++row) names << fields->item(row, 2)->text();
    EXPECT_TRUE(names.contains("Sett")) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("Anno (aa)"));
    EXPECT_TRUE(pane->pairingText().contains("(5) Leggi orario")) << pane->pairingText().toStdString();
    EXPECT_TRUE(pane->pairingText().contains(" ms")) << pane->pairingText().toStdString();

    // The pairing label's link target is a frame number; activating "1" selects the command frame.
    emit child<QLabel>("framePairing")->linkActivated("1");
    EXPECT_EQ(view->currentIndex().data(TrafficLogModel::FrameRole).toULongLong(), 1u);
    EXPECT_EQ(pane->frame(), std::optional<std::size_t>(1));
    EXPECT_TRUE(pane->pairingText().startsWith("Risposta:")) << pane->pairingText().toStdString();
}

// Ctrl+F and a transponder ID find its passing; "Solo risposte" leaves the replies; the
// counters count what came and Clear starts them again.
TEST_F(TcpWindowTest, FindBarFindsATransponderAndFiltersShowOnlyReplies)
{
    connectToPeer();
    framesAtPeer(1);
    sendFromPeer(FirmwareReply("ZTB Ver: 7.02"));
    const Bytes passing = ReaderFrame(0x50, 1, {26, 3, 4, 10, 11, 12, 0, 0, 0, 7, 0, 1, 0xE2, 0x40, 0, 0, 0, 3, 0, 2, 0, 0, 0});
    sendFromPeer(passing);
    sendFromPeer(StatusReport(0, 23, 126));
    // Sent (1), firmware, passing and status: 4 frames.
    ASSERT_TRUE(waitFor([&] { return log()->frameCount() == 4; }));

    EXPECT_EQ(action("findAction")->shortcut(), QKeySequence(QKeySequence::Find));
    EXPECT_EQ(action("findNextAction")->shortcut(), QKeySequence(QKeySequence::FindNext));
    action("findAction")->trigger();
    auto* bar = child<FindBar>("findBar");
    EXPECT_TRUE(bar->isVisible());
    bar->setSearchText("123456");
    action("findNextAction")->trigger();
    auto* view = child<TrafficLogView>("TRV_rx");
    ASSERT_TRUE(waitFor([&] { return view->currentIndex().isValid(); }));
    // The search text matches frame 2, the passing.
    EXPECT_EQ(view->currentIndex().data(TrafficLogModel::FrameRole).toULongLong(), 2u);
    EXPECT_EQ(bar->matchText(), "1 corrispondenza");

    action("onlyMatchesAction")->trigger();
    ASSERT_TRUE(waitFor([&] { return !log()->filtering(); }));
    // Showing only matches leaves 1 of the 4 frames; the second trigger turns it off again.
    EXPECT_EQ(log()->shownFrameCount(), 1u);
    EXPECT_EQ(child<QLabel>("shownFrames")->text(), "1 di 4 frame");
    action("onlyMatchesAction")->trigger();

    action("showOnlyReplies")->trigger();
    ASSERT_TRUE(waitFor([&] { return !log()->filtering(); }));
    // Only the firmware reply is shown: its header comes first and its detail, with "(1)Firmware",
    // last.
    EXPECT_EQ(log()->shownFrameCount(), 1u);
    EXPECT_TRUE(logLines().first().contains("Ricevuto")) << logLines().first().toStdString();
    EXPECT_TRUE(logLines().last().contains("(1)Firmware")) << logLines().last().toStdString();

    auto* counters = child<TrafficCounters>("trafficCounters");
    // Three received and one sent; Button1 sets both counters back to 0.
    EXPECT_EQ(counters->received(), 3u);
    EXPECT_EQ(counters->sent(), 1u);
    child<QPushButton>("Button1")->click();
    EXPECT_EQ(counters->received(), 0u);
    EXPECT_EQ(counters->sent(), 0u);
}

// A reader on a serial port that goes away turns red, and is opened again when the port comes
// back at the same path; the current reader's port is not touched meanwhile.
TEST_F(WindowTest, AddedSerialReaderWhosePortGoesIsOpenedAgainWhenItComesBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("reader");
    // The path is a link to a pseudo-terminal, pointed at a new one when the port "comes back".
    const auto plugIn = [&path](int& master) {
        int slave = -1;
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(name), path));
    };
    int master = -1;
    plugIn(master);

    openWindow();
    auto* list = child<ReaderListView>("readerList");
    ASSERT_NE(list, nullptr);
    ReaderEndpoint endpoint;
    endpoint.kind = ReaderEndpoint::Kind::Serial;
    endpoint.serialLocation = path;
    endpoint.displayName = "Arrivo";
    emit list->addRequested(endpoint);
    const ReaderListModel& model = *list->model();
    // Row 1 is the reader just added.
    ASSERT_EQ(model.rowCount(), 2);
    const auto state = [&model] { return model.data(model.index(1, ReaderListModel::State)).toString(); };
    // Asks for that reader's link to connect.
    emit list->connectRequested(model.rows()[1].link, true);
    ASSERT_TRUE(waitFor([&] { return state() == "Collegato"; }));

    ::close(master);
    // Closing the master puts the added reader in error.
    ASSERT_TRUE(waitFor([&] { return state() == "In errore"; }));
    EXPECT_FALSE(openPortBox()->isChecked()) << "the current reader's controls are not touched";
    EXPECT_TRUE(m_modals.unexpected().isEmpty()) << "no dialog for a reader that is not the current one";

    plugIn(master);
    // Allows 10 s for the port to be opened again at the same path.
    ASSERT_TRUE(waitFor([&] { return state() == "Collegato"; }, 10000));
    ::close(master);
}

}  // namespace
}  // namespace orvek
