#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvek {

// The session file format. A file is a session when its application_id is kApplicationId
// and its user_version is a schema this program knows; version 1 is
//   frames(id INTEGER PRIMARY KEY, time_ms INTEGER, direction TEXT, link TEXT, bytes BLOB)
//   session(key TEXT PRIMARY KEY, value TEXT)
// Any change to it gets a new version.
inline constexpr std::int64_t kSchemaVersion = 1;
inline constexpr std::int64_t kApplicationId = 0x4F52564B;  // "ORVK"

// A frame outside these bounds was never logged: its row is damaged.
inline constexpr std::size_t kStoredFrameMinimum = 9;
inline constexpr std::size_t kStoredFrameLimit = 4096;

enum class Direction : std::uint8_t { Received, Sent, NotSent };
enum class LinkKind : std::uint8_t { Tcp, Serial };

// The texts stored in frames.direction and frames.link.
std::string_view ToText(Direction direction);
std::string_view ToText(LinkKind link);
std::optional<Direction> DirectionFromText(std::string_view text);
std::optional<LinkKind> LinkFromText(std::string_view text);

// The time stamps a frame can have: years 1 to 9999 UTC, what ISO 8601 writes in four digits.
// A stamp outside them was never logged: its row is damaged.
inline constexpr std::int64_t kEarliestTimeMs = -62'135'596'800'000;  // 0001-01-01T00:00:00.000Z
inline constexpr std::int64_t kLatestTimeMs = 253'402'300'799'999;    // 9999-12-31T23:59:59.999Z
constexpr bool IsStoredTime(std::int64_t msecsSinceEpoch)
{
    return msecsSinceEpoch >= kEarliestTimeMs && msecsSinceEpoch <= kLatestTimeMs;
}

// One row of frames; bytes: start byte through LF.
struct StoredFrame {
    std::int64_t timeMs = 0;  // milliseconds since 1970-01-01 UTC
    Direction direction = Direction::Received;
    LinkKind link = LinkKind::Tcp;
    std::span<const std::uint8_t> bytes;
};

// Keys of the session table.
namespace fact {
inline constexpr std::string_view kProgram = "program";    // who wrote it, with its version
inline constexpr std::string_view kStarted = "started";    // ISO 8601 UTC
inline constexpr std::string_view kEnded = "ended";        // ISO 8601 UTC, once the session is closed
inline constexpr std::string_view kLink = "link";          // 'tcp' or 'serial'
inline constexpr std::string_view kAddress = "address";    // host:port, or the serial port
inline constexpr std::string_view kFirmware = "firmware";  // the reader's firmware text, once known
// Frames logged but not recorded because the disk fell behind, once there are any:
// "N frames from <ISO 8601 UTC> to <ISO 8601 UTC>", the first and the last of them.
inline constexpr std::string_view kSkipped = "skipped";
}  // namespace fact

// "2026-03-01T09:05:07.042Z"; "invalid time" outside IsStoredTime.
std::string IsoUtcTime(std::int64_t msecsSinceEpoch);

inline constexpr std::string_view kInvalidTimeText = "invalid time";

}  // namespace orvek
