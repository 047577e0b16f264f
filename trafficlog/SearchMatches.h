#pragma once

#include "trafficlog/FilterScan.h"
#include "trafficlog/FrameIndex.h"
#include "trafficlog/FrameStore.h"
#include "trafficlog/LogFilter.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace orvek {

// The frames of a log that a search criteria matches, for a count of matches and for finding
// the next one. The log is tested from its first frame on, a slice at a time, and then each
// frame as it comes; the matches are kept as frame numbers (4 bytes each), so that finding the
// next is a lookup once the frames it depends on are tested.
class SearchMatches {
public:
    struct Answer {
        enum class Outcome { Found, Wrapped, NotFound, Pending };
        Outcome outcome = Outcome::NotFound;
        std::size_t frame = 0;  // Found and Wrapped only

        friend bool operator==(const Answer&, const Answer&) = default;
    };

    explicit SearchMatches(LogFilterCriteria criteria = {});

    const LogFilterCriteria& criteria() const { return m_scan.criteria(); }
    std::size_t count() const { return m_matches.size(); }
    std::size_t tested() const { return m_scan.tested(); }

    // Starts again from the first frame.
    void restart();
    // Before the store's bytes go; the frames the workers had are tested again.
    void stopWorkers() { m_scan.stopWorkers(); }
    // Tests the store's frames not yet tested for about budget.
    void testFor(const FrameStore& store, std::chrono::nanoseconds budget);

    // The first match after from (forward) or before it, going round the log's end (Wrapped)
    // when there is none on that side; Pending while a frame it depends on is not yet tested.
    // from may be -1 or frameCount, the frames logged.
    Answer next(std::int64_t from, bool forward, std::size_t frameCount) const;

private:
    // Frames below m_scan.tested() are tested, and m_matches holds those that match.
    FilterScan m_scan;
    FrameIndex m_matches;
};

}  // namespace orvek
