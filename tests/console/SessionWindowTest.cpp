/*
 * Tests the window that opens a recorded session file. Its traffic log, passings table and reader
 * status must match what the live window's models show for the same frames, and its errors must
 * read as Italian sentences. LogLive feeds a TrafficLogModel the way the live window does.
 * OpenAndLoad opens a session written by the test helpers and waits for the window's background
 * load to finish before anything is compared. The export tests run LogExportJob over a live model
 * and compare the file with what ExportHeader and AppendExport produce, and they also cover a job
 * that is cancelled, cleared or pointed at a missing folder, as well as the file dialog's type
 * list and the interactive export.
 */
#include "console/log/FindBar.h"
#include "console/log/FrameDetailsPane.h"
#include "console/log/LogExportDialog.h"
#include "console/log/LogExportJob.h"
#include "console/log/TrafficLogModel.h"
#include "console/log/TrafficLogPanel.h"
#include "console/log/TrafficLogView.h"
#include "console/readers/PassingsModel.h"
#include "console/readers/PassingsView.h"
#include "console/readers/ReaderStatusView.h"
#include "console/sessions/SessionErrorText.h"
#include "console/sessions/SessionWindow.h"

#include "tests/monitoring/ReportFrames.h"
#include "tests/session/SessionFiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orvek {
namespace {

using test::FrameRow;

// The live log fed the frames as the window logs them, naming the readers when there are several.
void LogLive(TrafficLogModel& log, const std::vector<FrameRow>& rows)
{
    // Finds the highest link id among the rows; the log is told to name readers only when that id
    // passes kFirstLinkId, since a single link is not named.
    std::int64_t links = kFirstLinkId;
    for (const FrameRow& row : rows) links = std::max(links, row.linkId);
    if (links > kFirstLinkId) {
        std::vector<ReaderLabel> readers;
        for (const StoredLink& link : test::SampleLinks()) {
            // Link ids count from kFirstLinkId, so each reader's place and colour number start at
            // zero.
            const auto number = static_cast<std::size_t>(link.id - kFirstLinkId);
            readers.push_back({QString::fromStdString(link.name), ReaderColour(number)});
        }
        log.setReaders(readers);
    }
    for (const FrameRow& row : rows) {
        log.setLink(row.link);
        // The model takes the link as a zero-based 16-bit number, offset from kFirstLinkId the
        // same way.
        const auto link = static_cast<std::uint16_t>(row.linkId - kFirstLinkId);
        // Received rows are parsed into a received frame; all others are logged as sent bytes,
        // flagged by whether their direction is Sent.
        if (row.direction == Direction::Received)
            log.appendReceived(row.timeMs, ToReceivedFrame(row.bytes), link);
        else
            log.appendSent(row.timeMs, row.bytes, row.direction == Direction::Sent, link);
    }
    // Flushed so the appended rows are in the model before it is compared.
    log.flush();
}

// Opens the session and waits up to 20 s for it to load. On an open error it records a failure and
// returns null; otherwise the caller owns the window.
SessionWindow* OpenAndLoad(const std::string& path)
{
    std::variant<SessionWindow*, QString> opened = SessionWindow::Open(QString::fromStdString(path));
    if (const QString* error = std::get_if<QString>(&opened)) {
        ADD_FAILURE() << error->toStdString();
        return nullptr;
    }
    SessionWindow* window = std::get<SessionWindow*>(opened);
    QSignalSpy loaded(window, &SessionWindow::loaded);
    EXPECT_TRUE(loaded.wait(20000));
    // Flushed so any rows the load queued are in the model when the test reads it.
    window->model()->flush();
    return window;
}

std::string ReadFile(const QString& path)
{
    // Read in binary mode so line endings are compared exactly as written.
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SessionWindow, ShowsTheLinesTheLiveLogShowed)
{
    test::TempFolder folder;
    // The same 5000 frames are written to a session and fed to a live model, which must show the
    // same lines and levels row for row.
    const std::vector<FrameRow> rows = test::SampleFrames(5000);
    test::WriteSession(folder.file("s.sqlite"), rows);
    TrafficLogModel live;
    LogLive(live, rows);

    std::unique_ptr<SessionWindow> window(OpenAndLoad(folder.file("s.sqlite")));
    ASSERT_TRUE(window);
    const TrafficLogModel& saved = *window->model();
    ASSERT_EQ(saved.rowCount(), live.rowCount());
    for (int row = 0; row < live.rowCount(); ++row) {
        for (const int role : {int(Qt::DisplayRole), int(TrafficLogModel::LevelRole)}) {
            ASSERT_EQ(saved.data(saved.index(row), role), live.data(live.index(row), role)) << "row " << row;
        }
    }
    EXPECT_TRUE(window->windowTitle().startsWith("Sessione s.sqlite - TCP 127.0.0.1:4140"))
        << window->windowTitle().toStdString();
    // The status bar's first label carries the session's facts, beginning with the frame count.
    const QString facts = window->findChild<QStatusBar*>()->findChild<QLabel*>()->text();
    EXPECT_TRUE(facts.startsWith("5000 frame")) << facts.toStdString();
}

// A session of two readers: each frame line names its reader, and "Transiti" tells the two
// readers' passings apart even when both carry reader ID 1.
TEST(SessionWindow, SessionOfSeveralLinksNamesItsReaders)
{
    test::TempFolder folder;
    std::vector<FrameRow> rows;
    // Four passings from each of two links, both with reader ID 1 and the same time for each
    // progressive; the window must still count eight passings.
    for (std::uint32_t progressive = 1; progressive <= 4; ++progressive) {
        for (const std::int64_t link : {kFirstLinkId, test::kSampleSerialLink}) {
            rows.push_back({1'765'000'100'000 + progressive * 250, Direction::Received, LinkKind::Tcp,
                            test::PassingFrame({.readerId = 1, .progressive = progressive, .transponder = 1000}), link});
        }
    }
    test::WriteSession(folder.file("s.sqlite"), rows);

    std::unique_ptr<SessionWindow> window(OpenAndLoad(folder.file("s.sqlite")));
    ASSERT_TRUE(window);
    // Lets queued events run so the passings table has taken in the loaded frames.
    QCoreApplication::processEvents();
    const TrafficLogModel& log = *window->model();
    ASSERT_TRUE(log.namesReaders());
    // Rows 0 and 2 must name the first link by its address and the serial link as partenza.
    EXPECT_TRUE(log.data(log.index(0)).toString().contains("127.0.0.1:4140"));
    EXPECT_TRUE(log.data(log.index(2)).toString().contains("partenza")) << log.data(log.index(2)).toString().toStdString();
    const PassingsModel& passings = *window->passingsView()->model();
    EXPECT_EQ(passings.headerData(PassingsModel::ReaderName, Qt::Horizontal).toString(), "Lettore");
    // Eight passings, none repeated: the same progressives come from two readers.
    ASSERT_EQ(passings.rowCount(), 8);
    for (int row = 0; row < passings.rowCount(); ++row)
        EXPECT_FALSE(passings.data(passings.index(row, PassingsModel::ReaderName)).toString().isEmpty());
}

TEST(SessionWindow, TransitiHoldsThePassingsTheLiveTableHeld)
{
    test::TempFolder folder;
    // Passings of two readers with gaps and a resent one, among other frames.
    std::vector<FrameRow> rows = test::SampleFrames(200);
    for (std::uint32_t progressive = 1; progressive <= 300; ++progressive) {
        // Multiples of 17 are never sent, which leaves gaps such as 17 and 34.
        if (progressive % 17 == 0) continue;
        // At each multiple of 50 the progressive three back is sent again: 50 sends 47, which was
        // already sent as itself.
        const std::uint32_t sent = progressive % 50 == 0 ? progressive - 3 : progressive;
        // Odd progressives come from reader 2 and even ones from reader 1, with transponders
        // cycling over seven numbers.
        rows.push_back({1'765'000'100'000 + progressive * 250, Direction::Received, LinkKind::Tcp,
                        test::PassingFrame({.readerId = static_cast<std::uint8_t>(1 + progressive % 2),
                                            .progressive = sent,
                                            .transponder = 1000 + progressive % 7})});
    }
    test::WriteSession(folder.file("s.sqlite"), rows);
    PassingsModel live;
    for (const FrameRow& row : rows) {
        // The live table gets only received frames, just as the session window gets them from the
        // file.
        if (row.direction == Direction::Received) live.addFrame(row.bytes, row.timeMs);
    }
    // Lets the live table take in anything it queued.
    QCoreApplication::processEvents();

    std::unique_ptr<SessionWindow> window(OpenAndLoad(folder.file("s.sqlite")));
    ASSERT_TRUE(window);
    QCoreApplication::processEvents();
    const PassingsModel& saved = *window->passingsView()->model();
    ASSERT_GT(live.rowCount(), 0);
    ASSERT_EQ(saved.rowCount(), live.rowCount());
    // Every cell of every row must match, so order, gaps and resends are handled alike.
    for (int row = 0; row < live.rowCount(); ++row) {
        for (int column = 0; column < live.columnCount(); ++column) {
            ASSERT_EQ(saved.data(saved.index(row, column)), live.data(live.index(row, column)))
                << "row " << row << " column " << column;
        }
    }
}

// Runs an export to its end.
void RunExport(LogExportJob& job)
{
    QSignalSpy finished(&job, &LogExportJob::finished);
    job.start();
    // finished may already have been emitted inside start, so the count is checked before waiting
    // up to 20 s.
    EXPECT_TRUE(finished.count() > 0 || finished.wait(20000));
}

// What `orvek export` writes for the rows; of several links, naming each frame's reader.
std::string Expected(ExportFormat format, const std::vector<FrameRow>& rows)
{
    // The session has several links when any row is off the first link; each line then carries its
    // link's name, looked up by zero-based position in SampleLinks.
    const bool severalLinks =
        std::any_of(rows.begin(), rows.end(), [](const FrameRow& row) { return row.linkId != kFirstLinkId; });
    const std::vector<StoredLink> links = test::SampleLinks();
    std::string expected = ExportHeader(format, severalLinks);
    for (const FrameRow& row : rows) {
        const StoredFrame frame{row.timeMs, row.direction, row.link, row.bytes};
        if (severalLinks)
            AppendExport(format, frame, links[static_cast<std::size_t>(row.linkId - kFirstLinkId)].name, expected);
        else
            AppendExport(format, frame, expected);
    }
    return expected;
}

TEST(LogExport, WritesWhatOrvekExportsForTheFramesLoggedWhenItStarted)
{
    test::TempFolder folder;
    const std::vector<FrameRow> rows = test::SampleFrames(30000);
    const std::vector<FrameRow> later = test::SampleFrames(500);
    // Both formats reuse the same path, so the second run overwrites the first.
    for (const ExportFormat format : {ExportFormat::Text, ExportFormat::Csv}) {
        TrafficLogModel live;
        LogLive(live, rows);
        const QString path = QString::fromStdString(folder.file("log.out"));
        LogExportJob job(live, path, format);
        QSignalSpy progress(&job, &LogExportJob::progress);
        QSignalSpy finished(&job, &LogExportJob::finished);
        job.start();
        // The window goes on logging while the export runs.
        LogLive(live, later);
        // The 500 frames added after start must not be in the file: it must equal what the first
        // 30000 produce, and the last progress report must count exactly those.
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_EQ(job.outcome(), LogExportJob::Outcome::Written);
        EXPECT_EQ(ReadFile(path), Expected(format, rows));
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last()[0].value<std::size_t>(), rows.size());
    }
}

TEST(LogExport, CancelledFailedOrClearedLeavesNoFileAndSaysWhyInItalian)
{
    test::TempFolder folder;
    const QString path = QString::fromStdString(folder.file("log.txt"));
    TrafficLogModel live;
    // 300000 frames, so the job is still running when it is cancelled or the log is cleared.
    LogLive(live, test::SampleFrames(300000));

    {
        LogExportJob job(live, path, ExportFormat::Text);
        job.start();
        // Cancelling right after start gives Cancelled without waiting for the job.
        job.cancel();
        EXPECT_EQ(job.outcome(), LogExportJob::Outcome::Cancelled);
    }
    {
        LogExportJob job(live, path, ExportFormat::Text);
        QSignalSpy finished(&job, &LogExportJob::finished);
        job.start();
        // Clearing the log fails the job at once: finished has been emitted by the time clear
        // returns.
        live.clear();
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(job.outcome(), LogExportJob::Outcome::Failed);
        EXPECT_EQ(job.errorText(),
                  "Esportazione interrotta: il log è stato svuotato prima che fosse scritto per intero.");
    }
    // Neither ended job leaves a file behind, not even a partial one.
    EXPECT_TRUE(QDir(QString::fromStdString(folder.path().string())).isEmpty());

    LogLive(live, test::SampleFrames(10));
    // A path in a folder that does not exist; the error names both the file and the folder.
    const QString missing = QString::fromStdString(folder.file("missing")) + "/log.txt";
    LogExportJob job(live, missing, ExportFormat::Text);
    RunExport(job);
    EXPECT_EQ(job.outcome(), LogExportJob::Outcome::Failed);
    EXPECT_EQ(job.errorText(), QString("Impossibile scrivere il file %1: la cartella %2 non esiste.")
                                   .arg(missing, QString::fromStdString(folder.file("missing"))));
}

TEST(SessionWindow, RefusesWhatIsNotASessionInItalian)
{
    test::TempFolder folder;
    // 2000 bytes of plain text, which is not a session file.
    std::ofstream(folder.file("notes.txt")) << std::string(2000, 'x');
    test::WriteSession(folder.file("newer.sqlite"), test::SampleFrames(1));
    // Raises the schema number above what this program reads, so the file counts as newer.
    test::ExecuteSql(folder.file("newer.sqlite"), "PRAGMA user_version = 9");
    const std::pair<std::string, QString> cases[] = {
        {folder.file("notes.txt"), "Il file \"notes.txt\" non è una sessione ORVEK."},
        {folder.file("newer.sqlite"),
         "La sessione \"newer.sqlite\" è di una versione più recente di questo programma (schema 9)."},
    };
    for (const auto& [path, message] : cases) {
        std::variant<SessionWindow*, QString> opened = SessionWindow::Open(QString::fromStdString(path));
        ASSERT_TRUE(std::holds_alternative<QString>(opened)) << path;
        EXPECT_EQ(std::get<QString>(opened), message);
    }
}

TEST(SessionWindow, DamagedRowKeepsTheFramesBeforeItAndSaysSo)
{
    test::TempFolder folder;
    test::WriteSession(folder.file("d.sqlite"), test::SampleFrames(10));
    // Frame row 8 gets a single-byte body, so loading keeps frames 1 to 7 and stops there.
    test::ExecuteSql(folder.file("d.sqlite"), "UPDATE frames SET bytes = x'00' WHERE id = 8");
    std::unique_ptr<SessionWindow> window(OpenAndLoad(folder.file("d.sqlite")));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->model()->frameCount(), 7u);
    const QString facts = window->findChild<QStatusBar*>()->findChild<QLabel*>()->text();
    EXPECT_TRUE(facts.startsWith("La sessione \"d.sqlite\" è danneggiata (frame 8")) << facts.toStdString();
}

TEST(SessionWindow, SaysHowManyFramesAnIncompleteSessionLacks)
{
    test::TempFolder folder;
    test::WriteSession(folder.file("s.sqlite"), test::SampleFrames(10));
    // A skipped fact of the kind the recorder writes; the window reports only its frame count.
    test::ExecuteSql(folder.file("s.sqlite"),
                     "INSERT INTO session VALUES ('skipped', '12 frames from "
                     "2026-12-13T00:20:01.000Z to 2026-12-13T00:20:04.000Z')");
    std::unique_ptr<SessionWindow> window(OpenAndLoad(folder.file("s.sqlite")));
    ASSERT_TRUE(window);
    const QString facts = window->findChild<QStatusBar*>()->findChild<QLabel*>()->text();
    EXPECT_TRUE(facts.contains("  -  incompleta: 12 frame non registrati")) << facts.toStdString();
}

TEST(SessionWindow, ExportWaitsUntilEveryFrameIsLoaded)
{
    test::TempFolder folder;
    test::WriteSession(folder.file("s.sqlite"), test::SampleFrames(1000));
    std::variant<SessionWindow*, QString> opened = SessionWindow::Open(QString::fromStdString(folder.file("s.sqlite")));
    ASSERT_TRUE(std::holds_alternative<SessionWindow*>(opened));
    std::unique_ptr<SessionWindow> window(std::get<SessionWindow*>(opened));
    // Right after Open the frames are still loading, and export stays disabled until loaded is
    // emitted.
    ASSERT_TRUE(window->isLoading());
    EXPECT_FALSE(window->exportAction()->isEnabled());
    QSignalSpy loaded(window.get(), &SessionWindow::loaded);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_TRUE(window->exportAction()->isEnabled());
}

// A firmware reply, status reports, passings with a gap, and a few other frames.
std::vector<FrameRow> ReaderSession()
{
    // Forty other frames come first, followed by the reader's frames one second apart.
    std::vector<FrameRow> rows = test::SampleFrames(40);
    std::int64_t at = 1'765'553'400'000;  // 2025-12-12 15:30 UTC
    // The firmware reply, which is the one frame the Solo risposte filter keeps.
    rows.push_back({at, Direction::Received, LinkKind::Tcp, test::Frame(0x81, 1, {'Z', 'T', 'B', ' ', '7', 0})});
    for (std::uint8_t second = 0; second < 3; ++second) {
        test::StatusFields status;
        // Three status reports whose internal temperature runs 30, 31 and 32.
        status.clock[5] = second;
        status.internal = static_cast<std::uint8_t>(30 + second);
        rows.push_back({at += 1000, Direction::Received, LinkKind::Tcp, test::StatusFrame(status)});
    }
    // Progressive 3 is missing, so the health text counts one lost passing.
    for (const std::uint32_t progressive : {1u, 2u, 4u})
        rows.push_back({at += 1000, Direction::Received, LinkKind::Tcp,
                        test::PassingFrame({.progressive = progressive, .transponder = 4242})});
    return rows;
}

TEST(SessionWindow, HasTheLiveLogsViewsReadOnly)
{
    test::TempFolder folder;
    test::WriteSession(folder.file("s.sqlite"), ReaderSession());
    std::unique_ptr<SessionWindow> window(OpenAndLoad(folder.file("s.sqlite")));
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    QStringList tabs;
    const auto* tabWidget = window->findChild<QTabWidget*>();
    for (int tab = 0; tab < tabWidget->count(); ++tab) tabs << tabWidget->tabText(tab);
    // The live window's three tabs, in the same order.
    EXPECT_EQ(tabs, QStringList({"Traffico", "Transiti", "Stato lettore"}));

    // The view menu holds the live log's find, filter, follow and details actions.
    QStringList viewActions;
    // The live panel's find action and the Dettagli action must both appear in the Visualizza
    // menu.
    for (QAction* menu : window->findChild<QMenuBar*>()->actions())
        if (menu->text() == "&Visualizza")
            for (QAction* action : menu->menu()->actions()) viewActions << action->text();
    EXPECT_TRUE(viewActions.contains(window->logPanel()->findBar()->findAction()->text()))
        << viewActions.join(", ").toStdString();
    EXPECT_TRUE(viewActions.contains("Dettagli")) << viewActions.join(", ").toStdString();

    FindBar* find = window->logPanel()->findBar();
    find->findAction()->trigger();
    EXPECT_TRUE(find->isVisible());
    // Finding the transponder number selects a frame line, and the decoded line just below it must
    // contain 4242.
    find->setSearchText("4242");
    find->findNext();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->view()->currentIndex().isValid(); }, 5000));
    const QModelIndex found = window->view()->currentIndex();
    const QString decoded = found.siblingAtRow(found.row() + 1).data(TrafficLogModel::PlainTextRole).toString();
    EXPECT_TRUE(decoded.contains("4242")) << decoded.toStdString();

    window->logPanel()->detailsAction()->trigger();
    EXPECT_TRUE(window->logPanel()->details()->isVisible());

    QAction* onlyReplies = nullptr;
    for (QAction* action : find->showMenu()->actions())
        if (action->text() == "Solo risposte") onlyReplies = action;
    ASSERT_NE(onlyReplies, nullptr);
    onlyReplies->trigger();
    // Filtering and flushing are finished by hand so the shown count is final.
    window->model()->finishFiltering();
    window->model()->flush();
    EXPECT_EQ(window->model()->shownFrameCount(), 1u) << "the firmware reply";

    // "Stato lettore" plots the session's reports; there is no reader to set the clock of.
    const ReaderStatusView* status = window->statusView();
    ASSERT_EQ(status->samples().size(), 3u);
    EXPECT_EQ(status->samples().back().internalTemperature, 32);
    // The clock button exists but is hidden, since a saved session has no reader to set.
    const auto* setClock = status->findChild<QPushButton*>("setClockButton");
    ASSERT_NE(setClock, nullptr);
    EXPECT_FALSE(setClock->isVisibleTo(window.get()));
    EXPECT_TRUE(status->healthText(0).contains("transiti persi: 1")) << status->healthText(0).toStdString();
}

// Every kind, with a detail in English as SQLite gives it: the window's sentence is Italian
// and carries no English, only a schema or frame number when there is one.
TEST(SessionErrorText, IsItalianForEveryKindWithOnlyNumbersFromTheDetail)
{
    using Kind = SessionError::Kind;
    // A detail in SQLite's English wording, none of which may reach the texts.
    const std::string english = "SQLITE_IOERR: disk I/O failure";
    for (const Kind kind : {Kind::CannotOpen, Kind::CannotWrite, Kind::NotASession, Kind::NewerVersion, Kind::Damaged,
                            Kind::DiskFull, Kind::Locked, Kind::FileGone, Kind::Exists, Kind::Io}) {
        // Each kind gets a read text for a file path and a write text for a folder path; the read
        // text names only the file, in quotes.
        const QString read = SessionReadErrorText({kind, english}, "/dati/s.sqlite");
        const QString write = SessionWriteErrorText({kind, english}, "/dati");
        for (const QString& text : {read, write}) {
            EXPECT_FALSE(text.contains("SQLITE") || text.contains("I/O") || text.contains("failure") || text.isEmpty())
                << static_cast<int>(kind) << ": " << text.toStdString();
        }
        EXPECT_TRUE(read.contains("\"s.sqlite\"")) << read.toStdString();
    }
    // Only numbers pass through from the detail: the schema from "schema 9" and the frame from
    // "frame 8 ...". A detail with neither gives the bare sentence.
    const std::pair<SessionError, QString> numbered[] = {
        {{Kind::NewerVersion, "schema 9"},
         "La sessione \"s.sqlite\" è di una versione più recente di questo programma (schema 9)."},
        {{Kind::Damaged, "frame 8 is not a frame that was logged"},
         "La sessione \"s.sqlite\" è danneggiata (frame 8)."},
        {{Kind::Damaged, "database disk image is malformed"}, "La sessione \"s.sqlite\" è danneggiata."},
    };
    for (const auto& [error, text] : numbered) EXPECT_EQ(SessionReadErrorText(error, "/dati/s.sqlite"), text);
}

// The file name the dialog would return, without its folder.
QString ChosenName(const QFileDialog& dialog) { return QFileInfo(dialog.selectedFiles().value(0)).fileName(); }

// As the operator does: in the dialog's own list of types.
void ChooseType(QFileDialog& dialog, int type)
{
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    // setCurrentIndex alone emits neither activated nor textActivated, which a user's choice
    // emits, so both are emitted here as the dialog would receive them.
    types->setCurrentIndex(type);
    emit types->activated(type);
    emit types->textActivated(types->itemText(type));
}

TEST(LogExportDialog, SuggestsTheNameWithTheTypesExtensionAndAddsItWhenMissing)
{
    QFileDialog dialog;
    // The suggested name gets the extension of the first type, .txt.
    SetUpExportDialog(dialog, "2026-12-13_00-20-01");
    EXPECT_EQ(ChosenName(dialog), "2026-12-13_00-20-01.txt");

    // Picking the second type changes the suggested extension to .csv and the format to CSV.
    ChooseType(dialog, 1);
    EXPECT_EQ(ChosenName(dialog), "2026-12-13_00-20-01.csv");
    EXPECT_EQ(ChosenExportTarget(dialog).format, ExportFormat::Csv);

    struct Case {
        const char* typed;
        int type;
        const char* written;
        ExportFormat format;
    };
    // A name without an extension gets the chosen type's extension. A typed .csv or .txt, in any
    // letter case, decides the format whatever the type. Any other extension is kept, and the
    // chosen type decides the format.
    const Case cases[] = {
        {"prova", 0, "prova.txt", ExportFormat::Text},    {"prova", 1, "prova.csv", ExportFormat::Csv},
        {"prova.CSV", 0, "prova.CSV", ExportFormat::Csv}, {"prova.txt", 1, "prova.txt", ExportFormat::Text},
        {"prova.log", 1, "prova.log", ExportFormat::Csv},
    };
    for (const Case& test : cases) {
        ChooseType(dialog, test.type);
        dialog.selectFile(QDir::temp().filePath(test.typed));
        const ExportTarget target = ChosenExportTarget(dialog);
        EXPECT_EQ(QFileInfo(target.path).fileName().toStdString(), test.written) << test.typed;
        EXPECT_EQ(target.format, test.format) << test.typed;
    }
}

TEST(LogExportDialog, WritesAfterReturningAndSaysWhereTheFileWent)
{
    test::TempFolder folder;
    TrafficLogModel live;
    LogLive(live, test::SampleFrames(50));
    QWidget parent;
    const QString typed = QString::fromStdString(folder.file("traffico"));
    // Types the name into the save dialog once it is up.
    QTimer typer;
    // Polls every 20 ms for the modal file dialog, then types the name and accepts, because the
    // dialog blocks the call below until it closes.
    QObject::connect(&typer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        typer.stop();
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(typed);
        static_cast<QDialog*>(dialog)->accept();
    });
    typer.start(20);
    // Returns once the dialog is accepted, with the export still to run.
    ExportLogInteractively(live, "sessione", &parent);
    // Written while the window goes on: nothing is there until the event loop has turned.
    EXPECT_FALSE(QFileInfo::exists(typed + ".txt"));
    QMessageBox* done = nullptr;
    // The done box is found as a child of the parent named exportDoneBox once the export has
    // finished; its path has .txt added as the Text type's extension.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (done = parent.findChild<QMessageBox*>("exportDoneBox")) != nullptr; }, 20000));
    EXPECT_EQ(done->text().toStdString(), QString("Log esportato: 50 frame nel file\n%1.txt").arg(typed).toStdString());
    // The message text is selectable so the path can be copied.
    EXPECT_TRUE(done->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(QFileInfo::exists(typed + ".txt"));
    done->close();
}

}  // namespace
}  // namespace orvek
