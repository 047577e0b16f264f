#include "tests/trafficlog/RandomLog.h"
#include "trafficlog/FilterWorkers.h"
#include "trafficlog/FrameStore.h"
#include "trafficlog/LogFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace orvek::test {
namespace {

using namespace frame_class;

// Results come back batch by batch in the order given, whichever worker ends first; and the
// workers stop with batches still waiting, once those under way are done.
TEST(FilterWorkersTest, ResultsComeBackInOrderAndStoppingLeavesTheRest)
{
    const auto log = RandomLog(23, 40'000);
    FrameStore store;
    for (const LoggedFrame& frame : log) store.append(0, frame.bytes, ClassifyFrame(frame.kind, frame.bytes));
    const LogFilterCriteria criteria{kPassing | kReply, "7001", true};
    LogFilter one(criteria);
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < store.size(); ++i) {
        if (one.passes(store, i)) expected.push_back(static_cast<std::uint32_t>(i));
    }
    ASSERT_FALSE(expected.empty());

    constexpr std::size_t kBatch = 1'000;
    const auto submitAll = [&](FilterWorkers& workers) {
        for (std::size_t first = 0; first < store.size(); first += kBatch) {
            std::vector<FilterWorkers::Frame> frames;
            for (std::size_t i = first; i < std::min(store.size(), first + kBatch); ++i) {
                const auto bytes = store.bytes(i);
                frames.push_back({bytes.data(), static_cast<std::uint32_t>(bytes.size()), store.frameClass(i)});
            }
            workers.submit(static_cast<std::uint32_t>(first), std::move(frames));
        }
    };
    {
        FilterWorkers workers(criteria, 3);
        submitAll(workers);
        std::vector<std::uint32_t> passed;
        std::size_t end = 0;
        while (auto result = workers.takeOldest(std::chrono::minutes(1))) {
            EXPECT_EQ(result->end, std::min(store.size(), end + kBatch));
            end = result->end;
            passed.insert(passed.end(), result->passed.begin(), result->passed.end());
        }
        EXPECT_EQ(end, store.size());
        EXPECT_EQ(passed, expected);
        EXPECT_EQ(workers.pending(), 0u);
    }
    {
        FilterWorkers workers(criteria, 2);
        submitAll(workers);
        ASSERT_TRUE(workers.takeOldest(std::chrono::minutes(1)).has_value());
        EXPECT_GT(workers.pending(), 0u);
    }  // must return, not wait for every batch or read a batch that is gone
}

}  // namespace
}  // namespace orvek::test
