#include "console/PassingsModel.h"
#include "console/PassingsView.h"
#include "console/ReaderMonitor.h"
#include "tests/e2e/SimulatorFixture.h"

#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace orvek::test {
namespace {

// The progressives the simulator named as skipped on its standard error.
std::set<std::uint32_t> SkippedProgressives(const QString& errors)
{
    static const QRegularExpression skipped("^skipped progressive ([0-9]+)$", QRegularExpression::MultilineOption);
    std::set<std::uint32_t> progressives;
    for (auto match = skipped.globalMatch(errors); match.hasNext();) progressives.insert(match.next().captured(1).toUInt());
    return progressives;
}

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
    m_simulator.stop();

    const PassingLog& log = model->log();
    ASSERT_FALSE(log.Records().empty());
    const std::uint32_t first = log.Records().front().progressive;
    const std::uint32_t last = log.Records().back().progressive;
    // Skips before the console was connected, or after the last passing it got, leave no gap.
    std::set<std::uint32_t> expected;
    for (const std::uint32_t progressive : SkippedProgressives(m_simulator.errors()))
        if (progressive > first && progressive < last) expected.insert(progressive);
    ASSERT_GE(expected.size(), 5u) << "too few skipped to tell anything";
    EXPECT_EQ(Expand(log.Progress().MissingRanges()), expected);

    // The table's gap rows say the same.
    model->flush();
    std::set<std::uint32_t> marked;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, PassingsModel::Progressive);
        if (model->data(index, PassingsModel::RowKindRole).toInt() != static_cast<int>(PassingsModel::RowKind::Gap))
            continue;
        const QStringList ends = model->data(index).toString().split(u'–');
        for (std::uint32_t progressive = ends.first().toUInt(); progressive <= ends.last().toUInt(); ++progressive)
            marked.insert(progressive);
    }
    EXPECT_EQ(marked, expected);
    EXPECT_EQ(log.RepeatedCount(), 0u);
}

}  // namespace
}  // namespace orvek::test
