/*
 * Builds reproducible test traffic. Frame wraps a code and payload in a header, a checksum and a
 * line end. RandomLog draws, from a seeded generator, a frame shape for each entry, so the same
 * seed always yields the same log.
 */
#include "tests/trafficlog/RandomLog.h"

#include <random>

namespace orvek::test {

Bytes Frame(std::uint8_t code, Bytes payload, bool goodChecksum)
{
    // The sum starts at the code plus 1, the reader byte, and adds every payload byte. A wrong
    // checksum flips bit 0x10.
    std::uint32_t sum = code + 1u;
    for (const auto byte : payload) sum += byte;
    if (!goodChecksum) sum ^= 0x10;
    Bytes frame;
    // 9 extra bytes: a 3-byte header, a 4-byte sum and CR LF.
    frame.reserve(payload.size() + 9);
    for (const std::uint8_t byte : {std::uint8_t{0x00}, code, std::uint8_t{0x01}}) frame.push_back(byte);
    for (const std::uint8_t byte : payload) frame.push_back(byte);
    // The sum is written most significant byte first.
    for (const int shift : {24, 16, 8, 0}) frame.push_back(static_cast<std::uint8_t>(sum >> shift));
    frame.push_back(0x0D);
    frame.push_back(0x0A);
    return frame;
}

std::vector<LoggedFrame> RandomLog(unsigned seed, int count)
{
    std::mt19937 random(seed);
    // Returns a value from 0 to n-1.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::uint32_t transponders[] = {123456, 7001, 5000017, 42};
    std::vector<LoggedFrame> log;
    for (int i = 0; i < count; ++i) {
        // About 1 frame in 10 gets a wrong checksum.
        const bool good = pick(10) != 0;
        // Cases 0 to 2 share 3 of the 8 draws, so frames of this shape make up about 3/8 of the
        // log.
        switch (pick(8)) {
            case 0:
            case 1:
            case 2: {
                const std::uint32_t id = transponders[pick(4)];
                Bytes payload{
                    26, 3, 4, 10, 11, static_cast<std::uint8_t>(pick(60)), 0, 0, 0, static_cast<std::uint8_t>(i)};
                // The transponder id follows, most significant byte first.
                for (const int shift : {24, 16, 8, 0}) payload.push_back(static_cast<std::uint8_t>(id >> shift));
                for (const std::uint8_t byte : {0, 0, 1, 2, 0, 5, 0, 0, 0}) payload.push_back(byte);
                log.push_back({FrameDirection::Received, Frame(pick(2) ? 80 : 90, payload, good)});
                break;
            }
            case 3:
                log.push_back({FrameDirection::Received,
                               Frame(81, {26, 3, 4, 10, 11, 12, 0, 0, 0, 1, 3, 45, 0, 20, 126, 0, 23, 1}, good)});
                break;
            case 4:
                // Frames of this shape have an empty payload and always a right checksum. They
                // count as sent 3 times in 4 and as not sent otherwise.
                log.push_back({pick(4) ? FrameDirection::Sent : FrameDirection::NotSent,
                               Frame(static_cast<std::uint8_t>(1 + pick(20)), {}, true)});
                break;
            case 5:
                log.push_back(
                    {FrameDirection::Received, Frame(133, {26, 3, 4, 2, 10, 11, 12, 0, 0, 0, 0}, good)});
                break;
            case 6:
                log.push_back(
                    {FrameDirection::Received, Frame(255, {4, static_cast<std::uint8_t>(pick(7)), 0}, good)});
                break;
            default:
                log.push_back({FrameDirection::Received, Frame(pick(2) ? 83 : 85, {0, 0, 0x1B, 0x59}, good)});
                break;
        }
    }
    return log;
}

}  // namespace orvek::test
