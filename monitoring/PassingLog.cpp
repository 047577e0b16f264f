/*
 * Runs each frame through the passing parser, the checksum check and the progress tracker, then
 * appends the record and updates the per-link and per-transponder tallies. Clear empties all of
 * these together, so the record indexes stored in gaps and damaged entries stay in line with the
 * records.
 */
#include "monitoring/PassingLog.h"

#include "protocol/Frame.h"

namespace orvek {

bool PassingLog::Add(std::span<const std::uint8_t> frame, std::int64_t receivedMs, std::uint16_t link)
{
    std::optional<PassingRecord> record = PassingFromFrame(frame, receivedMs);
    if (!record) return false;
    // A damaged report still returns true but never reaches the tracker or any tally; its index is
    // where the next good record will go.
    if (!ChecksumMatches(frame)) {
        m_damaged.push_back({static_cast<std::uint32_t>(m_records.size()), *record, link});
        return true;
    }
    const ProgressVerdict verdict = m_progress.Add(ReaderKey{link, record->readerId}, record->progressive,
                                                   record->transponder, record->clock.CivilSeconds());
    record->mark = verdict.mark;
    LinkTally& linkTally = m_links[link];
    ++linkTally.passings;
    if (verdict.gap) {
        m_gaps.push_back({static_cast<std::uint32_t>(m_records.size()), *verdict.gap});
        ++linkTally.gaps;
    }
    if (verdict.mark == PassingMark::Repeated) {
        ++m_repeated;
        ++linkTally.repeated;
    } else {
        TransponderTally& tally = m_transponders[record->transponder];
        // The post-increment lets only a transponder's first counted passing set firstReceivedMs.
        if (tally.passings++ == 0) tally.firstReceivedMs = receivedMs;
        tally.lastReceivedMs = receivedMs;
    }
    m_records.push_back(*record);
    // The link is pushed beside the record, so LinkOf uses the same index.
    m_recordLinks.push_back(link);
    return true;
}

void PassingLog::Clear()
{
    m_records.clear();
    // shrink_to_fit gives back the buffers' memory, not only their contents.
    m_records.shrink_to_fit();
    m_recordLinks.clear();
    m_recordLinks.shrink_to_fit();
    m_links.clear();
    m_gaps.clear();
    m_damaged.clear();
    m_transponders.clear();
    m_progress.Clear();
    m_repeated = 0;
}

}  // namespace orvek
