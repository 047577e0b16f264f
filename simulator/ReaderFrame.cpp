/*
 * Builds a reader's outgoing frame from a code and payload.
 */
#include "simulator/ReaderFrame.h"

#include "protocol/Frame.h"

namespace orvek {

std::vector<std::uint8_t> BuildReaderFrame(std::span<const std::uint8_t> message, std::uint8_t readerId)
{
    std::vector<std::uint8_t> frame;
    frame.reserve(message.size() + kFrameOverhead - 1);
    frame.push_back(kStartByte);
    // An empty message gets code 0 and no payload.
    frame.push_back(message.empty() ? 0 : message[0]);
    frame.push_back(readerId);
    if (!message.empty()) frame.insert(frame.end(), message.begin() + 1, message.end());
    // The sum covers the code, the reader ID and the payload, and is appended as four big-endian
    // bytes before CR LF.
    const std::uint32_t sum = FrameSum(frame, 1, frame.size() - 1);
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>(sum >> shift));
    frame.push_back(0x0D);
    frame.push_back(0x0A);
    return frame;
}

}  // namespace orvek
