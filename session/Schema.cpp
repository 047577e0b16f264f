/*
 * Gives the fixed text names for directions and link kinds, the parsers that map those names back,
 * and UTC time stamps. Each parser matches against ToText itself, so the names stay the same in
 * both directions.
 */
#include "session/Schema.h"

#include <cstdio>
#include <ctime>

namespace orvek {

std::string_view ToText(Direction direction)
{
    switch (direction) {
        case Direction::Received:
            return "received";
        case Direction::Sent:
            return "sent";
        case Direction::NotSent:
            return "not_sent";
    }
    // Reached only for a value outside the enumerators. The empty name it returns matches none
    // that DirectionFromText accepts.
    return {};
}

// Any value other than Tcp reads "serial".
std::string_view ToText(LinkKind link) { return link == LinkKind::Tcp ? "tcp" : "serial"; }

std::optional<Direction> DirectionFromText(std::string_view text)
{
    for (const Direction direction : {Direction::Received, Direction::Sent, Direction::NotSent}) {
        // The match is exact and case-sensitive, and any other text gives nullopt.
        if (text == ToText(direction)) return direction;
    }
    return std::nullopt;
}

std::optional<LinkKind> LinkFromText(std::string_view text)
{
    for (const LinkKind link : {LinkKind::Tcp, LinkKind::Serial}) {
        if (text == ToText(link)) return link;
    }
    return std::nullopt;
}

std::string IsoUtcTime(std::int64_t msecsSinceEpoch)
{
    if (!IsStoredTime(msecsSinceEpoch)) return std::string(kInvalidTimeText);
    // Floor division, as in IsoLocalTime, so a negative time keeps its milliseconds in 0..999.
    const std::int64_t seconds = msecsSinceEpoch >= 0 ? msecsSinceEpoch / 1000 : (msecsSinceEpoch - 999) / 1000;
    const auto millis = static_cast<int>(msecsSinceEpoch - seconds * 1000);
    const auto when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    // gmtime_r gives null when the time cannot be converted, and the invalid-time text is returned
    // then.
    if (!gmtime_r(&when, &utc)) return std::string(kInvalidTimeText);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

}  // namespace orvek
