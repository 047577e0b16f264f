#pragma once

#include "decoding/FrameFields.h"
#include "decoding/ReportFields.h"
#include "protocol/ReaderClock.h"

#include <cstdint>
#include <optional>

namespace orvek {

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
