/*
 * Checks StatusFromFrame, which turns a status report frame into a sample, on clock drift against
 * the local arrival time, signed quantities, kept fields and refusals. Frames come from
 * StatusFrame with only the fields under test changed from their defaults. With the arrival
 * constant, the default clock's seconds field of 7 reads as a 7 s lead.
 */
#include "monitoring/StatusSample.h"
#include "tests/monitoring/ReportFrames.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

using test::StatusFields;
using test::StatusFrame;

// 2026-12-12 15:30:00 UTC in ms.
constexpr std::int64_t kArrivalUtcMs = 1'797'089'400'000;

// localOffsetSeconds is how far local time stands ahead of UTC; an empty driftMs means the sample
// carries no drift.
struct DriftCase {
    std::string name;
    std::array<std::uint8_t, 6> clock;
    std::int64_t receivedMs;
    std::int64_t localOffsetSeconds;
    std::optional<std::int64_t> driftMs;
};

TEST(StatusFromFrame, ClockDriftAgainstLocalArrivalTime)
{
    // Drift is the reader clock minus arrival in ms, with the local offset taken off the reader
    // clock. So 16:30:00 one hour east gives 0, and arriving 400 ms into the second turns 7000
    // into 6600. Across the year the reader stands one second past 1'798'761'600'000 and arrival
    // one second before it, giving 2000. A clock that names no real calendar time still yields a
    // sample, but with no drift.
    const std::vector<DriftCase> cases = {
        {"reader 7 s ahead, PC on UTC", {26, 12, 12, 15, 30, 7}, kArrivalUtcMs, 0, 7000},
        {"arrival 400 ms into the second", {26, 12, 12, 15, 30, 7}, kArrivalUtcMs + 400, 0, 6600},
        {"reader behind", {26, 12, 12, 15, 29, 50}, kArrivalUtcMs, 0, -10000},
        {"PC one hour east of UTC", {26, 12, 12, 16, 30, 0}, kArrivalUtcMs, 3600, 0},
        {"across midnight and the year", {27, 1, 1, 0, 0, 1}, 1'798'761'600'000 - 1000, 0, 2000},
        {"month 13 has no drift", {26, 13, 12, 15, 30, 0}, kArrivalUtcMs, 0, std::nullopt},
        {"day 31 of November has no drift", {26, 11, 31, 15, 30, 0}, kArrivalUtcMs, 0, std::nullopt},
        {"hour 24 has no drift", {26, 12, 12, 24, 0, 0}, kArrivalUtcMs, 0, std::nullopt},
    };
    for (const DriftCase& c : cases) {
        StatusFields fields;
        fields.clock = c.clock;
        const auto sample = StatusFromFrame(StatusFrame(fields), c.receivedMs, c.localOffsetSeconds);
        // ASSERT ends the test at the first missing sample, since the next check dereferences it.
        ASSERT_TRUE(sample) << c.name;
        EXPECT_EQ(sample->clockDriftMs, c.driftMs) << c.name;
    }
}

TEST(StatusFromFrame, ReadsQuantitiesWithTheirSigns)
{
    StatusFields fields;
    fields.externalSign = 1;
    fields.external = 5;
    fields.internalSign = 7;  // any sign byte but 0 is minus
    fields.internal = 0;
    // Supply reads in tenths, so 255 gives 25.5. ClockDrift is in seconds, so the default clock's
    // 7 s lead reads 7.0.
    fields.supply = 255;
    const auto sample = StatusFromFrame(StatusFrame(fields), kArrivalUtcMs, 0);
    ASSERT_TRUE(sample);
    EXPECT_EQ(QuantityOf(*sample, StatusQuantity::ExternalTemperature), -5.0);
    EXPECT_EQ(QuantityOf(*sample, StatusQuantity::InternalTemperature), 0.0);
    EXPECT_DOUBLE_EQ(*QuantityOf(*sample, StatusQuantity::SupplyVoltage), 25.5);
    EXPECT_EQ(QuantityOf(*sample, StatusQuantity::Humidity), 48.0);
    EXPECT_EQ(QuantityOf(*sample, StatusQuantity::Disturbance), 2.0);
    EXPECT_EQ(QuantityOf(*sample, StatusQuantity::ClockDrift), 7.0);
}

TEST(StatusFromFrame, KeepsArrivalTimeAndInternalTemperature)
{
    const auto sample = StatusFromFrame(StatusFrame({}), kArrivalUtcMs + 5, 0);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->receivedMs, kArrivalUtcMs + 5);
    EXPECT_EQ(sample->internalTemperature, 31);
}

TEST(StatusFromFrame, DamagedReportGivesNoSample)
{
    std::vector<std::uint8_t> frame = StatusFrame({});
    frame[8] ^= 0x01;  // a bit flipped in the seconds: the drift would jump by one
    // The damaged frame is refused outright rather than given with a shifted drift.
    EXPECT_FALSE(StatusFromFrame(frame, kArrivalUtcMs, 0));
}

TEST(StatusFromFrame, RefusesOtherCodesAndShortFrames)
{
    // A passing frame carries another code and is refused.
    EXPECT_FALSE(StatusFromFrame(test::PassingFrame({}), 0, 0));
    const std::vector<std::uint8_t> whole = StatusFrame({});
    // Every cut is refused, up to the one that would lose only the final two bytes; that last cut
    // is not tried.
    for (std::size_t size = 0; size < whole.size() - 2; ++size) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(StatusFromFrame(cut, 0, 0)) << size << " bytes";
    }
}

}  // namespace
}  // namespace orvek
