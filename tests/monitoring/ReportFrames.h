/*
 * Builds reader report frames for tests from field structs with defaults, so a test changes only
 * the field it checks. Each builder lays the fields out as a payload and hands it to test::Frame
 * with a code and a reader ID.
 */
#pragma once

#include "tests/decoding/Frames.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orvek::test {

// Appends the low width bytes of value most significant first; for example, value 3 at width 2
// gives 00 03.
inline void AppendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int width)
{
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

struct PassingFields {
    std::uint8_t readerId = 1;
    std::uint32_t progressive = 1;
    std::uint32_t transponder = 123456;
    std::array<std::uint8_t, 6> clock{26, 12, 12, 15, 30, 0};  // aa mm gg hh mm ss
    std::uint32_t tempo = 5000;
    std::uint16_t redundancy = 3;
    std::uint8_t battery = 0;
    std::uint8_t code = 80;
};

// The payload is the six clock bytes, then progressive, transponder and tempo at four bytes each,
// redundancy at two, battery, and two zero bytes: 23 bytes in all.
inline std::vector<std::uint8_t> PassingFrame(const PassingFields& fields)
{
    std::vector<std::uint8_t> payload(fields.clock.begin(), fields.clock.end());
    AppendBigEndian(payload, fields.progressive, 4);
    AppendBigEndian(payload, fields.transponder, 4);
    AppendBigEndian(payload, fields.tempo, 4);
    AppendBigEndian(payload, fields.redundancy, 2);
    payload.push_back(fields.battery);
    payload.insert(payload.end(), {0, 0});
    return Frame(fields.code, fields.readerId, payload);
}

// Each quantity takes one byte; per StatusSampleTest, a sign byte that is not zero makes its value
// negative.
struct StatusFields {
    std::array<std::uint8_t, 6> clock{26, 12, 12, 15, 30, 7};
    std::uint8_t disturbance = 2;
    std::uint8_t humidity = 48;
    std::uint8_t externalSign = 0;
    std::uint8_t external = 18;
    std::uint8_t supply = 126;
    std::uint8_t internalSign = 0;
    std::uint8_t internal = 31;
};

// The payload is the clock, a fixed 1 in four bytes, the seven quantity bytes and a closing 1: 18
// bytes, always sent as code 81 from reader 1.
inline std::vector<std::uint8_t> StatusFrame(const StatusFields& fields)
{
    std::vector<std::uint8_t> payload(fields.clock.begin(), fields.clock.end());
    AppendBigEndian(payload, 1, 4);
    payload.insert(payload.end(), {fields.disturbance, fields.humidity, fields.externalSign, fields.external,
                                   fields.supply, fields.internalSign, fields.internal, 1});
    return Frame(81, 1, payload);
}

}  // namespace orvek::test
