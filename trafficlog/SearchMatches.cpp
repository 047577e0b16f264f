/*
 * Keeps the frame numbers a search matches, gathered by a FilterScan that tests frames in budgeted
 * slices, and answers next-match queries by looking them up with lowerBound.
 */
#include "trafficlog/SearchMatches.h"

#include <algorithm>
#include <utility>

namespace orvek {

SearchMatches::SearchMatches(LogFilterCriteria criteria) : m_scan(std::move(criteria)) {}

void SearchMatches::restart()
{
    m_scan.restart();
    // Cleared with the scan, so the matches again cover just the frames tested.
    m_matches.clear();
}

void SearchMatches::testFor(const FrameStore& store, std::chrono::nanoseconds budget)
{
    m_scan.testFor(store, budget, [this](std::uint32_t frame) { m_matches.append(frame, 1); });
}

SearchMatches::Answer SearchMatches::next(std::int64_t from, bool forward, std::size_t frameCount) const
{
    using Outcome = Answer::Outcome;
    const auto tested = static_cast<std::int64_t>(m_scan.tested());
    // Once every logged frame is tested, finding no match on one side is final and the search may
    // wrap.
    const bool caughtUp = m_scan.tested() >= frameCount;
    if (forward) {
        // Matches are known for every frame tested.
        const std::size_t position =
            m_matches.lowerBound(static_cast<std::uint32_t>(std::max<std::int64_t>(from + 1, 0)));
        if (position < m_matches.size()) return {Outcome::Found, m_matches.frameAt(position)};
        if (!caughtUp) return {Outcome::Pending};
        if (m_matches.size() == 0) return {Outcome::NotFound};
        return {Outcome::Wrapped, m_matches.frameAt(0)};
    }
    // Backward needs frames 0 to from - 1 tested; for example, from 50 with 40 tested is Pending.
    if (from > tested) return {Outcome::Pending};
    const std::size_t position = m_matches.lowerBound(static_cast<std::uint32_t>(std::max<std::int64_t>(from, 0)));
    if (position > 0) return {Outcome::Found, m_matches.frameAt(position - 1)};
    if (!caughtUp) return {Outcome::Pending};
    if (m_matches.size() == 0) return {Outcome::NotFound};
    return {Outcome::Wrapped, m_matches.frameAt(m_matches.size() - 1)};
}

}  // namespace orvek
