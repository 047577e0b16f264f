#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace orvek {

// The date and time a reader keeps, sends in its reports and replies and is set to: year
// within the century, month, day, hours, minutes, seconds, in the reader's local civil time.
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

    // The fields of a civil time, its year within the century.
    static ReaderClock At(std::chrono::sys_seconds time)
    {
        using namespace std::chrono;
        const sys_days date = floor<days>(time);
        const year_month_day ymd{date};
        const hh_mm_ss clock{time - date};
        return {static_cast<std::uint8_t>((static_cast<int>(ymd.year()) % 100 + 100) % 100),
                static_cast<std::uint8_t>(static_cast<unsigned>(ymd.month())),
                static_cast<std::uint8_t>(static_cast<unsigned>(ymd.day())),
                static_cast<std::uint8_t>(clock.hours().count()),
                static_cast<std::uint8_t>(clock.minutes().count()),
                static_cast<std::uint8_t>(clock.seconds().count())};
    }
};

}  // namespace orvek
