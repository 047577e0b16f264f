#pragma once

#include <cstdint>
#include <span>

namespace orvek {

enum class FrameDirection : std::uint8_t { Sent, NotSent, Received };

// What a logged frame is, as bits, so that a filter by kind is one AND per frame. A received
// frame has one kind bit, plus ChecksumMismatch when its checksum field is not its sum.
namespace frame_class {
inline constexpr std::uint8_t kSent = 1 << 0;
inline constexpr std::uint8_t kNotSent = 1 << 1;        // the link did not take it
inline constexpr std::uint8_t kReply = 1 << 2;          // codes 128 to 254
inline constexpr std::uint8_t kPassing = 1 << 3;        // 80, 90
inline constexpr std::uint8_t kStatus = 1 << 4;         // 81
inline constexpr std::uint8_t kOtherReport = 1 << 5;    // 83, 85
inline constexpr std::uint8_t kErrorReply = 1 << 6;     // 255
inline constexpr std::uint8_t kChecksumMismatch = 1 << 7;
inline constexpr std::uint8_t kAll = 0xFF;
}  // namespace frame_class

// frame: start byte through LF.
std::uint8_t ClassifyFrame(FrameDirection direction, std::span<const std::uint8_t> frame);

}  // namespace orvek
