/*
 * Feeds golden and damaged byte streams to SerialReceiver and checks the frames Feed returns, how
 * many bytes stay held, when TimerShouldRun asks for the silence timer and what TimeOut then
 * releases. Each stream is also fed cut at every split point and in one-byte and seven-byte
 * chunks. The receiver must give the same frames however the serial notifications divide the data.
 * The resync table covers stray bytes, unknown codes, wrong lengths, missing CR LF, the 81-byte
 * limit, bad checksums and frames hidden inside an unfinished candidate.
 */
#include "protocol/SerialReceiver.h"

#include "tests/protocol/TestFrames.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace orvek {
namespace {

using test::Bytes;
using test::Join;

// Keeps only each frame's bytes so results compare directly with the expected byte vectors.
std::vector<Bytes> BytesOf(const std::vector<ReceivedFrame>& frames)
{
    std::vector<Bytes> bytes;
    for (const ReceivedFrame& frame : frames) bytes.push_back(frame.bytes);
    return bytes;
}

// Feeds the stream through one receiver in pieces of chunk bytes, the last piece shorter when the
// size is not a multiple, so held state carries across calls.
std::vector<Bytes> FeedInChunks(const Bytes& stream, std::size_t chunk)
{
    SerialReceiver receiver;
    std::vector<ReceivedFrame> accepted;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        const std::size_t length = std::min(chunk, stream.size() - at);
        receiver.Feed(std::span(stream).subspan(at, length), accepted);
    }
    return BytesOf(accepted);
}

TEST(SerialReceiver, GoldenStreamGivesTheSameFramesHoweverTheNotificationsAreCut)
{
    const std::vector<Bytes> frames{test::Passing(),
                                    test::Status(),
                                    test::ClockWithCrLf(),
                                    test::ErrorReply(),
                                    test::Firmware(),
                                    test::ReaderFrame(0x5A, 2, test::Payload(23, 0x30)),
                                    test::ReaderFrame(0x53, 1, {0x00, 0x0D, 0x0A, 0x00}),
                                    test::Status()};
    Bytes stream;
    for (const Bytes& frame : frames) stream.insert(stream.end(), frame.begin(), frame.end());

    SerialReceiver whole;
    std::vector<ReceivedFrame> accepted;
    whole.Feed(stream, accepted);
    ASSERT_EQ(BytesOf(accepted), frames);
    for (const ReceivedFrame& frame : accepted) EXPECT_TRUE(frame.ChecksumMatches());
    // Nothing stays held once the last frame ends, so no timer is asked for.
    EXPECT_FALSE(whole.TimerShouldRun());

    // Two feeds per split point cover every single cut, including cuts inside CR LF and inside a
    // checksum field.
    for (std::size_t split = 1; split < stream.size(); ++split) {
        SCOPED_TRACE(split);
        SerialReceiver receiver;
        std::vector<ReceivedFrame> parts;
        receiver.Feed(std::span(stream).first(split), parts);
        receiver.Feed(std::span(stream).subspan(split), parts);
        EXPECT_EQ(BytesOf(parts), frames);
    }
    EXPECT_EQ(FeedInChunks(stream, 1), frames);
    EXPECT_EQ(FeedInChunks(stream, 7), frames);
}

TEST(SerialReceiver, StatusReportInThreeNotificationsIsTakenWhenItsLastByteArrives)
{
    const Bytes status = test::Status();
    // A 27-byte report lets the feeds below be 10, 10 and the last 7 bytes.
    ASSERT_EQ(status.size(), 27u);
    SerialReceiver receiver;
    std::vector<ReceivedFrame> accepted;
    receiver.Feed(std::span(status).first(10), accepted);
    receiver.Feed(std::span(status).subspan(10, 10), accepted);
    EXPECT_TRUE(accepted.empty());
    // Twenty bytes of one frame are held, so the receiver asks for the timer that would drop them
    // if the line went quiet.
    EXPECT_TRUE(receiver.TimerShouldRun());
    receiver.Feed(std::span(status).subspan(20), accepted);
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].bytes, status);
    // A received frame carries the full byte sum, which for a good frame equals its checksum
    // field.
    EXPECT_EQ(accepted[0].sum, accepted[0].checksumField);
    EXPECT_FALSE(receiver.TimerShouldRun());
}

TEST(SerialReceiver, CrLfInsideAFixedLengthPayloadDoesNotEndTheFrame)
{
    const Bytes clock = test::ClockWithCrLf();
    ASSERT_EQ(clock.size(), 20u);
    SerialReceiver receiver;
    std::vector<ReceivedFrame> accepted;
    // The payload's CR LF lies within these 19 bytes, yet the frame's fixed length is 20, so all
    // of it stays held until the last byte.
    receiver.Feed(std::span(clock).first(19), accepted);
    EXPECT_TRUE(accepted.empty());
    EXPECT_EQ(receiver.HeldBytes(), 19u);
    receiver.Feed(std::span(clock).subspan(19), accepted);
    EXPECT_EQ(BytesOf(accepted), std::vector<Bytes>{clock});
}

struct ResyncCase {
    const char* name;
    Bytes input;
    std::vector<Bytes> expected;
    std::size_t heldAfter;
    std::vector<Bytes> takenAtTimeOut = {};  // when the line then falls silent

    friend void PrintTo(const ResyncCase& c, std::ostream* os) { *os << c.name; }
};

class SerialResyncTest : public testing::TestWithParam<ResyncCase> {};

TEST_P(SerialResyncTest, DropsWhatCannotBeAFrameAndFindsTheNext)
{
    const ResyncCase& c = GetParam();
    SerialReceiver receiver;
    std::vector<ReceivedFrame> accepted;
    receiver.Feed(c.input, accepted);
    EXPECT_EQ(BytesOf(accepted), c.expected);
    EXPECT_EQ(receiver.HeldBytes(), c.heldAfter);
    // Byte-at-a-time feeding must find the same frames, so resync cannot depend on a whole frame
    // arriving in one call.
    EXPECT_EQ(FeedInChunks(c.input, 1), c.expected);
    accepted.clear();
    // TimeOut stands for the line going silent: it hands back good frames found inside a held
    // candidate and must leave nothing held.
    receiver.TimeOut(accepted);
    EXPECT_EQ(BytesOf(accepted), c.takenAtTimeOut);
    EXPECT_EQ(receiver.HeldBytes(), 0u);
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A reply with no fixed length ends at its first CR LF, so the text after it is resynced as noise.
const Bytes kFirmwareCut = Join({{0x00, 0x81, 0x01}, Text("ZTB v2"), {0x0D, 0x0A}});

// Line noise holding a start byte and an unknown code, then one and a code with no fixed length.
const Bytes kNoiseWithKnownCode{0x00, 0xB4, 0x01, 0x00, 0x00, 0x00, 0x00, 0xB5, 0x0D, 0x0A};

Bytes WithBadSum(Bytes frame)
{
    // Flips the low bit of the last checksum byte, the one just before CR LF, so only the sum
    // fails to match.
    frame[frame.size() - 3] ^= 0x01;
    return frame;
}

// Each row gives the input, the frames Feed must return, the bytes then held and what TimeOut
// returns. A 0x81 candidate of 3 header bytes + 78 letters reaches 81 bytes with no CR LF and is
// dropped. In the nested row the outer field 0x1A5 = 421 sums 0x89, 0x01 and the inner 0x81, 0x01,
// 0x82, 0x0D, 0x0A, while the inner field 0x82 is 0x81 + 0x01. The held counts are 2 + 12 = 14 and
// 2 + 12 + 1 + 12 = 27.
INSTANTIATE_TEST_SUITE_P(
    Table, SerialResyncTest,
    testing::Values(
        ResyncCase{"StrayByteBeforeAFrame", Join({{0x7F}, test::Status()}), {test::Status()}, 0},
        ResyncCase{"StrayZeroBeforeAFrame", Join({{0x00}, test::Status()}), {test::Status()}, 0},
        ResyncCase{"StrayBytesBetweenFrames",
                   Join({test::Status(), {0x55, 0x0D, 0x0A}, test::Passing()}),
                   {test::Status(), test::Passing()},
                   0},
        ResyncCase{"UnknownCodeB4IsDropped",
                   Join({test::ReaderFrame(0xB4, 1, {0x01, 0x02, 0x03}), test::Status()}),
                   {test::Status()},
                   0},
        ResyncCase{"PassingOf33BytesIsDropped",
                   Join({test::ReaderFrame(0x50, 1, test::Payload(24, 0x10)), test::Status()}),
                   {test::Status()},
                   0},
        ResyncCase{"FixedLengthFrameNotEndingInCrLf",
                   Join({test::Prefix(test::Status(), 26), {0x0B}, test::ErrorReply()}),
                   {test::ErrorReply()},
                   0},
        ResyncCase{
            "FrameCutShortThenAnother", Join({test::Prefix(test::Passing(), 20), test::Status()}), {test::Status()}, 0},
        ResyncCase{"StartAndCodeOfACutFrameThenAnother", Join({{0x00, 0x51}, test::Passing()}), {test::Passing()}, 0},
        ResyncCase{"UnendedFirmwareReplyDroppedAt81Bytes",
                   Join({{0x00, 0x81, 0x01}, Bytes(78, 'A'), test::Status()}),
                   {test::Status()},
                   0},
        ResyncCase{"FirmwareReplyWithCrLfInsideIsCutThere",
                   Join({kFirmwareCut, Text(".17"), {0x00, 0x00, 0x02, 0x5C, 0x0D, 0x0A}, test::Status()}),
                   {kFirmwareCut, test::Status()},
                   0},
        ResyncCase{"UnendedFirmwareReplyGivesWayToTheFrameItWouldSwallow",
                   Join({{0x00, 0x81, 0x01}, Text("ZTB"), test::Status()}),
                   {test::Status()},
                   0},
        ResyncCase{"NoiseWithAKnownCodeGivesWayToTheFrameAfterIt",
                   Join({kNoiseWithKnownCode, test::Status()}),
                   {test::Status()},
                   0},
        ResyncCase{"NoiseBeforeTwoFramesGivesWayToBoth",
                   Join({{0x00, 0x53}, test::ErrorReply(), test::Status()}),
                   {test::ErrorReply(), test::Status()},
                   0},
        // Nothing in it checks: the reader's frame is shown, red.
        ResyncCase{"UnendedFirmwareReplyBeforeABadFrameIsKept",
                   Join({{0x00, 0x81, 0x01}, Text("ZTB"), WithBadSum(test::Status())}),
                   {Join({{0x00, 0x81, 0x01}, Text("ZTB"), WithBadSum(test::Status())})},
                   0},
        ResyncCase{"FrameWithABadSumIsKept", WithBadSum(test::Firmware()), {WithBadSum(test::Firmware())}, 0},
        ResyncCase{"FixedLengthFrameWithABadSumIsKept", WithBadSum(test::Status()), {WithBadSum(test::Status())}, 0},
        ResyncCase{
            "CandidateWithoutCrLfIsDroppedAt81Bytes", Join({{0x00, 0x81, 0x01}, Bytes(77, 'A'), {0x0D, 0x0A}}), {}, 0},
        ResyncCase{"EightyOneBytesWithoutCrLfLeaveNothingHeld", Join({{0x00, 0x81, 0x01}, Bytes(78, 'A')}), {}, 0},
        ResyncCase{"NoiseOnly", test::Payload(0x7F, 0x01), {}, 0},
        ResyncCase{"PartialFrameIsHeld", test::Prefix(test::Status(), 12), {}, 12},
        ResyncCase{"FixedLengthFrameHoldingAWholeShorterFrameIsTakenWhole",
                   {0x00, 0x89, 0x01, 0x00, 0x81, 0x01, 0x00, 0x00, 0x00, 0x82, 0x0D, 0x0A, 0x00, 0x00, 0x00, 0x01,
                    0xA5, 0x0D, 0x0A},
                   {{0x00, 0x89, 0x01, 0x00, 0x81, 0x01, 0x00, 0x00, 0x00, 0x82, 0x0D, 0x0A, 0x00, 0x00, 0x00, 0x01,
                     0xA5, 0x0D, 0x0A}},
                   0},
        ResyncCase{"FrameHeldInsideAnUnfinishedCandidateIsTakenAtTheTimeOut",
                   Join({{0x00, 0x51}, test::ErrorReply()}),
                   {},
                   14,
                   {test::ErrorReply()}},
        ResyncCase{"TwoFramesHeldInsideAnUnfinishedCandidateAreTakenInOrder",
                   Join({{0x00, 0x50}, test::ErrorReply(), {0x44}, test::ErrorReply()}),
                   {},
                   27,
                   {test::ErrorReply(), test::ErrorReply()}},
        ResyncCase{"FrameWithABadSumInsideAnUnfinishedCandidateIsDropped",
                   Join({{0x00, 0x51}, WithBadSum(test::ErrorReply())}),
                   {},
                   14}),
    [](const testing::TestParamInfo<ResyncCase>& info) { return std::string(info.param.name); });

TEST(SerialReceiver, TimeOutDropsAnAbandonedPartialFrame)
{
    const Bytes status = test::Status();
    SerialReceiver receiver;
    std::vector<ReceivedFrame> accepted;
    receiver.Feed(std::span(status).first(15), accepted);
    // Fifteen of the 27 status bytes are held, so the timer should run.
    EXPECT_TRUE(receiver.TimerShouldRun());
    receiver.TimeOut(accepted);
    EXPECT_TRUE(accepted.empty());
    EXPECT_EQ(receiver.HeldBytes(), 0u);
    EXPECT_FALSE(receiver.TimerShouldRun());

    // The rest of the abandoned frame is noise; the next whole frame still comes through.
    receiver.Feed(std::span(status).subspan(15), accepted);
    EXPECT_TRUE(accepted.empty());
    // A fresh whole copy still comes through, so the dropped tail left nothing held that could
    // swallow it.
    receiver.Feed(status, accepted);
    EXPECT_EQ(BytesOf(accepted), std::vector<Bytes>{status});
}

TEST(SerialReceiver, TimerRunsOnlyWhileBytesAreHeld)
{
    SerialReceiver receiver;
    std::vector<ReceivedFrame> accepted;
    EXPECT_FALSE(receiver.TimerShouldRun());
    // A lone 0x42 cannot start a frame, so it is dropped at once and nothing is held.
    receiver.Feed(Bytes{0x42}, accepted);
    EXPECT_FALSE(receiver.TimerShouldRun());
    // A start byte and a known code make a candidate, which is held and needs the timer.
    receiver.Feed(Bytes{0x00, 0x51}, accepted);
    EXPECT_TRUE(receiver.TimerShouldRun());
    receiver.Feed(Bytes{0x80}, accepted);
    EXPECT_TRUE(receiver.TimerShouldRun());
    // Reset empties the held bytes; it takes no output vector, so unlike TimeOut it cannot hand
    // back frames.
    receiver.Reset();
    EXPECT_FALSE(receiver.TimerShouldRun());
    receiver.Feed(test::ErrorReply(), accepted);
    // A whole frame fed in one call is taken and leaves nothing held.
    EXPECT_FALSE(receiver.TimerShouldRun());
    EXPECT_EQ(accepted.size(), 1u);
}

}  // namespace
}  // namespace orvek
