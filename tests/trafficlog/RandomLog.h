#pragma once

#include "decoding/FrameClass.h"

#include <cstdint>
#include <vector>

namespace orvek::test {

using Bytes = std::vector<std::uint8_t>;

struct LoggedFrame {
    FrameDirection kind;
    Bytes bytes;
};

// A frame with code, reader ID 1 and payload, its checksum right or wrong.
Bytes Frame(std::uint8_t code, Bytes payload, bool goodChecksum);

// A log of passings from a few transponders, status reports, commands and their replies,
// error replies, contact reports, some with bad checksums.
std::vector<LoggedFrame> RandomLog(unsigned seed, int count);

}  // namespace orvek::test
