/*
 * Checks the two helpers that build an outgoing reader frame: ReaderIdFromText turns a decimal
 * field into a one-byte reader id, and BuildFrame wraps a message and that id into framed bytes
 * with a checksum. The golden rows show the frame layout. It is a zero start byte, the message's
 * first byte, the reader id, the rest of the message, a four-byte big-endian field holding half
 * the byte sum, then CR LF. A last test pins the envelope text for one built frame.
 */
#include "protocol/SentFrame.h"

#include "protocol/Envelope.h"
#include "tests/protocol/TestFrames.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orvek {
namespace {

using test::Bytes;

// One row of the reader id table; name only labels the generated test and its printed parameter.
struct ReaderIdCase {
    const char* name;
    std::string text;
    std::uint8_t expected;

    friend void PrintTo(const ReaderIdCase& c, std::ostream* os) { *os << c.name; }
};

class ReaderIdTest : public testing::TestWithParam<ReaderIdCase> {};

TEST_P(ReaderIdTest, TakesTheLowEightBitsOfADecimalNumber)
{
    // Values outside a byte keep their low eight bits, as 300 gives 44 and -1 gives 255. Text
    // outside the 32-bit signed range, empty text, a leading blank, a sign alone, two signs,
    // trailing characters or hex all give 1.
    EXPECT_EQ(ReaderIdFromText(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderIdTest,
                         testing::Values(ReaderIdCase{"One", "1", 1}, ReaderIdCase{"Max", "250", 250},
                                         ReaderIdCase{"Zero", "0", 0}, ReaderIdCase{"AboveAByte", "300", 44},
                                         ReaderIdCase{"MinusOne", "-1", 255}, ReaderIdCase{"Plus", "+7", 7},
                                         ReaderIdCase{"Int32Max", "2147483647", 255},
                                         ReaderIdCase{"Int32Min", "-2147483648", 0},
                                         ReaderIdCase{"PastInt32", "2147483648", 1},
                                         ReaderIdCase{"BelowInt32", "-2147483649", 1}, ReaderIdCase{"Empty", "", 1},
                                         ReaderIdCase{"Letters", "abc", 1}, ReaderIdCase{"TrailingText", "12x", 1},
                                         ReaderIdCase{"Blank", " 5", 1}, ReaderIdCase{"SignOnly", "-", 1},
                                         ReaderIdCase{"TwoSigns", "+-5", 1}, ReaderIdCase{"Hex", "0x10", 1}),
                         [](const testing::TestParamInfo<ReaderIdCase>& info) { return std::string(info.param.name); });

// The field's text may come as part of a longer string: only the view's characters count.
TEST(ReaderIdFromText, ReadsOnlyItsView)
{
    const std::string_view text = "123 250x";
    // Only the characters 1 and 2 are read; reading past the view would pick up the 3 and give
    // 123.
    EXPECT_EQ(ReaderIdFromText(text.substr(0, 2)), 12);
    EXPECT_EQ(ReaderIdFromText(text.substr(4, 3)), 250);
}

struct BuildCase {
    const char* name;
    Bytes message;
    std::uint8_t readerId;
    Bytes frame;
    std::uint32_t sum;

    friend void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }
};

class BuildFrameTest : public testing::TestWithParam<BuildCase> {};

TEST_P(BuildFrameTest, CarriesHalfTheSum)
{
    const BuildCase& c = GetParam();
    const SentFrame frame = BuildFrame(c.message, c.readerId);
    EXPECT_EQ(frame.bytes, c.frame);
    // The reported sum is the full byte sum, while the field inside the bytes is half of it
    // rounded down. In EvenSum262, 0xFF + 0x01 + 0x05 + 0x01 = 262 gives the field 0x83 = 131, and
    // 263 in the odd row gives 131 too.
    EXPECT_EQ(frame.sum, c.sum);
}

// In CountEightGivesSixteenBytes the frame is 1 start byte + 8 message bytes + 1 reader id + 4
// field bytes + CR LF = 16. Its sum 3 + 44 + 24 + 12 + 11 + 10 + 9 + 8 + 7 = 128 gives the field
// 0x40.
INSTANTIATE_TEST_SUITE_P(
    Golden, BuildFrameTest,
    testing::Values(BuildCase{"ReadClock", {0x05}, 1, {0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x03, 0x0D, 0x0A}, 6},
                    BuildCase{"EvenSum262",
                              {0xFF, 0x05, 0x01, 0x00},
                              1,
                              {0x00, 0xFF, 0x01, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x83, 0x0D, 0x0A},
                              262},
                    BuildCase{"OddSum263LosesItsLowBit",
                              {0xFF, 0x05, 0x02, 0x00},
                              1,
                              {0x00, 0xFF, 0x01, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x83, 0x0D, 0x0A},
                              263},
                    BuildCase{"CountEightGivesSixteenBytes",
                              {0x03, 0x18, 0x0C, 0x0B, 0x0A, 0x09, 0x08, 0x07},
                              44,
                              {0x00, 0x03, 0x2C, 0x18, 0x0C, 0x0B, 0x0A, 0x09, 0x08, 0x07, 0x00, 0x00, 0x00, 0x40, 0x0D,
                               0x0A},
                              128},
                    BuildCase{"EveryFieldByteOfHalfTheSum", Bytes(140000, 0xFF), 0xFF,
                              [] {
                                  // Start byte, the first message byte, then the reader id 0xFF,
                                  // followed below by the other 139999 message bytes; all four
                                  // field bytes come out non-zero.
                                  Bytes frame{0x00, 0xFF, 0xFF};
                                  frame.insert(frame.end(), 139999, 0xFF);
                                  // 140001 * 255 = 35700255; half is 0x01105F0F.
                                  frame.insert(frame.end(), {0x01, 0x10, 0x5F, 0x0F, 0x0D, 0x0A});
                                  return frame;
                              }(),
                              35700255u}),
    [](const testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

TEST(BuildFrame, SendsTheGoldenEnvelope)
{
    // The built frame must encode to exactly this text, the same envelope format the TCP receiver
    // tests feed to TcpReceiver.
    EXPECT_EQ(EncodeEnvelope(BuildFrame(Bytes{0x05}, ReaderIdFromText("1")).bytes), "{AAUBAAAAAw0K}");
}

TEST(BuildFrame, EmptyMessageBuildsNoFrame)
{
    // An empty message gives no bytes and a zero sum, not a frame holding only a start byte,
    // reader id and CR LF.
    const SentFrame frame = BuildFrame(Bytes{}, 1);
    EXPECT_TRUE(frame.bytes.empty());
    EXPECT_EQ(frame.sum, 0u);
}

}  // namespace
}  // namespace orvek
