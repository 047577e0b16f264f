/*
 * Tracks one set-ID command (code 6) at a time. refusedBy ends the wait on the first checksummed
 * reply code 134 (6 + 128), or an error reply 255 naming 6. It returns the saved ID unless the
 * reply's first payload byte is 0.
 */
#include "console/window/ReaderIdChange.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace orvek {

std::optional<QString> ReaderIdChange::refusedBy(const ReceivedFrame& frame)
{
    constexpr std::uint8_t kSetIdReply = 6 + 128;
    constexpr std::uint8_t kErrorReply = 255;
    // The outcome in the reply to (6) (0: done), or the command an error reply names.
    constexpr std::size_t kFirstPayloadByte = 3;
    constexpr std::size_t kFrameWithoutPayload = 9;
    // Example: a 10-byte frame passes the size check, while a 9-byte frame has no payload and is
    // ignored.
    if (!m_previousId || frame.bytes.size() <= kFrameWithoutPayload || !frame.ChecksumMatches()) return std::nullopt;
    const std::uint8_t code = frame.bytes[1];
    const std::uint8_t first = frame.bytes[kFirstPayloadByte];
    if (code != kSetIdReply && !(code == kErrorReply && first == 6)) return std::nullopt;
    const QString previous = *std::exchange(m_previousId, std::nullopt);
    if (code == kSetIdReply && first == 0) return std::nullopt;
    return previous;
}

}  // namespace orvek
