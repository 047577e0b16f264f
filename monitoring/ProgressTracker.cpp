#include "monitoring/ProgressTracker.h"

#include <bit>

namespace orvek {

namespace {

constexpr std::uint32_t kWordBits = 64;

std::uint32_t WordStart(std::uint32_t progressive) { return progressive - progressive % kWordBits; }

}  // namespace

ProgressVerdict ProgressTracker::Add(std::uint8_t readerId, std::uint32_t progressive,
                                     std::optional<std::int64_t> readerSeconds)
{
    Reader& reader = m_readers[readerId];
    if (!reader.started) {
        StartSession(reader, readerId, progressive, readerSeconds);
        return {};
    }
    if (progressive > reader.highest) {
        if (!Cover(reader, progressive)) {
            StartSession(reader, readerId, progressive, readerSeconds);
            return {PassingMark::Normal, std::nullopt, true};
        }
        ProgressVerdict verdict;
        if (progressive > reader.highest + 1) {
            verdict.gap = ProgressGap{readerId, reader.highest + 1, progressive - 1};
            m_missing += verdict.gap->Count();
        }
        MarkSeen(reader, progressive);
        reader.highest = progressive;
        reader.highestClock = readerSeconds;
        return verdict;
    }
    if (readerSeconds && reader.highestClock && *readerSeconds > *reader.highestClock) {
        StartSession(reader, readerId, progressive, readerSeconds);
        return {PassingMark::Normal, std::nullopt, true};
    }
    if (Seen(reader, progressive)) return {PassingMark::Repeated, std::nullopt, false};
    if (progressive < reader.sessionFirst) {
        // From before the console listened: new to us, and nothing was expected of it.
        if (Cover(reader, progressive)) MarkSeen(reader, progressive);
        return {};
    }
    MarkSeen(reader, progressive);
    --m_missing;
    return {PassingMark::Recovered, std::nullopt, false};
}

void ProgressTracker::StartSession(Reader& reader, std::uint8_t readerId, std::uint32_t progressive,
                                   std::optional<std::int64_t> readerSeconds)
{
    if (reader.started) AppendMissing(reader, readerId, reader.endedSessionGaps);
    reader.started = true;
    reader.sessionFirst = progressive;
    reader.highest = progressive;
    reader.highestClock = readerSeconds;
    reader.bitsBase = WordStart(progressive);
    reader.seen.assign(1, 0);
    MarkSeen(reader, progressive);
}

bool ProgressTracker::Covers(const Reader& reader, std::uint32_t progressive)
{
    return progressive >= reader.bitsBase &&
           std::uint64_t{progressive} - reader.bitsBase < std::uint64_t{reader.seen.size()} * kWordBits;
}

bool ProgressTracker::Seen(const Reader& reader, std::uint32_t progressive)
{
    if (!Covers(reader, progressive)) return false;
    const std::uint32_t bit = progressive - reader.bitsBase;
    return (reader.seen[bit / kWordBits] >> (bit % kWordBits)) & 1;
}

bool ProgressTracker::Cover(Reader& reader, std::uint32_t progressive)
{
    if (Covers(reader, progressive)) return true;
    const std::uint64_t end = std::uint64_t{reader.bitsBase} + std::uint64_t{reader.seen.size()} * kWordBits;
    if (progressive >= end) {
        if (std::uint64_t{progressive} - reader.bitsBase >= kWidestSpan) return false;
        reader.seen.resize((std::uint64_t{progressive} - reader.bitsBase) / kWordBits + 1, 0);
        return true;
    }
    const std::uint32_t base = WordStart(progressive);
    if (end - base > kWidestSpan) return false;
    reader.seen.insert(reader.seen.begin(), (reader.bitsBase - base) / kWordBits, 0);
    reader.bitsBase = base;
    return true;
}

void ProgressTracker::MarkSeen(Reader& reader, std::uint32_t progressive)
{
    const std::uint32_t bit = progressive - reader.bitsBase;
    reader.seen[bit / kWordBits] |= std::uint64_t{1} << (bit % kWordBits);
}

void ProgressTracker::AppendMissing(const Reader& reader, std::uint8_t readerId, std::vector<ProgressGap>& out)
{
    // Unseen progressives between the session's first and highest, a word at a time.
    std::optional<std::uint32_t> openedAt;
    for (std::uint64_t progressive = reader.sessionFirst; progressive <= reader.highest;) {
        const std::uint64_t bit = progressive - reader.bitsBase;
        const std::uint64_t word = reader.seen[bit / kWordBits] >> (bit % kWordBits);
        const std::uint64_t inWord = kWordBits - bit % kWordBits;
        // Run of equal bits from here, within this word.
        const std::uint64_t run =
            openedAt ? std::min<std::uint64_t>(std::countr_zero(word), inWord)
                     : std::min<std::uint64_t>(std::countr_one(word), inWord);
        if (run == 0) {
            if (openedAt) {
                out.push_back({readerId, *openedAt, static_cast<std::uint32_t>(progressive - 1)});
                openedAt.reset();
            } else {
                openedAt = static_cast<std::uint32_t>(progressive);
            }
            continue;
        }
        progressive += run;
    }
    if (openedAt) out.push_back({readerId, *openedAt, reader.highest});
}

std::vector<ProgressGap> ProgressTracker::MissingRanges() const
{
    std::vector<ProgressGap> ranges;
    for (std::size_t id = 0; id < m_readers.size(); ++id) {
        const Reader& reader = m_readers[id];
        if (!reader.started) continue;
        ranges.insert(ranges.end(), reader.endedSessionGaps.begin(), reader.endedSessionGaps.end());
        AppendMissing(reader, static_cast<std::uint8_t>(id), ranges);
    }
    return ranges;
}

void ProgressTracker::Clear()
{
    m_readers = {};
    m_missing = 0;
}

}  // namespace orvek
