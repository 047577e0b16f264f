#pragma once

#include "monitoring/PassingRecord.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvek {

// Progressives that never arrived from one reader, first through last.
struct ProgressGap {
    std::uint8_t readerId = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;

    std::uint64_t Count() const { return std::uint64_t{last} - first + 1; }
    bool operator==(const ProgressGap&) const = default;
};

struct ProgressVerdict {
    PassingMark mark = PassingMark::Normal;
    std::optional<ProgressGap> gap;  // progressives skipped just before this one
    bool newSession = false;         // the reader started counting again
};

// Follows the progressives of each reader and tells, for every passing, whether it is the next
// one, comes after a gap, repeats one already seen (a resend) or fills a gap. A progressive at
// or below the highest one seen, with a reader date and time later than the highest one's,
// means the reader started a new session; a resent passing keeps its old date and time. The
// first passing of a reader, or of a session, opens the count without a gap: what came before
// the console listened is not lost. Seen progressives are kept as one bit each.
class ProgressTracker {
public:
    // Progressives that one session's bits may span; a jump past it opens a new session.
    static constexpr std::uint32_t kWidestSpan = 1u << 24;

    ProgressVerdict Add(std::uint8_t readerId, std::uint32_t progressive, std::optional<std::int64_t> readerSeconds);

    // Passings still missing: gaps found, less the passings that later filled them.
    std::uint64_t MissingCount() const { return m_missing; }
    // The missing progressives as ranges, per reader in ascending ID, older sessions first.
    std::vector<ProgressGap> MissingRanges() const;

    void Clear();

private:
    struct Reader {
        bool started = false;
        std::uint32_t sessionFirst = 0;  // progressives above it are expected
        std::uint32_t highest = 0;
        std::optional<std::int64_t> highestClock;
        std::uint32_t bitsBase = 0;  // progressive of the first bit, a multiple of 64
        std::vector<std::uint64_t> seen;
        std::vector<ProgressGap> endedSessionGaps;
    };

    void StartSession(Reader& reader, std::uint8_t readerId, std::uint32_t progressive,
                      std::optional<std::int64_t> readerSeconds);
    static bool Covers(const Reader& reader, std::uint32_t progressive);
    static bool Seen(const Reader& reader, std::uint32_t progressive);
    // Grows the bits to hold progressive; false when that would pass kWidestSpan.
    static bool Cover(Reader& reader, std::uint32_t progressive);
    static void MarkSeen(Reader& reader, std::uint32_t progressive);
    static void AppendMissing(const Reader& reader, std::uint8_t readerId, std::vector<ProgressGap>& out);

    std::array<Reader, 256> m_readers;
    std::uint64_t m_missing = 0;
};

}  // namespace orvek
