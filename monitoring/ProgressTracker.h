#pragma once

#include "monitoring/PassingRecord.h"

#include <climits>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace orvek {

// One reader: an ID on one link. Boxes with the same ID on two links are two readers, whose
// progressives are never mixed.
struct ReaderKey {
    std::uint16_t link = 0;
    std::uint8_t readerId = 0;

    auto operator<=>(const ReaderKey&) const = default;
};

// Progressives that never arrived from one reader, first through last.
struct ProgressGap {
    std::uint8_t readerId = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint16_t link = 0;  // last, so that a gap on the only link reads {readerId, first, last}

    std::uint64_t Count() const { return std::uint64_t{last} - first + 1; }
    bool operator==(const ProgressGap&) const = default;
};

struct ProgressVerdict {
    PassingMark mark = PassingMark::Normal;
    std::optional<ProgressGap> gap;  // progressives skipped just before this one
    bool newSession = false;         // the reader started counting again
};

// Follows the progressives of each reader and tells, for every passing, whether it is the next
// one, comes after a gap, repeats one already seen (a resend) or fills a gap. Within a session
// progressives rise with the reader's clock. A progressive above the highest seen is the next
// one or follows a gap, even when the clock went back (the count goes on); a jump of
// kWidestSpan or more opens a new session. At or below the highest seen:
// - seen in this session with the same transponder and reader date and time: a resend, repeated
//   (an unknown date and time matches any);
// - seen with another transponder or date and time: the reader counts again, a new session;
// - a date and time later than the highest one's: a new session (counter reset, clock running);
// - inside the session and unseen: fills a gap, unless its date and time lie before the
//   session's first passing's, which means the clock jumped back: a new session;
// - below the session's first: from before the console listened when less than kFarBelow under
//   the highest seen (nothing was expected of it), else a restart from a low progressive: a new
//   session. A resend of older passings that the console never saw looks the same and opens a
//   new session too.
// The first passing of a reader, or of a session, opens the count without a gap: what came
// before the console listened is not lost. Seen progressives are kept as one bit each, and the
// transponder and date and time of each passing in 16 bytes.
class ProgressTracker {
public:
    // Progressives that one session's bits may span; a jump past it opens a new session.
    static constexpr std::uint32_t kWidestSpan = 1u << 24;
    // How far under the highest progressive an unseen one below the session means a restart.
    static constexpr std::uint32_t kFarBelow = 1000;

    ProgressVerdict Add(ReaderKey reader, std::uint32_t progressive, std::uint32_t transponder,
                        std::optional<std::int64_t> readerSeconds);
    // A reader on link 0, when there is one link.
    ProgressVerdict Add(std::uint8_t readerId, std::uint32_t progressive, std::uint32_t transponder,
                        std::optional<std::int64_t> readerSeconds)
    {
        return Add(ReaderKey{0, readerId}, progressive, transponder, readerSeconds);
    }

    // Passings still missing: gaps found, less the passings that later filled them.
    std::uint64_t MissingCount() const { return m_missing; }
    // The same, of the readers on one link.
    std::uint64_t MissingCount(std::uint16_t link) const;
    // The missing progressives as ranges, per reader in ascending link and ID, older sessions
    // first.
    std::vector<ProgressGap> MissingRanges() const;

    void Clear();

private:
    // What tells a resend from another passing with the same progressive.
    struct Passing {
        std::uint32_t progressive = 0;
        std::uint32_t transponder = 0;
        std::int64_t readerSeconds = kUnknownClock;

        static constexpr std::int64_t kUnknownClock = INT64_MIN;
        std::optional<std::int64_t> Clock() const;
        bool SameAs(const Passing& other) const;
    };

    struct Reader {
        bool started = false;
        std::uint32_t sessionFirst = 0;  // progressives above it are expected
        std::optional<std::int64_t> firstClock;
        std::uint32_t highest = 0;
        std::optional<std::int64_t> highestClock;
        std::uint32_t bitsBase = 0;  // progressive of the first bit, a multiple of 64
        std::vector<std::uint64_t> seen;
        std::vector<Passing> rising;               // passings that raised the highest, in order
        std::map<std::uint32_t, Passing> belated;  // the others: gap fills, passings from before
        std::vector<ProgressGap> endedSessionGaps;
        std::uint64_t missing = 0;
    };

    ProgressVerdict AddAtOrBelowHighest(Reader& reader, ReaderKey key, const Passing& passing);
    static const Passing* Find(const Reader& reader, std::uint32_t progressive);
    // Ends the reader's session, if any, and opens one at this passing.
    static void StartSession(Reader& reader, ReaderKey key, const Passing& passing);
    static bool Covers(const Reader& reader, std::uint32_t progressive);
    // Grows the bits to hold progressive; false when that would pass kWidestSpan.
    static bool Cover(Reader& reader, std::uint32_t progressive);
    static void MarkSeen(Reader& reader, std::uint32_t progressive);
    static void AppendMissing(const Reader& reader, ReaderKey key, std::vector<ProgressGap>& out);

    std::map<ReaderKey, Reader> m_readers;
    std::uint64_t m_missing = 0;
};

}  // namespace orvek
