#pragma once

#include "monitoring/PassingRecord.h"
#include "monitoring/ProgressTracker.h"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace orvek {

// A gap as found: it sits just before the passing with index beforeRecord.
struct FoundGap {
    std::uint32_t beforeRecord = 0;
    ProgressGap gap;
};

// A passing report whose checksum does not match, as it came, and the link it came by; it sits
// just before the passing with index beforeRecord.
struct DamagedPassing {
    std::uint32_t beforeRecord = 0;
    PassingRecord record;
    std::uint16_t link = 0;
};

// What the readers of one link sent: passings with the repeats among them, and the gaps found.
struct LinkTally {
    std::uint64_t passings = 0;
    std::uint64_t repeated = 0;
    std::uint64_t gaps = 0;

    bool operator==(const LinkTally&) const = default;
};

// Passings of one transponder (repeats left out).
struct TransponderTally {
    std::uint64_t passings = 0;
    std::int64_t firstReceivedMs = 0;
    std::int64_t lastReceivedMs = 0;
};

// Every passing received, in arrival order, with the gaps found on the way, a tally per link and
// one per transponder. Fed frame by frame, live or from a recorded session. Progressives are
// followed per reader ID on each link: readers on several links are never mixed. A report whose
// checksum does not match may carry a flipped bit in any field, so it is kept apart as damaged
// and counts as no passing, gap or repeat.
class PassingLog {
public:
    // Takes a passing report (80 or 90), damaged or not, that came by link; gives back whether
    // the frame was one.
    bool Add(std::span<const std::uint8_t> frame, std::int64_t receivedMs, std::uint16_t link = 0);
    void Clear();

    const std::vector<PassingRecord>& Records() const { return m_records; }
    // The link a record came by, beside the records so that each stays 32 bytes.
    std::uint16_t LinkOf(std::size_t record) const { return m_recordLinks[record]; }
    const std::map<std::uint16_t, LinkTally>& Links() const { return m_links; }
    const std::vector<FoundGap>& Gaps() const { return m_gaps; }
    const std::vector<DamagedPassing>& Damaged() const { return m_damaged; }
    const std::map<std::uint32_t, TransponderTally>& Transponders() const { return m_transponders; }
    const ProgressTracker& Progress() const { return m_progress; }
    std::uint64_t RepeatedCount() const { return m_repeated; }

private:
    std::vector<PassingRecord> m_records;
    std::vector<std::uint16_t> m_recordLinks;
    std::map<std::uint16_t, LinkTally> m_links;
    std::vector<FoundGap> m_gaps;
    std::vector<DamagedPassing> m_damaged;
    std::map<std::uint32_t, TransponderTally> m_transponders;
    ProgressTracker m_progress;
    std::uint64_t m_repeated = 0;
};

}  // namespace orvek
