/*
 * Tests ProgressTracker, which follows each reader's progressive counter, keyed by link and reader
 * ID, and marks every passing Normal, Repeated or Recovered. A table of cases feeds steps in order
 * and compares the marks, the gaps reported as they are found, the total missing count and the
 * ranges still missing at the end. Three more tests cover an unknown reader clock, per-link counts
 * and Clear. The cases pin down when a drop in the progressive starts a new session, judged by the
 * reader clock, the transponder and the link, instead of counting as a resend.
 */
#include "monitoring/ProgressTracker.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace orvek {
namespace {

// One passing fed to the tracker: reader, progressive, the reader's clock in seconds, the
// transponder and the link it came by.
struct Step {
    std::uint8_t reader;
    std::uint32_t progressive;
    std::int64_t clock;
    // Cases that leave these out use transponder 7 on link 0.
    std::uint32_t transponder = 7;
    std::uint16_t link = 0;
};

struct TrackerCase {
    std::string name;
    std::vector<Step> steps;
    std::vector<PassingMark> marks;
    std::vector<ProgressGap> gapsFound;  // in the order they were reported
    std::uint64_t missing;
    // What is still missing after the last step; a recovered passing splits a range, so 2..4 with
    // 3 recovered becomes 2..2 and 4..4.
    std::vector<ProgressGap> missingRanges;

    // Printed by name so failures show the case instead of its bytes.
    friend void PrintTo(const TrackerCase& c, std::ostream* os) { *os << c.name; }
};

using enum PassingMark;

// Gaps read {reader, first, last}, with an optional fourth field for the link. In "gaps across
// word boundaries", 61..129 and 131..199 hold 69 + 69 = 138 progressives, and recovering 70 leaves
// 137. In "new session counts from 1 again", 1 arriving with clock 100 after clock 12 starts a
// session instead of being a resend.
const std::vector<TrackerCase> kCases = {
    {"rising without gaps", {{1, 5, 10}, {1, 6, 11}, {1, 7, 12}}, {Normal, Normal, Normal}, {}, 0, {}},
    {"first passing opens the count without a gap", {{1, 900, 10}}, {Normal}, {}, 0, {}},
    {"gap of three",
     {{1, 16, 10}, {1, 17, 11}, {1, 21, 12}},
     {Normal, Normal, Normal},
     {{1, 18, 20}},
     3,
     {{1, 18, 20}}},
    {"gap of one", {{1, 1, 10}, {1, 3, 11}}, {Normal, Normal}, {{1, 2, 2}}, 1, {{1, 2, 2}}},
    {"resent progressive is repeated, not lost",
     {{1, 1, 10}, {1, 2, 11}, {1, 3, 12}, {1, 2, 11}},
     {Normal, Normal, Normal, Repeated},
     {},
     0,
     {}},
    {"resend filling part of a gap",
     {{1, 1, 10}, {1, 5, 14}, {1, 3, 12}, {1, 3, 12}},
     {Normal, Normal, Recovered, Repeated},
     {{1, 2, 4}},
     2,
     {{1, 2, 2}, {1, 4, 4}}},
    {"earlier passing from before the console listened",
     {{1, 100, 50}, {1, 101, 51}, {1, 40, 5}, {1, 40, 5}},
     {Normal, Normal, Normal, Repeated},
     {},
     0,
     {}},
    {"new session counts from 1 again",
     {{1, 7, 10}, {1, 9, 12}, {1, 1, 100}, {1, 2, 101}, {1, 4, 103}},
     {Normal, Normal, Normal, Normal, Normal},
     {{1, 8, 8}, {1, 3, 3}},
     2,
     {{1, 8, 8}, {1, 3, 3}}},
    {"old passing after a new session is a repeat",
     {{1, 1, 10}, {1, 2, 11}, {1, 1, 100}, {1, 1, 100}},
     {Normal, Normal, Normal, Repeated},
     {},
     0,
     {}},
    {"repeat above the first word of bits", {{1, 100, 10}, {1, 100, 10}}, {Normal, Repeated}, {}, 0, {}},
    {"reboot with its clock reset counts from 1 again",
     {{1, 1, 1000}, {1, 2, 1001}, {1, 3, 1002}, {1, 1, 100}, {1, 2, 101}, {1, 4, 103}},
     {Normal, Normal, Normal, Normal, Normal, Normal},
     {{1, 3, 3}},
     1,
     {{1, 3, 3}}},
    {"restart from 1 with the clock unchanged but another transponder",
     {{1, 1, 1000, 7}, {1, 2, 1001, 7}, {1, 1, 1001, 8}, {1, 1, 1001, 8}},
     {Normal, Normal, Normal, Repeated},
     {},
     0,
     {}},
    {"restart far below where the console began listening",
     {{1, 5000, 1000}, {1, 5001, 1001}, {1, 1, 100}, {1, 3, 102}},
     {Normal, Normal, Normal, Normal},
     {{1, 2, 2}},
     1,
     {{1, 2, 2}}},
    {"resend of a passing far below the highest is a repeat",
     {{1, 1, 10}, {1, 2000, 20}, {1, 1, 10}},
     {Normal, Normal, Repeated},
     {{1, 2, 1999}},
     1998,
     {{1, 2, 1999}}},
    {"gap filled with a clock before the session began starts a new session",
     {{1, 10, 100}, {1, 13, 103}, {1, 11, 50}, {1, 12, 51}},
     {Normal, Normal, Normal, Normal},
     {{1, 11, 12}},
     2,
     {{1, 11, 12}}},
    {"progressive near the top of the range",
     {{1, 0xFFFFFFFD, 10}, {1, 0xFFFFFFFF, 12}},
     {Normal, Normal},
     {{1, 0xFFFFFFFE, 0xFFFFFFFE}},
     1,
     {{1, 0xFFFFFFFE, 0xFFFFFFFE}}},
    {"jump past the widest span opens a new session",
     {{1, 1, 10}, {1, 1 + ProgressTracker::kWidestSpan, 12}, {1, 2 + ProgressTracker::kWidestSpan, 13}},
     {Normal, Normal, Normal},
     {},
     0,
     {}},
    {"several readers counted apart",
     {{2, 10, 10}, {1, 10, 10}, {2, 11, 11}, {1, 12, 12}, {2, 14, 14}, {1, 13, 13}},
     {Normal, Normal, Normal, Normal, Normal, Normal},
     {{1, 11, 11}, {2, 12, 13}},
     3,
     {{1, 11, 11}, {2, 12, 13}}},
    {"same reader ID on two links, progressives interleaved",
     {{1, 10, 10, 7, 0},
      {1, 100, 10, 7, 1},
      {1, 11, 11, 7, 0},
      {1, 101, 11, 7, 1},
      {1, 12, 12, 7, 0},
      {1, 103, 13, 7, 1}},
     {Normal, Normal, Normal, Normal, Normal, Normal},
     {{1, 102, 102, 1}},
     1,
     {{1, 102, 102, 1}}},
    {"same passing on two links is no repeat, its resend on one is",
     {{1, 5, 10, 7, 0}, {1, 5, 10, 7, 1}, {1, 6, 11, 7, 1}, {1, 5, 10, 7, 1}},
     {Normal, Normal, Normal, Repeated},
     {},
     0,
     {}},
    {"a reader starting low on another link leaves this session alone",
     {{1, 1, 100, 7, 0}, {1, 2, 101, 7, 0}, {1, 1, 50, 8, 1}, {1, 4, 103, 7, 0}, {1, 3, 102, 7, 0}},
     {Normal, Normal, Normal, Normal, Recovered},
     {{1, 3, 3, 0}},
     0,
     {}},
    {"gaps across word boundaries",
     {{1, 60, 1}, {1, 130, 2}, {1, 70, 1}, {1, 200, 3}},
     {Normal, Normal, Recovered, Normal},
     {{1, 61, 129}, {1, 131, 199}},
     137,
     {{1, 61, 69}, {1, 71, 129}, {1, 131, 199}}},
};

class ProgressTrackerTest : public testing::TestWithParam<TrackerCase> {};

TEST_P(ProgressTrackerTest, MarksGapsAndMissing)
{
    const TrackerCase& c = GetParam();
    ProgressTracker tracker;
    std::vector<PassingMark> marks;
    std::vector<ProgressGap> gaps;
    for (const Step& step : c.steps) {
        const ProgressVerdict verdict =
            tracker.Add(ReaderKey{step.link, step.reader}, step.progressive, step.transponder, step.clock);
        marks.push_back(verdict.mark);
        // Only verdicts that carry a gap are kept, so gaps stay in the order they were found.
        if (verdict.gap) gaps.push_back(*verdict.gap);
    }
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(gaps, c.gapsFound);
    EXPECT_EQ(tracker.MissingCount(), c.missing);
    EXPECT_EQ(tracker.MissingRanges(), c.missingRanges);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressTrackerTest, testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // Non-alphanumeric characters become '_' because gtest parameter
                             // names accept only letters, digits and underscores.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(ProgressTracker, UnknownReaderClockNeverStartsASession)
{
    ProgressTracker tracker;
    // A plain 1 serves as the reader key; nullopt stands for a reader clock that is unknown.
    tracker.Add(1, 5, 7, std::nullopt);
    tracker.Add(1, 6, 7, std::nullopt);
    // With no clock to show a restart, 5 sent again with clock 1000 is Repeated, even though the
    // clock is new.
    EXPECT_EQ(tracker.Add(1, 5, 7, 1000).mark, PassingMark::Repeated);
}

TEST(ProgressTracker, MissingCountPerLink)
{
    ProgressTracker tracker;
    // On link 0, progressives 2 and 3 are missing. On link 2, readers 1 and 9 each miss 2, so link
    // 2 counts 2 and unused link 1 counts 0.
    for (const std::uint32_t progressive : {1u, 4u}) tracker.Add(ReaderKey{0, 1}, progressive, 7, 1);
    for (const std::uint32_t progressive : {1u, 3u}) tracker.Add(ReaderKey{2, 1}, progressive, 7, 1);
    for (const std::uint32_t progressive : {1u, 3u}) tracker.Add(ReaderKey{2, 9}, progressive, 7, 1);
    EXPECT_EQ(tracker.MissingCount(0), 2u);
    EXPECT_EQ(tracker.MissingCount(1), 0u);
    EXPECT_EQ(tracker.MissingCount(2), 2u);
    // Recovering 2 for reader 9 lowers link 2 to 1 and the total to 3.
    tracker.Add(ReaderKey{2, 9}, 2, 7, 1);
    EXPECT_EQ(tracker.MissingCount(2), 1u);
    EXPECT_EQ(tracker.MissingCount(), 3u);
}

TEST(ProgressTracker, ClearForgetsEverything)
{
    ProgressTracker tracker;
    tracker.Add(1, 1, 7, 1);
    tracker.Add(1, 5, 7, 2);
    tracker.Clear();
    EXPECT_EQ(tracker.MissingCount(), 0u);
    EXPECT_TRUE(tracker.MissingRanges().empty());
    // After Clear, 9 is a first passing again and reports no gap, although it would have followed
    // the earlier 5.
    EXPECT_FALSE(tracker.Add(1, 9, 7, 3).gap);
}

}  // namespace
}  // namespace orvek
