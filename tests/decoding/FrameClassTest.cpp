/*
 * Checks that ClassifyFrame gives each frame one kind from its direction and code, and that
 * breaking a frame's checksum adds kChecksumMismatch to that kind for received frames only.
 */
#include "decoding/FrameClass.h"
#include "tests/decoding/Frames.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

using namespace frame_class;

TEST(FrameClass, OneKindPerFrameAndTheMismatchBeside)
{
    struct Case {
        FrameDirection direction;
        std::uint8_t code;
        std::uint8_t expected;
    };
    // Received frames are told apart by code: 133, 129 and 227 are replies, 80 and 90 passings, 81
    // status, 83 and 85 other reports, and 255 an error reply.
    const Case cases[] = {
        {FrameDirection::Sent, 5, kSent},           {FrameDirection::NotSent, 5, kNotSent},
        {FrameDirection::Received, 133, kReply},    {FrameDirection::Received, 129, kReply},
        {FrameDirection::Received, 227, kReply},    {FrameDirection::Received, 80, kPassing},
        {FrameDirection::Received, 90, kPassing},   {FrameDirection::Received, 81, kStatus},
        {FrameDirection::Received, 83, kOtherReport}, {FrameDirection::Received, 85, kOtherReport},
        {FrameDirection::Received, 255, kErrorReply},
    };
    for (const Case& c : cases) {
        auto frame = test::Frame(c.code, 1, {1, 2, 3});
        EXPECT_EQ(ClassifyFrame(c.direction, frame), c.expected) << int(c.code);
        frame[frame.size() - 3] ^= 1;  // the checksum field no longer holds the sum
        // Sent and unsent frames keep their plain kind after the checksum is broken, so the
        // mismatch bit is expected only for received frames.
        const std::uint8_t mismatch = c.direction == FrameDirection::Received ? kChecksumMismatch : 0;
        EXPECT_EQ(ClassifyFrame(c.direction, frame), c.expected | mismatch) << int(c.code);
    }
}

}  // namespace
}  // namespace orvek
