#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvek::bench {

// Frames as a reader sends them, put together byte by byte for the benchmarks.

inline void PutBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (const int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Ends a frame with the sum of its bytes after the first (halved, as in the frames the console
// sends), big-endian, then CR LF; gives back the sum before halving.
inline std::uint32_t EndFrame(std::vector<std::uint8_t>& bytes, bool half = false)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 1; i < bytes.size(); ++i) sum += bytes[i];
    PutBigEndian(bytes, half ? sum >> 1 : sum);
    bytes.push_back(0x0D);
    bytes.push_back(0x0A);
    return sum;
}

}  // namespace orvek::bench
