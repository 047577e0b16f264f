/*
 * Pairs logged commands with their replies by command code. AddSent records each sent frame as the
 * pending command for its code. AddReceived links the next reply for that code to it if the reply
 * comes within kReplyWindow. Find then reports a frame's partner, or whether an unanswered command
 * is still waiting. A newer send replaces the pending one for its code, so frames are expected in
 * log order.
 */
#include "decoding/FramePairing.h"

namespace orvek {

namespace {

constexpr std::uint8_t kErrorReplyCode = 255;
constexpr std::uint8_t kReplyBit = 0x80;

// The code of the command a received frame answers, if it is a reply.
std::optional<std::uint8_t> AnsweredCode(std::span<const std::uint8_t> bytes)
{
    // A frame shorter than two bytes has no code.
    if (bytes.size() < 2) return std::nullopt;
    const std::uint8_t code = bytes[1];
    // An error reply names the failed command in its fourth byte rather than through its own code.
    if (code == kErrorReplyCode) {
        constexpr std::size_t kNamedCommand = 3;
        if (bytes.size() <= kNamedCommand) return std::nullopt;
        return bytes[kNamedCommand];
    }
    if ((code & kReplyBit) == 0) return std::nullopt;
    // A reply's code is its command's code plus 128: 133 answers command 5.
    return static_cast<std::uint8_t>(code - kReplyBit);
}

}  // namespace

void FramePairing::Clear()
{
    m_pending.fill(std::nullopt);
    m_commands.clear();
    m_partners.clear();
}

void FramePairing::AddSent(std::uint32_t frame, std::int64_t msecs, std::uint8_t code)
{
    // A second send of the same code before any reply replaces the first, which then stays
    // unpaired.
    m_pending[code] = Sent{frame, msecs};
    m_commands.emplace(frame, msecs);
}

void FramePairing::AddReceived(std::uint32_t frame, std::int64_t msecs, std::span<const std::uint8_t> bytes)
{
    const std::optional<std::uint8_t> code = AnsweredCode(bytes);
    if (!code) return;
    std::optional<Sent>& pending = m_pending[*code];
    if (!pending) return;
    // A reply later than the window still clears the pending command, but pairs with nothing.
    if (msecs - pending->msecs <= kReplyWindow.count()) {
        m_partners.emplace(pending->frame, frame);
        m_partners.emplace(frame, pending->frame);
    }
    pending.reset();
}

FramePairing::Pairing FramePairing::Find(std::uint32_t frame, std::int64_t nowMsecs) const
{
    if (const auto pair = m_partners.find(frame); pair != m_partners.end()) return {Outcome::Paired, pair->second};
    const auto command = m_commands.find(frame);
    if (command == m_commands.end()) return {};
    // An unpaired command counts as waiting until kReplyWindow after its send, then as having no
    // reply. A frame that is neither paired nor a command gives the default Pairing.
    return {nowMsecs - command->second <= kReplyWindow.count() ? Outcome::Waiting : Outcome::NoReply, 0};
}

}  // namespace orvek
