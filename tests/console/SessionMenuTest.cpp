/*
 * Drives the real main window offscreen against a QTcpServer on the loopback address that plays
 * the reader, working through the connect checkbox and the menu actions. Each test starts with the
 * session folder removed, so a recording made during the test is the only file there. The tests
 * check the firmware text stored in a recorded session, what "open session folder" does with and
 * without a handler for folders, and the file name the log export suggests.
 */
#include "console/sessions/SessionRecorder.h"
#include "console/window/Main.h"
#include "protocol/Envelope.h"
#include "session/SessionReader.h"

#include "tests/decoding/Frames.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace orvek {
namespace {

// Upper bound, in milliseconds, for each wait on the event loop.
constexpr int kWaitMs = 15000;

// Where the window records its sessions.
QString SessionFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/sessioni"; }

// The real window, offscreen, with a QTcpServer on 127.0.0.1 as the reader.
class SessionMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Removed first so that files left by an earlier run cannot be counted.
        QDir(SessionFolder()).removeRecursively();
        // Port 0 lets the system pick a free port, which is then passed to the window.
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        m_window = std::make_unique<TForm1>(m_server.serverPort());
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void TearDown() override
    {
        m_window->close();
        m_window.reset();
    }

    QTcpServer m_server;
    std::unique_ptr<TForm1> m_window;
};

TEST_F(SessionMenuTest, TheSessionKeepsTheFirmwareTextNotThePanelsLabel)
{
    auto* connect = m_window->findChild<QCheckBox*>("CHB_rete");
    auto* firmwarePanel = m_window->findChild<QLabel*>("firmwarePanel");
    ASSERT_TRUE(connect && firmwarePanel);
    m_window->findChild<QLineEdit*>("AdvIPEdit1")->setText("127.0.0.1");
    connect->click();
    // Clicking the checkbox connects to the address typed into AdvIPEdit1 on the server's port.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_server.hasPendingConnections(); }, kWaitMs));
    QTcpSocket* reader = m_server.nextPendingConnection();
    // The link-up sends (1); the reader answers it.
    ASSERT_TRUE(QTest::qWaitFor([reader] { return reader->bytesAvailable() > 0; }, kWaitMs));
    // The reply's payload is the firmware text followed by a terminating zero, wrapped in a frame
    // and an envelope by the test helpers.
    const std::string text = "ZTB Ver: 7.02";
    std::vector<std::uint8_t> payload(text.begin(), text.end());
    payload.push_back(0);
    reader->write(QByteArray::fromStdString(EncodeEnvelope(test::Frame(0x81, 1, payload))));
    // Waiting for the panel to fill ensures the reply has been handled before disconnecting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !firmwarePanel->text().isEmpty(); }, kWaitMs));
    // The second click disconnects; the loop below then waits until the session file holds the
    // ended fact.
    connect->click();

    const QString folder = SessionFolder();
    std::optional<std::string> firmware;
    // Polls until exactly one sqlite session exists, can be opened and has kEnded; its firmware
    // fact must equal the raw text sent, whatever the panel's label shows.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList files = QDir(folder).entryList({"*.sqlite"}, QDir::Files);
            if (files.size() != 1) return false;
            Result<SessionReader> session = SessionReader::Open(QDir(folder).filePath(files.front()).toStdString());
            if (!session || !session->fact(fact::kEnded)) return false;
            firmware = session->fact(fact::kFirmware);
            return true;
        },
        kWaitMs));
    EXPECT_EQ(firmware, text);
}

TEST_F(SessionMenuTest, OpenSessionFolderWithoutAFileManagerSaysWhereTheFolderIs)
{
    // No file manager: nothing on the path can open a folder.
    const QByteArray path = qgetenv("PATH");
    // PATH is put back as soon as the trigger returns, before any assertion can end the test
    // early.
    qputenv("PATH", "/nonexistent");
    m_window->findChild<QAction*>("openSessionFolderAction")->trigger();
    qputenv("PATH", path);
    auto* box = m_window->findChild<QMessageBox*>("sessionFolderBox");
    ASSERT_NE(box, nullptr) << "nothing was said";
    EXPECT_TRUE(box->text().endsWith("Le sessioni sono nella cartella:\n" + QDir::toNativeSeparators(SessionFolder())))
        << box->text().toStdString();
    // The folder path in the message can be selected with the mouse, and the folder exists even
    // though nothing opened it.
    EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(QDir(SessionFolder()).exists());
    box->close();
}

// The name the save dialog of "Esporta log…" suggests; the dialog is then cancelled.
QString SuggestedExportName(TForm1& window)
{
    QString name;
    // The save dialog runs modally inside trigger, so a timer checking every 20 ms finds it as the
    // active modal widget, reads the suggested name and rejects the dialog, which lets trigger
    // return.
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        reader.stop();
        name = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->reject();
    });
    reader.start(20);
    window.findChild<QAction*>("exportLogAction")->trigger();
    return name;
}

TEST_F(SessionMenuTest, ExportSuggestsTheRecordingsNameOrADatedOne)
{
    // Without a recording the name is log_ followed by the date and time to the second; while
    // recording, it is the recording's base name with .txt.
    static const QRegularExpression dated("^log_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.txt$");
    const QString unrecorded = SuggestedExportName(*m_window);
    EXPECT_TRUE(dated.match(unrecorded).hasMatch()) << unrecorded.toStdString();

    m_window->findChild<QLineEdit*>("AdvIPEdit1")->setText("127.0.0.1");
    m_window->findChild<QCheckBox*>("CHB_rete")->click();
    auto* recorder = m_window->findChild<SessionRecorder*>();
    // Connecting starts a recording; the wait ends once the recorder reports it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->isRecording(); }, kWaitMs));
    EXPECT_EQ(SuggestedExportName(*m_window), QFileInfo(recorder->fileName()).completeBaseName() + ".txt");
}

// A desktop that opens folders: the folder is handed to it and nothing else is said.
class FolderOpener : public QObject {
    Q_OBJECT
public:
    // URLs handed to the handler, in the order received.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST_F(SessionMenuTest, OpenSessionFolderHandsTheFolderToTheFileManager)
{
    FolderOpener opener;
    // Routes file URLs to opener's open slot; the handler is removed right after, so later tests
    // get the default behaviour.
    QDesktopServices::setUrlHandler("file", &opener, "open");
    m_window->findChild<QAction*>("openSessionFolderAction")->trigger();
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(SessionFolder())});
    // When a handler takes the folder, no message box is created.
    EXPECT_EQ(m_window->findChild<QMessageBox*>("sessionFolderBox"), nullptr);
}

}  // namespace
}  // namespace orvek

#include "SessionMenuTest.moc"
