/*
 * Runs over both the TCP and pty links. It notes the session files already present, connects, and
 * waits for the firmware reply, a time reply and 30 frames. It then unticks the link's checkbox
 * and counts the live log rows. The one new session file is opened with SessionWindow::Open, and
 * once loaded its model must match the live log's markup row for row.
 */
#include "tests/e2e/SimulatorFixture.h"

#include "console/log/TrafficLogModel.h"
#include "console/sessions/SessionWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace orvek::test {
namespace {

// Parameterised on the link, so every test runs once per Link value.
class RecordingTest : public SimulatorFixture, public ::testing::WithParamInterface<Link> {};

QStringList SessionFiles()
{
    // Session files live in the app data folder's "sessioni", listed as *.sqlite sorted by name.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/sessioni";
    QStringList files;
    for (const QString& name : QDir(folder).entryList({"*.sqlite"}, QDir::Files, QDir::Name))
        files << QDir(folder).filePath(name);
    return files;
}

// The operator connects, the reader reports and answers, the link goes down: the session file
// holds every frame logged, and "Apri sessione…" shows the log line for line.
TEST_P(RecordingTest, SessionFileShowsTheLiveLogLineForLine)
{
    const QStringList before = SessionFiles();
    StartAndConnect(GetParam(), {"--status-every", "0.1", "--passings-per-second", "20"});
    ASSERT_TRUE(WaitForDecoded(0, "(1)Firmware ID(1)"));
    m_console->action("ACT_5leggiOra")->trigger();
    ASSERT_TRUE(WaitForDecoded(0, "(5)Leggi orario ID(1)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_console->frameCount() >= 30; }, kWaitMs));

    // Unticking the checkbox of the link in use takes the link down, which should end the session.
    m_console->window().findChild<QCheckBox*>(GetParam() == Link::Tcp ? "CHB_rete" : "CHB_comm")->click();
    QTest::qWait(300);
    // The rows are counted after the link is down, so the file must hold exactly these.
    const int rows = m_console->rowCount();

    QStringList files = SessionFiles();
    // Removing the files that existed before must leave exactly the one this run recorded.
    for (const QString& old : before) files.removeAll(old);
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();

    std::variant<SessionWindow*, QString> opened = SessionWindow::Open(files[0]);
    ASSERT_TRUE(std::holds_alternative<SessionWindow*>(opened)) << std::get<QString>(opened).toStdString();
    // The window is owned here, so it is deleted when the test ends.
    std::unique_ptr<SessionWindow> window(std::get<SessionWindow*>(opened));
    // The spy is set up before the wait, so a load that finishes at once is not missed.
    QSignalSpy loaded(window.get(), &SessionWindow::loaded);
    ASSERT_TRUE(loaded.wait(kWaitMs));
    window->model()->flush();
    ASSERT_EQ(window->model()->rowCount(), rows);
    for (int row = 0; row < rows; ++row) {
        ASSERT_EQ(window->model()->data(window->model()->index(row)).toString(), m_console->markup(row))
            << "row " << row;
    }
}

// Instances are named by LinkName, one for Tcp and one for Pty.
INSTANTIATE_TEST_SUITE_P(BothLinks, RecordingTest, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto& info) { return std::string(LinkName(info.param)); });

}  // namespace
}  // namespace orvek::test
