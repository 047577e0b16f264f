#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvek {

// The session file format. A file is a session when its application_id is kApplicationId
// and its user_version is a schema this program knows. Version 2, what is written:
//   links(id INTEGER PRIMARY KEY, name TEXT, kind TEXT, address TEXT, first_frame INTEGER,
//         last_frame INTEGER)
//   frames(id INTEGER PRIMARY KEY, time_ms INTEGER, direction TEXT,
//          link INTEGER REFERENCES links(id), bytes BLOB)
//   session(key TEXT PRIMARY KEY, value TEXT)
// A link is one reader's connection: kind 'tcp' or 'serial', address host:port or the serial
// port, name what the operator calls it; first_frame and last_frame are the ids of its first
// and last frame, NULL while it has none. Every frame names the link it came over.
// Version 1 had no links table, and frames.link TEXT held the kind of the session's one link,
// whose address is the session's fact of that name; it is still read, as a session of one link.
// Any change to the format gets a new version.
inline constexpr std::int64_t kSchemaVersion = 2;
inline constexpr std::int64_t kOldestSchemaVersion = 1;
inline constexpr std::int64_t kApplicationId = 0x4F52564B;  // "ORVK"

// The links a session holds at most: a file with more is not a session.
inline constexpr std::size_t kLinkLimit = 256;

// A frame outside these bounds was never logged: its row is damaged.
inline constexpr std::size_t kStoredFrameMinimum = 9;
inline constexpr std::size_t kStoredFrameLimit = 4096;

// The id of a session's first link; a session of version 1 has only that one.
inline constexpr std::int64_t kFirstLinkId = 1;

enum class Direction : std::uint8_t { Received, Sent, NotSent };
enum class LinkKind : std::uint8_t { Tcp, Serial };

// The texts stored in frames.direction and links.kind (frames.link in version 1).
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
    LinkKind link = LinkKind::Tcp;  // the kind of the link it came over
    std::span<const std::uint8_t> bytes;
    std::int64_t linkId = kFirstLinkId;  // links.id of that link
};

// One row of links.
struct StoredLink {
    std::int64_t id = kFirstLinkId;
    std::string name;
    LinkKind kind = LinkKind::Tcp;
    std::string address;
    std::optional<std::int64_t> firstFrame;  // frames.id; none while the link has no frame
    std::optional<std::int64_t> lastFrame;

    bool operator==(const StoredLink&) const = default;
};

// Keys of the session table.
namespace fact {
inline constexpr std::string_view kProgram = "program";    // who wrote it, with its version
inline constexpr std::string_view kStarted = "started";    // ISO 8601 UTC
inline constexpr std::string_view kEnded = "ended";        // ISO 8601 UTC, once the session is closed
// The first link's kind ('tcp' or 'serial') and address (host:port, or the serial port);
// in version 2 the links table holds every link, these two as well.
inline constexpr std::string_view kLink = "link";
inline constexpr std::string_view kAddress = "address";
inline constexpr std::string_view kFirmware = "firmware";  // the reader's firmware text, once known
// Frames logged but not recorded because the disk fell behind, once there are any:
// "N frames from <ISO 8601 UTC> to <ISO 8601 UTC>", the first and the last of them.
inline constexpr std::string_view kSkipped = "skipped";
}  // namespace fact

// "2026-03-01T09:05:07.042Z"; "invalid time" outside IsStoredTime.
std::string IsoUtcTime(std::int64_t msecsSinceEpoch);

inline constexpr std::string_view kInvalidTimeText = "invalid time";

}  // namespace orvek
