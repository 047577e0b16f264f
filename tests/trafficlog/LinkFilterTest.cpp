/*
 * Checks how a frame's link is kept and filtered. One test packs links, lengths and folding into a
 * FrameStore and reads each back. A parameterised test compares three ways of filtering by link
 * against the same filter without a link plus a direct link check: LogFilter on a stored frame,
 * LogFilter on raw bytes, and a FilterScan run in 20 ms slices. The last test checks that a link
 * alone makes criteria differ.
 */
#include "tests/trafficlog/RandomLog.h"
#include "trafficlog/FilterScan.h"
#include "trafficlog/FrameStore.h"
#include "trafficlog/LogFilter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace orvek::test {
namespace {

using namespace frame_class;

// One stored frame: the link given to append, the byte length, the folding, and the link append is
// expected to keep.
struct StoredLinkCase {
    const char* name;
    std::uint16_t link;
    std::size_t length;
    bool collapsed;
    std::uint16_t expectedLink;
};

// The link shares the record's word with the length and the collapsed bit: each keeps its own.
TEST(FrameStoreTest, KeepsEachFramesLinkBesideItsLengthAndFolding)
{
    // Links above kLastLink, such as 256 and 0xFFFF, are expected back as kLastLink, because
    // append clamps the link with std::min.
    const StoredLinkCase cases[] = {
        {"FirstLink", 0, 27, false, 0},
        {"SecondLinkFolded", 1, 32, true, 1},
        {"LongestFrame", 7, FrameStore::kLargestFrame, true, 7},
        {"EmptyFrame", 3, 0, false, 3},
        {"LastLink", FrameStore::kLastLink, 0xFF00, false, FrameStore::kLastLink},
        {"AboveTheLastLink", 256, 9, true, FrameStore::kLastLink},
        {"HighestId", 0xFFFF, 0xFFFF, true, FrameStore::kLastLink},
    };
    FrameStore store;
    for (const StoredLinkCase& c : cases) {
        // Each frame's bytes repeat the low byte of its link, so the frames differ in content as
        // well as in length.
        const Bytes bytes(c.length, static_cast<std::uint8_t>(c.link));
        // append returns the frame numbers 0, 1, 2… in order, so the second loop can index cases
        // by frame number.
        const std::uint32_t frame = store.append(1000, bytes, kStatus, c.link);
        store.setCollapsed(frame, c.collapsed);
    }
    for (std::size_t frame = 0; frame < std::size(cases); ++frame) {
        const StoredLinkCase& c = cases[frame];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store.link(frame), c.expectedLink);
        EXPECT_EQ(store.bytes(frame).size(), c.length);
        EXPECT_EQ(store.collapsed(frame), c.collapsed);
        EXPECT_EQ(store.msecs(frame), 1000);
        EXPECT_EQ(store.frameClass(frame), kStatus);
    }
    // Folding again leaves the link as it was.
    store.setCollapsed(1, false);
    EXPECT_EQ(store.link(1), 1u);
}

struct LinkFilterCase {
    const char* name;
    LogFilterCriteria criteria;
};

// The link a frame comes from, as the random log's frames are spread over three links.
std::uint16_t LinkOf(std::size_t frame) { return static_cast<std::uint16_t>(frame * 7 % 3); }

class LinkFilterTest : public testing::TestWithParam<LinkFilterCase> {};

// A filter by link passes a frame of that link exactly when the same filter without a link
// passes it, on the window's thread and on the workers alike.
TEST_P(LinkFilterTest, PassesOnlyTheLinksFramesThatTheRestOfTheFilterPasses)
{
    const LogFilterCriteria& criteria = GetParam().criteria;
    // Three batches of frames, so a text search leaves at least kBatch frames untested and
    // FilterScan hands them to its workers.
    const auto log = RandomLog(5, 3 * static_cast<int>(FilterWorkers::kBatch));
    FrameStore store;
    for (std::size_t i = 0; i < log.size(); ++i)
        store.append(0, log[i].bytes, ClassifyFrame(log[i].kind, log[i].bytes), LinkOf(i));

    // The reference result is the filter with its link cleared, followed by a direct comparison
    // with LinkOf.
    LogFilterCriteria anyLink = criteria;
    anyLink.link.reset();
    LogFilter withoutLink(anyLink);
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < store.size(); ++i) {
        if (withoutLink.passes(store, i) && (!criteria.link || LinkOf(i) == *criteria.link))
            expected.push_back(static_cast<std::uint32_t>(i));
    }

    LogFilter filter(criteria);
    std::vector<std::uint32_t> passedHere;
    std::vector<std::uint32_t> passedByBytes;
    for (std::size_t i = 0; i < store.size(); ++i) {
        if (filter.passes(store, i)) passedHere.push_back(static_cast<std::uint32_t>(i));
        // The byte overload is the one the workers call, so it must agree with the store overload.
        if (filter.passes(store.bytes(i), store.frameClass(i), store.link(i)))
            passedByBytes.push_back(static_cast<std::uint32_t>(i));
    }
    // The check assumes the random log has frames that pass on each of links 0, 1 and 2.
    EXPECT_EQ(expected.empty(), criteria.link == 9) << "only the link without frames passes none";
    EXPECT_EQ(passedHere, expected);
    EXPECT_EQ(passedByBytes, expected);

    FilterScan scan(criteria);
    std::vector<std::uint32_t> scanned;
    // 20 ms slices repeat until every frame is tested; the workers return results in batch order,
    // so the list stays ascending.
    while (scan.tested() < store.size())
        scan.testFor(store, std::chrono::milliseconds(20), [&](std::uint32_t frame) { scanned.push_back(frame); });
    EXPECT_EQ(scanned, expected);
}

// The test name comes from each case's name field.
INSTANTIATE_TEST_SUITE_P(Criteria, LinkFilterTest,
                         testing::Values(LinkFilterCase{"EveryLink", {kAll, "", false, std::nullopt}},
                                         LinkFilterCase{"FirstLink", {kAll, "", false, 0}},
                                         LinkFilterCase{"ThirdLinksPassings", {kPassing, "", false, 2}},
                                         LinkFilterCase{"TextOnTheSecondLink", {kAll, "7001", true, 1}},
                                         LinkFilterCase{"HexOnTheFirstLinksReplies",
                                                        {kReply | kPassing, "0d0a", true, 0}},
                                         LinkFilterCase{"LinkWithNoFrames", {kAll, "", false, 9}}),
                         [](const testing::TestParamInfo<LinkFilterCase>& info) { return info.param.name; });

TEST(LinkFilterCriteriaTest, ALinkIsAFilterOfItsOwn)
{
    EXPECT_TRUE((LogFilterCriteria{kAll, "", false, std::nullopt}).showsEverything());
    // A link alone is enough to make criteria filter, and two links make two different criteria.
    EXPECT_FALSE((LogFilterCriteria{kAll, "", false, 0}).showsEverything());
    EXPECT_NE((LogFilterCriteria{kAll, "", false, 0}), (LogFilterCriteria{kAll, "", false, 1}));
}

}  // namespace
}  // namespace orvek::test
