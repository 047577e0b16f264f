/*
 * Converts each outgoing frame into the one or two link writes that carry it, optionally
 * corrupting its checksum, prefixing line noise or splitting it in half. All random choices come
 * from one generator seeded per reader, so a given seed and settings give the same faults in the
 * same order. Faults are decided per frame, in the order checksum, noise, split.
 */
#include "simulator/FaultInjector.h"

#include "protocol/Envelope.h"

#include <string_view>

namespace orvek {

FaultInjector::FaultInjector(const FaultSettings& settings, std::uint32_t seed) : m_settings(settings), m_random(seed)
{
}

std::vector<std::string> FaultInjector::Writes(FrameBytes frame, LinkEncoding encoding)
{
    // The size guard keeps the index inside the frame; the byte wraps from 0xFF to 0x00 as a
    // uint8_t.
    if (frame.size() >= 6 && Chance(m_settings.badChecksumRate)) {
        // The lowest byte of the checksum field: the frame still has its shape.
        ++frame[frame.size() - 3];
    }
    std::string text =
        encoding == LinkEncoding::Envelopes ? EncodeEnvelope(frame) : std::string(frame.begin(), frame.end());
    // Noise goes before the frame, so the receiver must skip it to find the frame's start.
    if (Chance(m_settings.garbageRate)) text.insert(0, Noise(encoding));
    if (!m_settings.splitFrames || text.size() < 2) return {text};
    const std::size_t half = text.size() / 2;
    // For example a 21-byte write becomes writes of 10 and 11 bytes.
    return {text.substr(0, half), text.substr(half)};
}

bool FaultInjector::Chance(double rate)
{
    // A rate of 0 draws no number, so disabled faults leave the random sequence untouched.
    return rate > 0 && std::uniform_real_distribution<double>(0, 1)(m_random) < rate;
}

std::string FaultInjector::Noise(LinkEncoding encoding)
{
    // On TCP, text outside any envelope; on serial, any byte values.
    constexpr std::string_view kStray = "#%&*!?~;<>|\r\n";
    // One to four noise characters per affected frame.
    const int count = std::uniform_int_distribution<int>(1, 4)(m_random);
    std::string noise;
    for (int i = 0; i < count; ++i) {
        if (encoding == LinkEncoding::Envelopes) {
            noise += kStray[std::uniform_int_distribution<std::size_t>(0, kStray.size() - 1)(m_random)];
        } else {
            noise += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(m_random));
        }
    }
    return noise;
}

}  // namespace orvek
