#include "console/LogExportDialog.h"
#include "console/PassingsModel.h"
#include "console/PassingsView.h"
#include "console/SessionWindow.h"
#include "console/TrafficLogModel.h"

#include "tests/monitoring/ReportFrames.h"
#include "tests/session/SessionFiles.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orvek {
namespace {

using test::FrameRow;

// The live log fed the frames as the window logs them.
void LogLive(TrafficLogModel& log, const std::vector<FrameRow>& rows)
{
    for (const FrameRow& row : rows) {
        log.setLink(row.link);
        if (row.direction == Direction::Received)
            log.appendReceived(row.timeMs, ToReceivedFrame(row.bytes));
        else
            log.appendSent(row.timeMs, row.bytes, row.direction == Direction::Sent);
    }
    log.flush();
}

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
    window->model()->flush();
    return window;
}

std::string ReadFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SessionWindow, ShowsTheLinesTheLiveLogShowed)
{
    test::TempFolder folder;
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
    const QString facts = window->findChild<QStatusBar*>()->findChild<QLabel*>()->text();
    EXPECT_TRUE(facts.startsWith("5000 frame")) << facts.toStdString();
}

TEST(SessionWindow, TransitiHoldsThePassingsTheLiveTableHeld)
{
    test::TempFolder folder;
    // Passings of two readers with gaps and a resent one, among other frames.
    std::vector<FrameRow> rows = test::SampleFrames(200);
    for (std::uint32_t progressive = 1; progressive <= 300; ++progressive) {
        if (progressive % 17 == 0) continue;
        const std::uint32_t sent = progressive % 50 == 0 ? progressive - 3 : progressive;
        rows.push_back({1'765'000'100'000 + progressive * 250, Direction::Received, LinkKind::Tcp,
                        test::PassingFrame({.readerId = static_cast<std::uint8_t>(1 + progressive % 2),
                                            .progressive = sent,
                                            .transponder = 1000 + progressive % 7})});
    }
    test::WriteSession(folder.file("s.sqlite"), rows);
    PassingsModel live;
    for (const FrameRow& row : rows) {
        if (row.direction == Direction::Received) live.addFrame(row.bytes, row.timeMs);
    }
    QCoreApplication::processEvents();

    std::unique_ptr<SessionWindow> window(OpenAndLoad(folder.file("s.sqlite")));
    ASSERT_TRUE(window);
    QCoreApplication::processEvents();
    const PassingsModel& saved = *window->passingsView()->model();
    ASSERT_GT(live.rowCount(), 0);
    ASSERT_EQ(saved.rowCount(), live.rowCount());
    for (int row = 0; row < live.rowCount(); ++row) {
        for (int column = 0; column < live.columnCount(); ++column) {
            ASSERT_EQ(saved.data(saved.index(row, column)), live.data(live.index(row, column)))
                << "row " << row << " column " << column;
        }
    }
}

TEST(SessionWindow, ExportsWhatOrvekExportsForTheSameFrames)
{
    test::TempFolder folder;
    const std::vector<FrameRow> rows = test::SampleFrames(300);
    TrafficLogModel live;
    LogLive(live, rows);
    for (const ExportFormat format : {ExportFormat::Text, ExportFormat::Csv}) {
        std::string expected = ExportHeader(format);
        for (const FrameRow& row : rows) AppendExport(format, {row.timeMs, row.direction, row.link, row.bytes}, expected);
        const QString path = QString::fromStdString(folder.file("log.out"));
        EXPECT_EQ(ExportLog(live, path, format), std::nullopt);
        EXPECT_EQ(ReadFile(path), expected);
    }
    const std::optional<QString> error =
        ExportLog(live, QString::fromStdString(folder.file("missing/folder/log.txt")), ExportFormat::Text);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->startsWith("Impossibile scrivere il file ")) << error->toStdString();
}

TEST(SessionWindow, RefusesWhatIsNotASessionInItalian)
{
    test::TempFolder folder;
    std::ofstream(folder.file("notes.txt")) << std::string(2000, 'x');
    test::WriteSession(folder.file("newer.sqlite"), test::SampleFrames(1));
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
    test::ExecuteSql(folder.file("d.sqlite"), "UPDATE frames SET bytes = x'00' WHERE id = 8");
    std::unique_ptr<SessionWindow> window(OpenAndLoad(folder.file("d.sqlite")));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->model()->frameCount(), 7u);
    const QString facts = window->findChild<QStatusBar*>()->findChild<QLabel*>()->text();
    EXPECT_TRUE(facts.startsWith("La sessione \"d.sqlite\" è danneggiata (frame 8")) << facts.toStdString();
}

}  // namespace
}  // namespace orvek
