/*
 * Checks the TCP envelope. EncodeEnvelope writes a frame as base64 between braces, DecodeEnvelope
 * reads text back into a caller's buffer, and DecodedCapacity sizes that buffer. Golden cases
 * check the exact text, its length and the round trip. Decode cases show how lenient reading is
 * about braces, stray characters and padding. The last tests check that decoding never writes past
 * its span and writes no part of an incomplete group.
 */
#include "protocol/Envelope.h"

#include "tests/protocol/TestFrames.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orvek {
namespace {

using test::Bytes;

// Nine-byte frame shared by the encode and decode tables.
const Bytes kReadClock{0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x03, 0x0D, 0x0A};

// Sizes the buffer with DecodedCapacity, then trims it to the count DecodeEnvelope reports, so a
// refused text gives an empty vector.
Bytes Decode(std::string_view text)
{
    Bytes out(DecodedCapacity(text));
    out.resize(DecodeEnvelope(text, out));
    return out;
}

struct EncodeCase {
    const char* name;
    Bytes frame;
    std::string envelope;

    friend void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }
};

class EncodeEnvelopeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeEnvelopeTest, GivesTheGoldenTextAndDecodesBack)
{
    const EncodeCase& c = GetParam();
    const std::string text = EncodeEnvelope(c.frame);
    EXPECT_EQ(text, c.envelope);
    // Four characters per started group of three bytes, plus the two braces: nine bytes give 12 +
    // 2 = 14, and ten give 16 + 2 = 18.
    EXPECT_EQ(text.size(), 4 * ((c.frame.size() + 2) / 3) + 2);
    EXPECT_EQ(Decode(text), c.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Golden, EncodeEnvelopeTest,
    testing::Values(
        EncodeCase{"ReadClockCommand", kReadClock, "{AAUBAAAAAw0K}"},
        EncodeCase{"ErrorReply",
                   {0x00, 0xFF, 0x01, 0x05, 0x01, 0x00, 0x00, 0x00, 0x01, 0x06, 0x0D, 0x0A},
                   "{AP8BBQEAAAABBg0K}"},
        EncodeCase{
            "TenBytesTwoPads", {0x00, 0x04, 0x01, 0x01, 0x00, 0x00, 0x00, 0x03, 0x0D, 0x0A}, "{AAQBAQAAAAMNCg==}"},
        EncodeCase{"ElevenBytesOnePad",
                   {0x00, 0x04, 0x01, 0x01, 0x02, 0x00, 0x00, 0x00, 0x04, 0x0D, 0x0A},
                   "{AAQBAQIAAAAEDQo=}"},
        EncodeCase{"AllSixtyFourCharacters",
                   {0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8B, 0x30, 0xD3, 0x8F, 0x41, 0x14, 0x93, 0x51,
                    0x55, 0x97, 0x61, 0x96, 0x9B, 0x71, 0xD7, 0x9F, 0x82, 0x18, 0xA3, 0x92, 0x59, 0xA7, 0xA2, 0x9A,
                    0xAB, 0xB2, 0xDB, 0xAF, 0xC3, 0x1C, 0xB3, 0xD3, 0x5D, 0xB7, 0xE3, 0x9E, 0xBB, 0xF3, 0xDF, 0xBF},
                   "{ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/}"},
        EncodeCase{"Empty", {}, "{}"}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

struct DecodeCase {
    const char* name;
    std::string text;
    Bytes expected;

    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

class DecodeEnvelopeTest : public testing::TestWithParam<DecodeCase> {};

// Decoding skips any character outside the alphabet, braces included.
TEST_P(DecodeEnvelopeTest, IsLenient) { EXPECT_EQ(Decode(GetParam().text), GetParam().expected); }

const Bytes kTenBytes{0x00, 0x04, 0x01, 0x01, 0x00, 0x00, 0x00, 0x03, 0x0D, 0x0A};

// Rules these cases fix. A count of valid characters that is not a multiple of four yields
// nothing. Unpadded envelopes run together. Decoding stops at the first padded group, so a second
// envelope after it is dropped. One pad anywhere in a group gives two bytes and two pads give one.
// Three or four pads cancel even what was decoded before them.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeEnvelopeTest,
    testing::Values(DecodeCase{"WithBraces", "{AAUBAAAAAw0K}", kReadClock},
                    DecodeCase{"WithoutBraces", "AAUBAAAAAw0K", kReadClock},
                    DecodeCase{"BlanksCrLfAndHighBytesAnywhere",
                               " {AA\r\nUB AAA\x80\xFF"
                               "AAw0K}\n",
                               kReadClock},
                    DecodeCase{"EmptyText", "", {}}, DecodeCase{"OnlyBraces", "{}", {}},
                    DecodeCase{"ThirteenValidCharacters", "{AAUBAAAAAw0KA}", {}},
                    DecodeCase{"TwoUnpaddedEnvelopesBackToBack", "{AAUBAAAAAw0K}{AAUBAAAAAw0K}",
                               test::Join({kReadClock, kReadClock})},
                    DecodeCase{"PaddedFirstEnvelopeHidesTheSecond", "{AAQBAQAAAAMNCg==}{AAUBAAAAAw0K}", kTenBytes},
                    DecodeCase{"OnePadAnywhereInTheGroupGivesTwoBytes", "A=AA", {0x00, 0x00}},
                    DecodeCase{"TwoPadsGiveOneByte", "/w==", {0xFF}},
                    DecodeCase{"ThreePadsCancelEverything", "{AAUBAAAAAw0K}A===", {}},
                    DecodeCase{"FourPadsCancelEverything", "AAUB====", {}}, DecodeCase{"SeparatorsOnly", "{ \r\n}", {}},
                    DecodeCase{"NulInsideTheBraces", std::string("{AAUB\0AAAAAw0K}", 15), kReadClock}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(DecodeEnvelope, NeverWritesPastTheOutput)
{
    Bytes buffer(12, 0xEE);
    // Nine bytes do not fit in eight: the call gives 0, and the four bytes past the span keep
    // their 0xEE.
    EXPECT_EQ(DecodeEnvelope("{AAUBAAAAAw0K}", std::span(buffer).first(8)), 0u);
    EXPECT_EQ(Bytes(buffer.begin() + 8, buffer.end()), Bytes(4, 0xEE));
    // Room for the bytes before the padding is enough.
    EXPECT_EQ(DecodeEnvelope("{/w==AAAA}", std::span(buffer).first(3)), 1u);
    // Only one byte is written, though DecodedCapacity would count the eight characters as six.
    EXPECT_EQ(buffer[0], 0xFF);
    buffer.assign(12, 0xEE);
    // A one-byte group with two bytes of room may or may not be taken; either way nothing past the
    // span is touched.
    EXPECT_LE(DecodeEnvelope("{/w==}", std::span(buffer).first(2)), 1u);
    EXPECT_EQ(Bytes(buffer.begin() + 2, buffer.end()), Bytes(10, 0xEE));
}

TEST(DecodeEnvelope, CharactersNoMultipleOfFourGiveNothingAndWriteNoPartialGroup)
{
    // Eighteen valid characters: four whole groups, then two left over that the room would fit.
    Bytes buffer(15, 0xEE);
    // The whole call yields 0, and the two leftover characters write nothing into the three bytes
    // past the first twelve.
    EXPECT_EQ(DecodeEnvelope("{AP8BBQEAAAABBg0KAA}", buffer), 0u);
    EXPECT_EQ(Bytes(buffer.begin() + 12, buffer.end()), Bytes(3, 0xEE));
}

TEST(DecodedCapacity, CountsThreeBytesPerFourValidCharacters)
{
    EXPECT_EQ(DecodedCapacity("{AAUBAAAAAw0K}"), 9u);
    // Pad characters count here: sixteen characters give 12, though this text decodes to ten
    // bytes. Three characters give 0.
    EXPECT_EQ(DecodedCapacity("{AAQBAQAAAAMNCg==}"), 12u);
    EXPECT_EQ(DecodedCapacity("{ABC}"), 0u);
}

}  // namespace
}  // namespace orvek
