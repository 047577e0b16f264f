/*
 * Feeds text to TcpReceiver, which finds envelopes between braces, decodes the text inside and
 * splits the decoded bytes into reader frames. Golden streams are cut at every point and read in
 * one-character and 1000-character pieces. Each run must give the same frames and leave
 * PendingBytes at zero. The table covers stray text, blanks, several frames per envelope, bad
 * character groups, unknown codes, wrong lengths and bad sums. Later tests check kPendingCap, the
 * limit on text waiting for its closing brace, and Reset.
 */
#include "protocol/TcpReceiver.h"

#include "protocol/Envelope.h"
#include "tests/protocol/TestFrames.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orvek {
namespace {

using test::Bytes;
using test::Join;

std::vector<Bytes> BytesOf(const std::vector<ReceivedFrame>& frames)
{
    std::vector<Bytes> bytes;
    for (const ReceivedFrame& frame : frames) bytes.push_back(frame.bytes);
    return bytes;
}

std::vector<Bytes> FeedInReads(std::string_view text, std::size_t readSize)
{
    TcpReceiver receiver;
    std::vector<ReceivedFrame> accepted;
    for (std::size_t at = 0; at < text.size(); at += readSize) receiver.Feed(text.substr(at, readSize), accepted);
    // Every stream fed through here ends on a closing brace, so nothing may stay pending.
    EXPECT_EQ(receiver.PendingBytes(), 0u);
    return BytesOf(accepted);
}

std::string Envelopes(const std::vector<Bytes>& frames)
{
    std::string text;
    for (const Bytes& frame : frames) text += EncodeEnvelope(frame);
    return text;
}

// Firmware text whose sum is 0x0D0A, so its checksum field ends in CR LF too.
Bytes FirmwareWithCrLfInField()
{
    // The sum is 0x81 + 0x01 + 49 * 0x41 + 0x17 = 129 + 1 + 3185 + 23 = 3338 = 0x0D0A, so the
    // four-byte field ends in CR LF just before the real CR LF.
    Bytes payload(49, 'A');
    payload.push_back(0x17);
    return test::ReaderFrame(0x81, 1, payload);
}

Bytes FirmwareWithCrLfInText()
{
    // In the golden stream this frame has an envelope to itself and must come out whole.
    // kCutFirmware below follows another frame in its envelope and is cut at its CR LF.
    const std::string text = "ZTB v2.17\r\nbuild 0421";
    return test::ReaderFrame(0x81, 1, Bytes(text.begin(), text.end()));
}

const std::vector<Bytes> kGoldenFrames{test::Passing(),
                                       test::Status(),
                                       test::ClockWithCrLf(),
                                       test::ErrorReply(),
                                       test::Firmware(),
                                       FirmwareWithCrLfInText(),
                                       FirmwareWithCrLfInField(),
                                       test::ReaderFrame(0x53, 1, {0x00, 0x0D, 0x0A, 0x00}),
                                       test::ReaderFrame(0x89, 3, test::Payload(10, 0x00))};

TEST(TcpReceiver, GoldenStreamGivesTheSameFramesHoweverTheReadsAreCut)
{
    const std::string stream = Envelopes(kGoldenFrames);
    // Confirms the premise of FirmwareWithCrLfInField, without which the golden stream would not
    // cover a field ending in CR LF.
    ASSERT_EQ(ChecksumField(FirmwareWithCrLfInField()), 0x0D0Au);

    TcpReceiver whole;
    std::vector<ReceivedFrame> accepted;
    whole.Feed(stream, accepted);
    ASSERT_EQ(BytesOf(accepted), kGoldenFrames);
    for (const ReceivedFrame& frame : accepted) EXPECT_TRUE(frame.ChecksumMatches());

    // Cuts fall inside envelopes, on braces and between characters of one four-character group.
    for (std::size_t split = 1; split < stream.size(); ++split) {
        SCOPED_TRACE(split);
        TcpReceiver receiver;
        std::vector<ReceivedFrame> parts;
        receiver.Feed(std::string_view(stream).substr(0, split), parts);
        receiver.Feed(std::string_view(stream).substr(split), parts);
        EXPECT_EQ(BytesOf(parts), kGoldenFrames);
        EXPECT_EQ(receiver.PendingBytes(), 0u);
    }
    EXPECT_EQ(FeedInReads(stream, 1), kGoldenFrames);
}

TEST(TcpReceiver, EnvelopeCutAtTheReadBoundaryIsKept)
{
    std::vector<Bytes> frames;
    // Every third frame is a passing frame and the rest are status reports.
    for (int i = 0; i < 80; ++i) frames.push_back(i % 3 == 0 ? test::Passing() : test::Status());
    const std::string stream = Envelopes(frames);
    ASSERT_GT(stream.size(), 2000u);
    // Character 999 is the last of the first 1000-character read; since it is not a brace, that
    // read ends inside an envelope.
    ASSERT_NE(stream[999], '}');
    EXPECT_EQ(FeedInReads(stream, 1000), frames);
}

struct EnvelopeCase {
    const char* name;
    std::string text;
    std::vector<Bytes> expected;

    friend void PrintTo(const EnvelopeCase& c, std::ostream* os) { *os << c.name; }
};

class TcpEnvelopeTest : public testing::TestWithParam<EnvelopeCase> {};

TEST_P(TcpEnvelopeTest, FindsTheFramesOfEachEnvelope)
{
    TcpReceiver receiver;
    std::vector<ReceivedFrame> accepted;
    receiver.Feed(GetParam().text, accepted);
    EXPECT_EQ(BytesOf(accepted), GetParam().expected);
    EXPECT_EQ(receiver.PendingBytes(), 0u);
}

// Eleven bytes with CR LF after the text ZTB2; the expected result keeps the first nine, up to and
// including that CR LF.
const Bytes kCutFirmware = Join({{0x00, 0x81, 0x01}, Bytes{'Z', 'T', 'B', '2', 0x0D, 0x0A, 'v', '2'}});

// A (11) reply, whose length is not fixed, and a status report after it.
const Bytes kAutoSendReply{0x00, 0x8B, 0x01, 0x00, 0x00, 0x00, 0x00, 0x8C, 0x0D, 0x0A};
const Bytes kStatusAfterIt = Join(
    {{0x00, 0x51, 0x01},
     Bytes{0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31},
     {0x00, 0x00, 0x03, 0x2B, 0x0D, 0x0A}});

const Bytes kNoiseWithKnownCode{0x00, 0xB4, 0x01, 0x00, 0x00, 0x00, 0x00, 0xB5, 0x0D, 0x0A};

Bytes WithBadSum(Bytes frame)
{
    frame[frame.size() - 3] ^= 0x01;
    return frame;
}

// Each row is the whole text for one Feed call and the frames it must give. Lengths count both
// braces: the exact-cap row has 17 + 4078 + 1 = 4096 characters and is taken, and the next has
// 4097 and gives nothing. Bodies of 15 or 18 characters, neither a multiple of four, or a group
// with three pad characters, yield no frame.
INSTANTIATE_TEST_SUITE_P(
    Table, TcpEnvelopeTest,
    testing::Values(
        EnvelopeCase{"PaddedEnvelopeThenAnother",
                     Envelopes({test::Passing(), test::Status()}),
                     {test::Passing(), test::Status()}},
        EnvelopeCase{"StrayTextAroundEnvelopes",
                     "hello}" + EncodeEnvelope(test::Status()) + "AAUBAAAAAw0K\r\n" +
                         EncodeEnvelope(test::ErrorReply()) + " bye",
                     {test::Status(), test::ErrorReply()}},
        EnvelopeCase{"BlanksInsideAnEnvelope", "{AP8B BQEA\r\nAAAB Bg0K}", {test::ErrorReply()}},
        EnvelopeCase{"TwoFramesInOneEnvelope",
                     EncodeEnvelope(Join({test::Status(), test::ErrorReply()})),
                     {test::Status(), test::ErrorReply()}},
        EnvelopeCase{
            "StrayBytesBeforeTheFrame", EncodeEnvelope(Join({{0x7F, 0x33}, test::ErrorReply()})), {test::ErrorReply()}},
        EnvelopeCase{"UnknownCodeBeforeAFrame",
                     EncodeEnvelope(Join({test::ReaderFrame(0xB4, 1, {0x01}), test::ErrorReply()})),
                     {test::ErrorReply()}},
        EnvelopeCase{"UnknownCodeOnly", EncodeEnvelope(test::ReaderFrame(0xB4, 1, {0x01, 0x02, 0x03})), {}},
        EnvelopeCase{"PassingOf33Bytes", EncodeEnvelope(test::ReaderFrame(0x50, 1, test::Payload(24, 0x10))), {}},
        EnvelopeCase{"FrameCutShort", EncodeEnvelope(test::Prefix(test::Status(), 24)), {}},
        EnvelopeCase{"FirmwareWithCrLfAfterAnotherFrameIsCut",
                     EncodeEnvelope(Join({test::Status(), kCutFirmware})),
                     {test::Status(), test::Prefix(kCutFirmware, 9)}},
        EnvelopeCase{"RestartsAtAnOpeningBraceInsideAnEnvelope",
                     "{AAUB{" + EncodeEnvelope(test::Status()).substr(1),
                     {test::Status()}},
        EnvelopeCase{"NoFixedLengthReplyThenAStatusReport",
                     "{AIsBAAAAAIwNCgBRASAhIiMkJSYnKCkqKywtLi8wMQAAAysNCg==}",
                     {kAutoSendReply, kStatusAfterIt}},
        EnvelopeCase{"NoiseWithAKnownCodeGivesWayToTheFrameAfterIt",
                     EncodeEnvelope(Join({kNoiseWithKnownCode, test::Status()})),
                     {test::Status()}},
        EnvelopeCase{"WholeFrameWithABadSumIsKeptWhole",
                     EncodeEnvelope(WithBadSum(FirmwareWithCrLfInField())),
                     {WithBadSum(FirmwareWithCrLfInField())}},
        EnvelopeCase{"NoFixedLengthFrameWithABadSumBeforeABadFrameIsKept",
                     EncodeEnvelope(Join({{0x00, 0x81, 0x01, 'Z'}, WithBadSum(test::Status())})),
                     {Join({{0x00, 0x81, 0x01, 'Z'}, WithBadSum(test::Status())})}},
        EnvelopeCase{"WholeFrameMustStartWithTheStartByte",
                     EncodeEnvelope(Bytes{0x7F, 0xFF, 0x01, 0x05, 0x01, 0x00, 0x00, 0x00, 0x01, 0x06, 0x0D, 0x0A}),
                     {}},
        EnvelopeCase{"ThreePadsInAGroup", "{AAUBAAAAAw0KA===}", {}},
        EnvelopeCase{"ValidCharactersNoMultipleOfFour", "{AP8BBQEAAAABBg0}", {}},
        EnvelopeCase{"EmptyEnvelope", "{}", {}},
        EnvelopeCase{
            "EnvelopeOfExactlyTheCap", "{AP8BBQEAAAABBg0K" + std::string(4078, ' ') + "}", {test::ErrorReply()}},
        EnvelopeCase{"EnvelopeOneCharacterPastTheCap", "{AP8BBQEAAAABBg0K" + std::string(4079, ' ') + "}", {}},
        EnvelopeCase{"StatusCutToNineBytesWithTheirSum",
                     EncodeEnvelope(Bytes{0x00, 0x51, 0x01, 0x00, 0x00, 0x00, 0x52, 0x0D, 0x0A}),
                     {}},
        EnvelopeCase{"EighteenValidCharacters", "{AP8BBQEAAAABBg0KAA}", {}}),
    [](const testing::TestParamInfo<EnvelopeCase>& info) { return std::string(info.param.name); });

TEST(TcpReceiver, TextWaitingForItsBraceIsCapped)
{
    TcpReceiver receiver;
    std::vector<ReceivedFrame> accepted;
    const std::string read(1000, 'A');
    receiver.Feed("{", accepted);
    for (int i = 0; i < 1000; ++i) {
        receiver.Feed(read, accepted);
        // The cap holds after every read even though a million characters arrive with no closing
        // brace.
        ASSERT_LE(receiver.PendingBytes(), TcpReceiver::kPendingCap);
    }
    // The brace that closes the dropped text is stray; the next envelope comes through.
    receiver.Feed("AAAA}" + EncodeEnvelope(test::Status()), accepted);
    EXPECT_EQ(BytesOf(accepted), std::vector<Bytes>{test::Status()});
    EXPECT_EQ(receiver.PendingBytes(), 0u);
}

TEST(TcpReceiver, EnvelopeLongerThanTheCapIsDroppedHoweverTheReadsAreCut)
{
    // kPendingCap characters plus two braces exceed the cap; the text is fed both in one read and
    // in 1000-character reads.
    const std::string tooLong = "{" + std::string(TcpReceiver::kPendingCap, 'A') + "}";
    const std::string text = tooLong + EncodeEnvelope(test::ErrorReply());
    EXPECT_EQ(FeedInReads(text, text.size()), std::vector<Bytes>{test::ErrorReply()});
    EXPECT_EQ(FeedInReads(text, 1000), std::vector<Bytes>{test::ErrorReply()});
}

TEST(TcpReceiver, TextDroppedAtTheCapStaysDroppedUntilTheNextBrace)
{
    const std::string status = EncodeEnvelope(test::Status());
    TcpReceiver receiver;
    std::vector<ReceivedFrame> accepted;
    // A status envelope without its closing brace, then 3000 letters; with the next 2000 the text
    // waiting for a brace is dropped.
    receiver.Feed(status.substr(0, status.size() - 1) + std::string(3000, 'A'), accepted);
    receiver.Feed(std::string(2000, 'A'), accepted);
    EXPECT_EQ(receiver.PendingBytes(), 0u);
    receiver.Feed("}", accepted);
    // The lone brace closes nothing kept, so no part of the dropped envelope is decoded.
    EXPECT_TRUE(accepted.empty());
    EXPECT_EQ(receiver.PendingBytes(), 0u);
}

TEST(TcpReceiver, ResetDropsTheEnvelopeWaiting)
{
    const std::string envelope = EncodeEnvelope(test::Status());
    TcpReceiver receiver;
    std::vector<ReceivedFrame> accepted;
    receiver.Feed(envelope.substr(0, 10), accepted);
    EXPECT_EQ(receiver.PendingBytes(), 10u);
    // Reset discards the ten pending characters.
    receiver.Reset();
    EXPECT_EQ(receiver.PendingBytes(), 0u);
    // The rest of the first envelope has a closing brace but no opening one, so it gives nothing;
    // the whole envelope after it does.
    receiver.Feed(envelope.substr(10), accepted);
    receiver.Feed(envelope, accepted);
    EXPECT_EQ(BytesOf(accepted), std::vector<Bytes>{test::Status()});
}

}  // namespace
}  // namespace orvek
