#include "decoding/DecodeFrame.h"
#include "decoding/Markup.h"
#include "tests/decoding/Frames.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orvek {
namespace {

using test::Frame;

// The plain line is written apart from the markup line, with every tag left out by its
// writer: for every code, whole and cut short, it must read as the markup line with its tags
// taken out. A tag written as text would show here as a difference.
TEST(PlainLine, ReadsAsTheMarkupLineWithoutTags)
{
    std::mt19937 random(12);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string reused;
    for (int code = 0; code < 256; ++code) {
        for (std::size_t length = 0; length <= 32; ++length) {
            std::vector<std::uint8_t> payload(length);
            for (auto& value : payload) value = static_cast<std::uint8_t>(byte(random));
            const auto frame = Frame(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(byte(random)), payload);
            SCOPED_TRACE(testing::Message() << "code " << code << ", payload of " << length);
            const std::string expected = markup::PlainText(DecodeFrame(frame).line);
            DecodePlainLine(frame, reused);
            ASSERT_EQ(reused, expected);
            // Cut before its checksum, as a frame read from a damaged file may be.
            const std::span<const std::uint8_t> cut(frame.data(), 3 + length);
            DecodePlainLine(cut, reused);
            ASSERT_EQ(reused, markup::PlainText(DecodeFrame(cut).line));
        }
    }
}

TEST(PlainLine, FirmwareTextReadsAsTheLogShowsIt)
{
    std::vector<std::uint8_t> text = test::Bytes("ZTB <B>Ver:</B> 7.02 <i>");
    text.push_back(0);
    std::string line;
    DecodePlainLine(Frame(129, 1, text), line);
    EXPECT_EQ(line, "(1)Firmware ID(1)  Ver:\"ZTB Ver: 7.02 <i>\"");
}

TEST(PlainLine, ShortFrameHasNoLine)
{
    std::string line = "left from before";
    const std::vector<std::uint8_t> frame = {0x00, 0x50};
    DecodePlainLine(frame, line);
    EXPECT_EQ(line, "");
}

}  // namespace
}  // namespace orvek
