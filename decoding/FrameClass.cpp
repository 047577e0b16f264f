/*
 * Gives a logged frame its class bits. Sent and unsent frames are classed by direction alone.
 * Received ones get a kind bit by code, plus the mismatch bit when the checksum field differs from
 * FrameSum over the frame.
 */
#include "decoding/FrameClass.h"

#include "protocol/Frame.h"

namespace orvek {

namespace {

std::uint8_t ReceivedKind(std::uint8_t code)
{
    switch (code) {
        case 80:
        case 90:
            return frame_class::kPassing;
        case 81:
            return frame_class::kStatus;
        case 83:
        case 85:
            return frame_class::kOtherReport;
        case 255:
            return frame_class::kErrorReply;
        default:
            // Codes from 128 not named above are replies. Codes below 128 other than the reports
            // get no kind bit.
            return code >= 128 ? frame_class::kReply : 0;
    }
}

}  // namespace

std::uint8_t ClassifyFrame(FrameDirection direction, std::span<const std::uint8_t> frame)
{
    if (direction == FrameDirection::Sent) return frame_class::kSent;
    if (direction == FrameDirection::NotSent) return frame_class::kNotSent;
    // A frame of fewer than nine bytes cannot hold the three head bytes, the four checksum bytes
    // and CR LF, so it gets only the mismatch bit.
    if (frame.size() < 9) return frame_class::kChecksumMismatch;
    const std::uint8_t kind = ReceivedKind(frame[1]);
    const bool matches = ChecksumField(frame) == FrameSum(frame, 1, frame.size() - 7);
    return matches ? kind : static_cast<std::uint8_t>(kind | frame_class::kChecksumMismatch);
}

}  // namespace orvek
