/*
 * Tracks, per ReaderKey, which progressives the current session has seen, and gives each new one a
 * verdict. Add handles values above the highest with gap detection and hands the rest to
 * AddAtOrBelowHighest. Either path may call StartSession, which first saves the ended session's
 * unseen ranges. Seen progressives are bits from bitsBase, grown by Cover, while rising and
 * belated keep each passing's transponder and clock for Find and SameAs. m_missing and each
 * reader's missing rise with gaps and fall with fills.
 */
#include "monitoring/ProgressTracker.h"

#include <algorithm>
#include <bit>

namespace orvek {

namespace {

constexpr std::uint32_t kWordBits = 64;

// Rounds down to a multiple of 64, so 130 gives 128, and bitsBase stays word-aligned.
std::uint32_t WordStart(std::uint32_t progressive) { return progressive - progressive % kWordBits; }

}  // namespace

std::optional<std::int64_t> ProgressTracker::Passing::Clock() const
{
    if (readerSeconds == kUnknownClock) return std::nullopt;
    return readerSeconds;
}

bool ProgressTracker::Passing::SameAs(const Passing& other) const
{
    // An unknown clock on either side matches any clock, so then only the transponder has to
    // agree.
    return transponder == other.transponder && (readerSeconds == other.readerSeconds ||
                                                readerSeconds == kUnknownClock || other.readerSeconds == kUnknownClock);
}

ProgressVerdict ProgressTracker::Add(ReaderKey key, std::uint32_t progressive, std::uint32_t transponder,
                                     std::optional<std::int64_t> readerSeconds)
{
    Reader& reader = m_readers[key];
    const Passing passing{progressive, transponder, readerSeconds.value_or(Passing::kUnknownClock)};
    if (!reader.started) {
        StartSession(reader, key, passing);
        return {};
    }
    if (progressive <= reader.highest) return AddAtOrBelowHighest(reader, key, passing);
    // Cover fails when the bits would have to span kWidestSpan or more, so the jump opens a new
    // session instead of reporting a huge gap.
    if (!Cover(reader, progressive)) {
        StartSession(reader, key, passing);
        return {PassingMark::Normal, std::nullopt, true};
    }
    ProgressVerdict verdict;
    // For example, highest 10 and progressive 14 give the gap 11 through 13, a Count of 3, added
    // to both missing counters.
    if (progressive > reader.highest + 1) {
        verdict.gap = ProgressGap{key.readerId, reader.highest + 1, progressive - 1, key.link};
        m_missing += verdict.gap->Count();
        reader.missing += verdict.gap->Count();
    }
    MarkSeen(reader, progressive);
    reader.highest = progressive;
    reader.highestClock = readerSeconds;
    // Only a new highest is appended, so rising stays sorted by progressive, which the binary
    // search in Find relies on.
    reader.rising.push_back(passing);
    return verdict;
}

ProgressVerdict ProgressTracker::AddAtOrBelowHighest(Reader& reader, ReaderKey key, const Passing& passing)
{
    const std::uint32_t progressive = passing.progressive;
    const std::optional<std::int64_t> clock = passing.Clock();
    // Gives false when either clock is unknown, so an unknown clock never forces a restart by
    // itself.
    const auto before = [](std::optional<std::int64_t> a, std::optional<std::int64_t> b) { return a && b && *a < *b; };
    bool restarted = before(reader.highestClock, clock);
    if (const Passing* earlier = Find(reader, progressive); earlier && !restarted) {
        if (earlier->SameAs(passing)) return {PassingMark::Repeated, std::nullopt, false};
        restarted = true;
    }
    const bool belowSession = progressive < reader.sessionFirst;
    if (!restarted) {
        // For example, with highest 5000 and sessionFirst 4000, progressive 3500 is 1500 under the
        // highest, at least kFarBelow, so it restarts. Progressive 4500 restarts only if its clock
        // is before firstClock.
        restarted = belowSession ? reader.highest - progressive >= kFarBelow : before(clock, reader.firstClock);
    }
    if (restarted) {
        StartSession(reader, key, passing);
        return {PassingMark::Normal, std::nullopt, true};
    }
    // Within kFarBelow of the highest, so well inside kWidestSpan.
    Cover(reader, progressive);
    MarkSeen(reader, progressive);
    reader.belated[progressive] = passing;
    // Below the session: from before the console listened, and nothing was expected of it.
    if (belowSession) return {};
    // Only an unseen progressive inside the session gets here, and it was counted in a gap when
    // the highest passed it.
    --m_missing;
    --reader.missing;
    return {PassingMark::Recovered, std::nullopt, false};
}

const ProgressTracker::Passing* ProgressTracker::Find(const Reader& reader, std::uint32_t progressive)
{
    const auto rising = std::lower_bound(reader.rising.begin(), reader.rising.end(), progressive,
                                         [](const Passing& p, std::uint32_t value) { return p.progressive < value; });
    if (rising != reader.rising.end() && rising->progressive == progressive) return &*rising;
    const auto belated = reader.belated.find(progressive);
    return belated == reader.belated.end() ? nullptr : &belated->second;
}

void ProgressTracker::StartSession(Reader& reader, ReaderKey key, const Passing& passing)
{
    // The ended session's unseen ranges are frozen into endedSessionGaps before the reset, so
    // MissingRanges still reports them. The reader's missing count is not reset.
    if (reader.started) AppendMissing(reader, key, reader.endedSessionGaps);
    reader.started = true;
    reader.sessionFirst = passing.progressive;
    reader.firstClock = passing.Clock();
    reader.highest = passing.progressive;
    reader.highestClock = passing.Clock();
    reader.bitsBase = WordStart(passing.progressive);
    reader.seen.assign(1, 0);
    reader.rising.assign(1, passing);
    reader.belated.clear();
    MarkSeen(reader, passing.progressive);
}

bool ProgressTracker::Covers(const Reader& reader, std::uint32_t progressive)
{
    return progressive >= reader.bitsBase &&
           std::uint64_t{progressive} - reader.bitsBase < std::uint64_t{reader.seen.size()} * kWordBits;
}

bool ProgressTracker::Cover(Reader& reader, std::uint32_t progressive)
{
    if (Covers(reader, progressive)) return true;
    const std::uint64_t end = std::uint64_t{reader.bitsBase} + std::uint64_t{reader.seen.size()} * kWordBits;
    if (progressive >= end) {
        // For example, with bitsBase 0, progressive 1<<24 is a span of kWidestSpan and is refused.
        // (1<<24)-1 resizes the bits to 262144 words.
        if (std::uint64_t{progressive} - reader.bitsBase >= kWidestSpan) return false;
        reader.seen.resize((std::uint64_t{progressive} - reader.bitsBase) / kWordBits + 1, 0);
        return true;
    }
    // Below bitsBase, zero words are prepended so the new base is the progressive's word start,
    // provided the whole range up to the old end stays within kWidestSpan.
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

void ProgressTracker::AppendMissing(const Reader& reader, ReaderKey key, std::vector<ProgressGap>& out)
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
        // A zero-length run means the current bit ends the current state. The gap opens or closes,
        // and the loop reads the same progressive again.
        if (run == 0) {
            if (openedAt) {
                out.push_back({key.readerId, *openedAt, static_cast<std::uint32_t>(progressive - 1), key.link});
                openedAt.reset();
            } else {
                openedAt = static_cast<std::uint32_t>(progressive);
            }
            continue;
        }
        progressive += run;
    }
    if (openedAt) out.push_back({key.readerId, *openedAt, reader.highest, key.link});
}

std::vector<ProgressGap> ProgressTracker::MissingRanges() const
{
    std::vector<ProgressGap> ranges;
    for (const auto& [key, reader] : m_readers) {
        ranges.insert(ranges.end(), reader.endedSessionGaps.begin(), reader.endedSessionGaps.end());
        AppendMissing(reader, key, ranges);
    }
    return ranges;
}

std::uint64_t ProgressTracker::MissingCount(std::uint16_t link) const
{
    std::uint64_t missing = 0;
    // Keys order by link first, so every reader on one link sits together, starting from {link,
    // 0}.
    for (auto it = m_readers.lower_bound(ReaderKey{link, 0}); it != m_readers.end() && it->first.link == link; ++it)
        missing += it->second.missing;
    return missing;
}

void ProgressTracker::Clear()
{
    m_readers.clear();
    m_missing = 0;
}

}  // namespace orvek
