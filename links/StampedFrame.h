#pragma once

#include "protocol/Frame.h"

#include <QMetaType>

#include <cstdint>
#include <vector>

namespace orvek {

// Which reader link a frame came by: given by the window, stable while it runs.
using LinkId = std::uint16_t;

// A frame as the I/O thread accepted it, stamped when its last byte was read.
struct StampedFrame {
    LinkId link = 0;
    std::int64_t receivedMs = 0;  // milliseconds since 1970-01-01 UTC
    ReceivedFrame frame;
};

using FrameBatch = std::vector<StampedFrame>;

}  // namespace orvek

Q_DECLARE_METATYPE(orvek::FrameBatch)
