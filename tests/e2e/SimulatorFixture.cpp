/*
 * Support for end-to-end tests that drive the application's window against a running simulator.
 * ModalAnswerer polls every 20 ms for the active modal widget and answers each new one with the
 * next queued Answer. When no answer is queued, it records the modal's text or title as unexpected
 * and rejects it if it is a dialog. SimulatorFixture clears stored settings before each test, then
 * StartAndConnect launches the simulator on a TCP listener or a pty link and connects a
 * ConsoleDriver to it. TearDown destroys the console, stops the simulator and fails the test if
 * any modal was unexpected or not every queued answer was used.
 */
#include "tests/e2e/SimulatorFixture.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <chrono>

namespace orvek::test {

using namespace std::chrono_literals;

ModalAnswerer::ModalAnswerer()
{
    m_timer.setInterval(20ms);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

void ModalAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // Comparing with the last answered widget stops a modal that is still up on later ticks from
    // being answered twice.
    if (!modal || modal == m_lastAnswered) return;
    m_lastAnswered = modal;
    Answer answer;
    if (!m_answers.empty()) {
        answer = std::move(m_answers.front());
        m_answers.pop_front();
    } else {
        const auto* box = qobject_cast<QMessageBox*>(modal);
        // A message box is recorded by its text, and any other modal by its window title.
        m_unexpected.append(box ? box->text() : modal->windowTitle());
        answer = [](QWidget* widget) {
            if (auto* dialog = qobject_cast<QDialog*>(widget)) dialog->reject();
        };
    }
    // Queued: the answer may open a nested modal loop, which this timer must keep watching.
    QPointer<QWidget> target(modal);
    QTimer::singleShot(0, [target, answer] {
        // The QPointer turns into null if the modal is destroyed before the queued call runs; the
        // answer is then dropped, though it was already taken from the queue.
        if (target) answer(target);
    });
}

ModalAnswerer::Answer AcceptDefaults()
{
    return [](QWidget* widget) {
        auto* buttons = widget->findChild<QDialogButtonBox*>();
        // ASSERT_NE inside this void lambda returns only from the lambda, so the failure is
        // recorded and the dialog is left unanswered.
        ASSERT_NE(buttons, nullptr) << "expected a parameter dialog, got " << widget->metaObject()->className();
        buttons->button(QDialogButtonBox::Ok)->click();
    };
}

ModalAnswerer::Answer ConfirmYes()
{
    return [](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr) << "expected a confirmation, got " << widget->metaObject()->className();
        box->button(QMessageBox::Yes)->click();
    };
}

// Gives the short name that PrintTo uses when gtest prints a Link parameter.
const char* LinkName(Link link) { return link == Link::Tcp ? "tcp" : "pty"; }

void PrintTo(Link link, std::ostream* out) { *out << LinkName(link); }

void SimulatorFixture::SetUp()
{
    ASSERT_TRUE(m_folder.isValid());
    // Clears the user-scope settings so that no state from an earlier test or run carries over.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Orvek", "Pontivo").clear();
}

void SimulatorFixture::TearDown()
{
    m_console.reset();
    m_simulator.stop();
    // Unset so the pty from this test stays out of the next test's port list.
    qunsetenv("ORVEK_SERIAL_PORTS");
    EXPECT_TRUE(m_modals.unexpected().isEmpty()) << m_modals.unexpected().join(" | ").toStdString();
    EXPECT_TRUE(m_modals.allAnswered());
}

void SimulatorFixture::StartAndConnect(Link link, QStringList args)
{
    // Port 0 lets the system choose a free port, which the console later learns through tcpPort().
    if (link == Link::Tcp)
        args << "--listen"
             << "127.0.0.1:0";
    else
        args << "--link" << PtyLinkPath();
    ASSERT_TRUE(m_simulator.start(args)) << m_simulator.failure().toStdString();

    // The window lists the pty when it is made and whenever the port list opens.
    if (link == Link::Pty) qputenv("ORVEK_SERIAL_PORTS", PtyLinkPath().toLocal8Bit());
    // Created only after the environment variable is set, because the window lists the pty when it
    // is made.
    m_console = std::make_unique<ConsoleDriver>(m_simulator.tcpPort());
    if (link == Link::Tcp) {
        m_console->tickConnect();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_console->isConnected(); }, kWaitMs));
    } else {
        ASSERT_TRUE(m_console->openPort(PtyLinkPath()))
            << "the port list does not name " << PtyLinkPath().toStdString();
        ASSERT_TRUE(m_console->isPortOpen());
        // The port opens on the I/O thread; the command section follows when it has.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_console->isCommandSectionExpanded(); }, kWaitMs));
    }
}

// Polls the console until a line found from fromRow starts with prefix and contains every string
// in also, returning its row, or nullopt if timeoutMs passes first.
std::optional<int> SimulatorFixture::WaitForDecoded(int fromRow, const QString& prefix, const QStringList& also,
                                                    int timeoutMs)
{
    const auto matches = [&](const QString& line) {
        if (!line.startsWith(prefix)) return false;
        for (const QString& text : also) {
            if (!line.contains(text)) return false;
        }
        return true;
    };
    std::optional<int> row;
    (void)QTest::qWaitFor([&] { return (row = m_console->findLine(fromRow, 1, matches)).has_value(); }, timeoutMs);
    return row;
}

}  // namespace orvek::test
