/*
 * Checks that the console names exactly the progressives a simulator dropped. The simulator sends
 * 50 passings per second, loses 5% of them with a fixed seed, and is stopped once at least 400
 * records arrive. The skips it reports on standard error, limited to those strictly between the
 * first and last recorded progressive, are then compared with three views: the passing log's
 * missing ranges, the gap rows of the passings table, and `orvek passings --gaps` run in-process
 * on the recorded session file.
 */
#include "cli/OrvekCommandLine.h"
#include "console/readers/PassingsModel.h"
#include "console/readers/PassingsView.h"
#include "console/readers/ReaderMonitor.h"
#include "console/sessions/SessionRecorder.h"
#include "tests/e2e/SimulatorFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace orvek::test {
namespace {

// The progressives the simulator named as skipped on its standard error.
std::set<std::uint32_t> SkippedProgressives(const QString& errors)
{
    // MultilineOption makes ^ and $ match at each line of the captured standard error.
    static const QRegularExpression skipped("^skipped progressive ([0-9]+)$", QRegularExpression::MultilineOption);
    std::set<std::uint32_t> progressives;
    for (auto match = skipped.globalMatch(errors); match.hasNext();) progressives.insert(match.next().captured(1).toUInt());
    return progressives;
}

// Lists each gap from first to last inclusive. A gap of 7..9 gives 7, 8 and 9.
std::set<std::uint32_t> Expand(const std::vector<ProgressGap>& gaps)
{
    std::set<std::uint32_t> progressives;
    for (const ProgressGap& gap : gaps)
        for (std::uint64_t progressive = gap.first; progressive <= gap.last; ++progressive)
            progressives.insert(static_cast<std::uint32_t>(progressive));
    return progressives;
}

class LostPassingsTest : public SimulatorFixture {};

TEST_F(LostPassingsTest, TableNamesExactlyTheProgressivesTheReaderSkipped)
{
    StartAndConnect(Link::Tcp, {"--passings-per-second", "50", "--lose-passings", "0.05", "--status-every", "0",
                                "--seed", "13"});
    ASSERT_FALSE(HasFatalFailure());
    PassingsModel* model = m_console->window().findChild<ReaderMonitor*>()->passingsView()->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->log().Records().size() >= 400; }, kWaitMs));
    const SessionRecorder* recorder = m_console->window().findChild<SessionRecorder*>();
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(recorder->isRecording());
    // The session path is taken while the recorder is still recording.
    const QString session = QDir(recorder->folder()).filePath(recorder->fileName());
    m_simulator.stop();
    // The session is closed on the recorder's own thread once the link is down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->isWriting(); }, kWaitMs));

    const PassingLog& log = model->log();
    ASSERT_FALSE(log.Records().empty());
    const std::uint32_t first = log.Records().front().progressive;
    const std::uint32_t last = log.Records().back().progressive;
    // Skips before the console was connected, or after the last passing it got, leave no gap.
    std::set<std::uint32_t> expected;
    for (const std::uint32_t progressive : SkippedProgressives(m_simulator.errors()))
        if (progressive > first && progressive < last) expected.insert(progressive);
    // Fewer than five skips would make the comparison too weak to show anything.
    ASSERT_GE(expected.size(), 5u) << "too few skipped to tell anything";
    EXPECT_EQ(Expand(log.Progress().MissingRanges()), expected);

    // The table's gap rows say the same.
    model->flush();
    std::set<std::uint32_t> marked;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, PassingsModel::Progressive);
        if (model->data(index, PassingsModel::RowKindRole).toInt() != static_cast<int>(PassingsModel::RowKind::Gap))
            continue;
        // A gap cell reads "from–to" with an en dash. A single "12" splits into one part, so first
        // and last are both 12.
        const QStringList ends = model->data(index).toString().split(u'–');
        for (std::uint32_t progressive = ends.first().toUInt(); progressive <= ends.last().toUInt(); ++progressive)
            marked.insert(progressive);
    }
    EXPECT_EQ(marked, expected);
    EXPECT_EQ(log.RepeatedCount(), 0u);

    // `orvek passings --gaps` on the session the console recorded names the same ones.
    std::ostringstream out;
    std::ostringstream err;
    // The input callback returns 0 bytes, so the tool reads no input.
    ToolStreams io{[](char*, std::size_t) -> std::size_t { return 0; }, out, err};
    const std::vector<std::string> args{"passings", session.toStdString(), "--gaps"};
    // In this test, with gaps present, the tool is expected to exit with 1.
    EXPECT_EQ(RunOrvek(args, io), 1) << err.str();
    // Accepts lines such as "missing 12 (1 passing)" and "missing 12..14 (3 passings)".
    static const QRegularExpression gapLine("^missing ([0-9]+)(?:\\.\\.([0-9]+))? \\(([0-9]+) passings?\\)$");
    std::set<std::uint32_t> named;
    for (const QString& line : QString::fromStdString(out.str()).split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = gapLine.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const std::uint32_t from = match.captured(1).toUInt();
        const std::uint32_t to = match.captured(2).isEmpty() ? from : match.captured(2).toUInt();
        // The stated count must match the range: 12..14 gives 14 − 12 + 1 = 3.
        EXPECT_EQ(match.captured(3).toUInt(), to - from + 1) << line.toStdString();
        for (std::uint32_t progressive = from; progressive <= to; ++progressive) named.insert(progressive);
    }
    EXPECT_EQ(named, expected);
}

}  // namespace
}  // namespace orvek::test
