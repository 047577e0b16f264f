#include "monitoring/PassingLog.h"

#include "protocol/Frame.h"

namespace orvek {

bool PassingLog::Add(std::span<const std::uint8_t> frame, std::int64_t receivedMs)
{
    std::optional<PassingRecord> record = PassingFromFrame(frame, receivedMs);
    if (!record) return false;
    if (!ChecksumMatches(frame)) {
        m_damaged.push_back({static_cast<std::uint32_t>(m_records.size()), *record});
        return true;
    }
    const ProgressVerdict verdict =
        m_progress.Add(record->readerId, record->progressive, record->transponder, record->clock.CivilSeconds());
    record->mark = verdict.mark;
    if (verdict.gap) m_gaps.push_back({static_cast<std::uint32_t>(m_records.size()), *verdict.gap});
    if (verdict.mark == PassingMark::Repeated) {
        ++m_repeated;
    } else {
        TransponderTally& tally = m_transponders[record->transponder];
        if (tally.passings++ == 0) tally.firstReceivedMs = receivedMs;
        tally.lastReceivedMs = receivedMs;
    }
    m_records.push_back(*record);
    return true;
}

void PassingLog::Clear()
{
    m_records.clear();
    m_records.shrink_to_fit();
    m_gaps.clear();
    m_damaged.clear();
    m_transponders.clear();
    m_progress.Clear();
    m_repeated = 0;
}

}  // namespace orvek
