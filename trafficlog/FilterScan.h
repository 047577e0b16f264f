#pragma once

#include "trafficlog/FilterWorkers.h"
#include "trafficlog/FrameStore.h"
#include "trafficlog/LogFilter.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvek {

// A filter's way through a log from its first frame on, a slice at a time. Frames below
// tested() have been tested, and each that passes was handed to the caller, in frame order;
// from tested() on, a text search may have given frames to its workers, whose results are
// taken back in order; the rest wait. A filter by kind, and a text search with few frames
// left, tests on the caller's thread. While workers run, the store's bytes must stay where
// they are: stopWorkers() before they go.
class FilterScan {
public:
    explicit FilterScan(LogFilterCriteria criteria = {});

    const LogFilterCriteria& criteria() const { return m_filter.criteria(); }
    std::size_t tested() const { return m_tested; }

    // Starts again from the first frame.
    void restart();
    // Drops what the workers have not handed back; the frames they had are given again.
    void stopWorkers();

    // Tests the frames from tested() up to until here, without workers.
    template <typename Passed>
    void testHere(const FrameStore& store, std::size_t until, Passed passed)
    {
        if (criteria().showsEverything()) {
            for (; m_tested < until; ++m_tested) passed(static_cast<std::uint32_t>(m_tested));
            return;
        }
        for (; m_tested < until; ++m_tested) {
            if (m_filter.passes(store, m_tested)) passed(static_cast<std::uint32_t>(m_tested));
        }
    }

    // Tests for about budget, with the workers when a text search has many frames left.
    template <typename Passed>
    void testFor(const FrameStore& store, std::chrono::nanoseconds budget, Passed passed)
    {
        const auto deadline = Clock::now() + budget;
        const std::size_t end = store.size();
        if (!m_workers && (!searchesText() || end - m_tested < FilterWorkers::kBatch)) {
            while (m_tested < end && Clock::now() < deadline)
                testHere(store, std::min(end, m_tested + kFramesBetweenClockReads), passed);
            return;
        }
        if (!m_workers) {
            m_workers = std::make_unique<FilterWorkers>(criteria());
            m_givenToWorkers = m_tested;
        }
        while (m_tested < end) {
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) break;
            m_workers->feed(m_givenToWorkers, end,
                            [&store](std::size_t first, std::size_t last) { return WorkerFrames(store, first, last); });
            auto result = m_workers->takeOldest(left);
            if (!result) break;
            take(*result, passed);
        }
        if (m_tested == end) m_workers.reset();
    }

    // Tests every frame before it returns.
    template <typename Passed>
    void finish(const FrameStore& store, Passed passed)
    {
        if (m_workers) {
            while (auto result = m_workers->takeOldest(std::chrono::hours(1))) take(*result, passed);
            m_workers.reset();
        }
        testHere(store, store.size(), passed);
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kFramesBetweenClockReads = 2048;

    static std::vector<FilterWorkers::Frame> WorkerFrames(const FrameStore& store, std::size_t first, std::size_t end);
    bool searchesText() const { return criteria().onlyMatches && !criteria().text.empty(); }

    template <typename Passed>
    void take(const FilterWorkers::Result& result, Passed& passed)
    {
        for (const std::uint32_t frame : result.passed) passed(frame);
        m_tested = result.end;
    }

    LogFilter m_filter;
    std::size_t m_tested = 0;
    std::unique_ptr<FilterWorkers> m_workers;
    std::size_t m_givenToWorkers = 0;  // with m_workers: frames below it are with them or tested
};

}  // namespace orvek
