#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

namespace orvek {

// Pairs each reply with the command it answers, by frame number. A reply answers the last
// command sent with its code − 128, an error reply the last one sent with the code it names,
// provided that command is still unanswered and was sent at most kReplyWindow before. One
// pending command is kept per code: a second command of the same code takes the place of the
// first, which then stays without a reply.
class FramePairing {
public:
    static constexpr std::chrono::milliseconds kReplyWindow{2000};

    enum class Outcome : std::uint8_t {
        Paired,   // partner holds the other frame
        Waiting,  // a command still within its reply window
        NoReply,  // a command whose window ran out ("nessuna risposta")
        None,     // not a command and not a paired reply
    };
    struct Pairing {
        Outcome outcome = Outcome::None;
        std::uint32_t partner = 0;
    };

    void Clear();

    // frame: the frame's number in the log; msecs: when it was sent or received.
    void AddSent(std::uint32_t frame, std::int64_t msecs, std::uint8_t code);
    // bytes: start byte through LF.
    void AddReceived(std::uint32_t frame, std::int64_t msecs, std::span<const std::uint8_t> bytes);

    // What became of frame, judged at nowMsecs.
    Pairing Find(std::uint32_t frame, std::int64_t nowMsecs) const;

private:
    struct Sent {
        std::uint32_t frame;
        std::int64_t msecs;
    };

    std::array<std::optional<Sent>, 256> m_pending{};  // by command code
    // Commands sent (their time) and both ends of every pair.
    std::unordered_map<std::uint32_t, std::int64_t> m_commands;
    std::unordered_map<std::uint32_t, std::uint32_t> m_partners;
};

}  // namespace orvek
