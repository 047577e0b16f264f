#pragma once

#include "decoding/FrameFields.h"
#include "decoding/ReportFields.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace orvek {

// The date and time a report carries: year within the century, month, day, hours, minutes,
// seconds, in the reader's local civil time.
struct ReaderClock {
    std::uint8_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;

    // Seconds from 1970-01-01 00:00 of the same civil calendar; nullopt for a date or time
    // that does not exist (month 13, 25 o'clock), which a faulty reader may well send.
    std::optional<std::int64_t> CivilSeconds() const
    {
        using namespace std::chrono;
        const year_month_day date{std::chrono::year{2000 + year}, std::chrono::month{month}, std::chrono::day{day}};
        if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
        return sys_days{date}.time_since_epoch().count() * std::int64_t{86400} + hour * 3600 + minute * 60 + second;
    }
};

// The six date and time bytes that open a passing or status report.
inline std::optional<ReaderClock> ReadReaderClock(const FrameFields& fields)
{
    std::uint8_t parts[6];
    for (std::size_t i = 0; i < 6; ++i) {
        const auto byte = fields.Byte(report_clock::kYear + i);
        if (!byte) return std::nullopt;
        parts[i] = *byte;
    }
    return ReaderClock{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
}

}  // namespace orvek
