#pragma once

#include "monitoring/ReaderClock.h"

#include <cstdint>
#include <optional>
#include <span>

namespace orvek {

// How a passing stands against the progressives already seen from its reader.
enum class PassingMark : std::uint8_t {
    Normal,
    Repeated,   // its progressive was seen before in this session (resent by (10))
    Recovered,  // it fills a gap reported earlier
};

// One passing report (80 or 90), kept compact: a million of them stay well under 64 MB.
struct PassingRecord {
    std::int64_t receivedMs = 0;  // the PC's clock, ms since the epoch
    std::uint32_t progressive = 0;
    std::uint32_t transponder = 0;
    std::uint32_t tempo = 0;
    std::uint16_t redundancy = 0;
    std::uint8_t readerId = 0;
    std::uint8_t code = 0;
    ReaderClock clock;
    std::uint8_t battery = 0;
    PassingMark mark = PassingMark::Normal;

    // The battery flag marks a low battery when it is exactly 1, as the decoded line shows it.
    bool LowBattery() const { return battery == 1; }
};
static_assert(sizeof(PassingRecord) <= 32);

inline constexpr std::uint8_t kPassingCode = 80;
inline constexpr std::uint8_t kResentPassingCode = 90;

// A passing report's record; nullopt for another code or a frame too short for its fields.
std::optional<PassingRecord> PassingFromFrame(std::span<const std::uint8_t> frame, std::int64_t receivedMs);

}  // namespace orvek
