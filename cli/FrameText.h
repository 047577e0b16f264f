#pragma once

#include "protocol/Frame.h"
#include "session/Schema.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvek {

// How a received frame is printed.
enum class FrameStyle : std::uint8_t {
    Plain,   // the decoded line without tags, then the checksum verdict
    Markup,  // the child line of the traffic log
    Log,     // both lines of the traffic log: "Ricevuto" line, then child line
};

// " CK ok (sum S)" or " CK mismatch (field F, sum S)".
std::string CheckVerdict(std::uint32_t sum, std::uint32_t checksumField);

// The lines printed for one frame, in order. timeStamp is used by FrameStyle::Log only.
std::vector<std::string> FrameLines(const ReceivedFrame& frame, FrameStyle style, std::string_view timeStamp);

// The frame's field table: one line per field, "  offset size  name  bytes  value", from the
// start byte to CR LF, as the console's details pane shows it.
std::vector<std::string> FieldTableLines(std::span<const std::uint8_t> frame);

// How printed lines name a link of a session of several: its name, or "link N" when it has
// none.
std::string LinkLabel(const StoredLink& link);

// The time stamp of the printed "Ricevuto" lines: local time, "yyyy-MM-dd hh:mm:ss.zzz".
std::string NowTimeStamp();

}  // namespace orvek
