#include "monitoring/ColumnDecimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvek {
namespace {

StatusSample Humidity(std::int64_t receivedMs, std::uint8_t value)
{
    StatusSample sample;
    sample.receivedMs = receivedMs;
    sample.humidity = value;
    return sample;
}

TEST(ColumnDecimation, KeepsFirstLastLowestHighestPerColumn)
{
    // Range 0..1000 over 4 columns of 250 ms each.
    const std::vector<StatusSample> samples = {
        Humidity(0, 50),   Humidity(100, 90), Humidity(200, 10), Humidity(249, 40),  // column 0
        Humidity(750, 60), Humidity(1000, 70),                                      // column 3
        Humidity(1001, 99), Humidity(-1, 99),                                       // outside
    };
    const std::vector<PlotColumn> plot = DecimateColumns(samples, StatusQuantity::Humidity, 0, 1000, 4);
    ASSERT_EQ(plot.size(), 4u);
    EXPECT_TRUE(plot[0].filled);
    EXPECT_EQ(plot[0].first, 50);
    EXPECT_EQ(plot[0].last, 40);
    EXPECT_EQ(plot[0].lowest, 10);
    EXPECT_EQ(plot[0].highest, 90);
    EXPECT_FALSE(plot[1].filled);
    EXPECT_FALSE(plot[2].filled);
    EXPECT_EQ(plot[3].first, 60);
    EXPECT_EQ(plot[3].last, 70);
}

TEST(ColumnDecimation, LeavesOutSamplesWithoutTheQuantity)
{
    StatusSample noClock = Humidity(10, 1);
    StatusSample drift = Humidity(20, 1);
    drift.clockDriftMs = 7000;
    const std::vector<StatusSample> samples = {noClock, drift};
    const std::vector<PlotColumn> plot = DecimateColumns(samples, StatusQuantity::ClockDrift, 0, 100, 1);
    EXPECT_EQ(plot[0].first, 7.0);
    EXPECT_EQ(plot[0].lowest, 7.0);
}

TEST(ColumnDecimation, EveryColumnGetsItsShareOfTime)
{
    // One sample per ms over 1000 ms in 7 columns: the counts differ by at most one.
    std::vector<int> counts(7, 0);
    for (std::int64_t t = 0; t < 1000; ++t) ++counts[static_cast<std::size_t>(ColumnOf(t, 0, 1000, 7))];
    for (const int count : counts) EXPECT_NEAR(count, 1000.0 / 7, 1.0);
    EXPECT_EQ(ColumnOf(1000, 0, 1000, 7), 6);
    EXPECT_EQ(ColumnOf(5, 5, 5, 7), 0);
    EXPECT_TRUE(DecimateColumns({}, StatusQuantity::Humidity, 0, 10, 0).empty());
}

// Ten columns of 100 ms; the link went down at the times given. A column is joined to the one
// before unless a link-down falls after the last sample before it and at or before its first.
TEST(ColumnDecimation, ALinkDownBreaksTheLineBeforeTheNextSample)
{
    const std::vector<StatusSample> samples = {Humidity(50, 1),  Humidity(150, 2), Humidity(160, 3),
                                               Humidity(450, 4), Humidity(550, 5), Humidity(950, 6)};
    struct Case {
        const char* name;
        std::vector<std::int64_t> linkDownsMs;
        std::vector<std::size_t> unjoined;  // filled columns not joined to the one before
    };
    const Case cases[] = {
        {"no outage", {}, {}},
        {"outage between two columns", {300}, {4}},
        {"outage at a sample's arrival", {450}, {4}},
        {"outage inside a column is not drawn", {155}, {}},
        {"outage before the first sample", {10}, {0}},
        {"two outages", {300, 600}, {4, 9}},
    };
    for (const Case& c : cases) {
        const std::vector<PlotColumn> plot = DecimateColumns(samples, StatusQuantity::Humidity, 0, 1000, 10, c.linkDownsMs);
        std::vector<std::size_t> unjoined;
        for (std::size_t i = 0; i < plot.size(); ++i)
            if (plot[i].filled && !plot[i].joinsPrevious) unjoined.push_back(i);
        EXPECT_EQ(unjoined, c.unjoined) << c.name;
    }
}

}  // namespace
}  // namespace orvek
