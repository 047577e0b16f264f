/*
 * Checks that the field table (ReceivedFieldLayout, FrameFieldRows and FieldValueText) agrees with
 * DecodeFrame's decoded line. Each frame is built by test::Frame from a code, the fixed second
 * argument 7 and a payload. Field offsets count from the start of the frame, with the payload at
 * offset 3. A sweep over all 256 codes changes each field and each uncovered byte and watches the
 * line. The other tests pin row order, value formatting, the closing checksum and CR LF rows, and
 * frames too short for their fields.
 */
#include "decoding/DecodeFrame.h"
#include "decoding/FieldTable.h"
#include "protocol/Frame.h"
#include "tests/decoding/Frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvek {
namespace {

// The decoded line as read, without its tags.
std::string Plain(const std::string& markup)
{
    // Only the four listed prefixes open a tag, so any other '<' stays in the text.
    std::string text;
    bool inTag = false;
    for (std::size_t i = 0; i < markup.size(); ++i) {
        if (!inTag && (markup.compare(i, 2, "<B") == 0 || markup.compare(i, 3, "</B") == 0 ||
                       markup.compare(i, 5, "<FONT") == 0 || markup.compare(i, 6, "</FONT") == 0)) {
            inTag = true;
        }
        if (!inTag) text += markup[i];
        // The flag is cleared after the append test, so the closing '>' is dropped along with the
        // tag.
        if (inTag && markup[i] == '>') inTag = false;
    }
    return text;
}

// A payload long enough for every field of the code: its expected length, or 24 bytes for a
// code whose length is not checked.
std::size_t PayloadLength(std::uint8_t code)
{
    // A code with no expected length, or an expected length of 0, gets 24 bytes.
    const auto expected = ExpectedPayloadLength(code);
    return expected && *expected != 0 ? *expected : 24;
}

std::vector<std::uint8_t> FrameOf(std::uint8_t code, std::vector<std::uint8_t> payload)
{
    return test::Frame(code, 7, std::move(payload));
}

// Every code: a code has payload fields exactly when it has a decoded line; a field changes
// the line exactly when it is shown; bytes that no field covers never change it; and a
// shown field's value appears in the line as the line writes it.
TEST(FieldTable, AgreesWithDecodeFrameForEveryCode)
{
    for (int value = 0; value < 256; ++value) {
        const auto code = static_cast<std::uint8_t>(value);
        SCOPED_TRACE("code " + std::to_string(value));
        const std::size_t length = PayloadLength(code);
        const std::vector<std::uint8_t> zeros(length, 0);
        const std::string base = DecodeFrame(FrameOf(code, zeros)).line;
        const auto layout = ReceivedFieldLayout(code);
        EXPECT_EQ(base.empty(), layout.empty());
        if (layout.empty()) continue;

        // This is indexed by frame offset, so it needs length + 3 entries to hold the header and
        // the payload.
        std::vector<bool> covered(length + 3, false);
        for (const FieldLayout& field : layout) {
            SCOPED_TRACE(std::string(field.name));
            // A size of 0 is still changed as one byte, so the check can see whether the field is
            // shown.
            const std::size_t size = field.size == 0 ? 1 : field.size;
            ASSERT_LE(field.offset + size, length + 3);
            std::vector<std::uint8_t> changed = zeros;
            for (std::size_t i = 0; i < size; ++i) {
                covered[field.offset + i] = true;
                // Successive values 0x41, 0x42 and so on are nonzero, so every byte of a
                // multi-byte field differs from the zero base.
                changed[field.offset - 3 + i] = static_cast<std::uint8_t>(0x41 + i);
            }
            const bool shown = field.format != FieldFormat::NotShown;
            EXPECT_EQ(DecodeFrame(FrameOf(code, changed)).line != base, shown);
        }
        for (std::size_t offset = 3; offset < length + 3; ++offset) {
            // If the layout's last field has size 0, this check is skipped for every byte of the
            // code.
            if (covered[offset] || layout.back().size == 0) continue;
            std::vector<std::uint8_t> changed = zeros;
            changed[offset - 3] = 0x5A;
            EXPECT_EQ(DecodeFrame(FrameOf(code, changed)).line, base) << "byte at offset " << offset;
        }

        // A varied payload, small enough that the free-memory reply keeps its count form.
        std::vector<std::uint8_t> varied(length);
        // Bytes run from 1 to 60 and are never 0. For example, i = 9 gives 63 % 60 = 3, so the
        // byte is 4.
        for (std::size_t i = 0; i < length; ++i) varied[i] = static_cast<std::uint8_t>(1 + (i * 7) % 60);
        const std::vector<std::uint8_t> frame = FrameOf(code, varied);
        // Tags are stripped, so a value split by markup can still be found.
        const std::string plain = Plain(DecodeFrame(frame).line);
        for (const FieldLayout& field : layout) {
            if (field.format == FieldFormat::NotShown) continue;
            const std::string value = FieldValueText(field, frame);
            EXPECT_NE(plain.find(value), std::string::npos) << field.name << " = " << value << " in " << plain;
        }
    }
}

TEST(FieldTable, RowsCoverTheWholeFrameInOrder)
{
    // Rows 0 to 2 are the header, 3 to 14 the twelve payload fields, 15 the checksum and 16 the CR
    // LF. Payload bytes 0, 1, 0xE2, 0x40 give 0x0001E240 = 123456, and bytes 1, 0x2C give 300.
    const auto frame = FrameOf(80, {24, 5, 6, 14, 7, 9, 0, 0, 1, 2, 0, 1, 0xE2, 0x40, 0, 0, 0, 3, 1, 0x2C, 1, 0xAA, 0xBB});
    const auto rows = FrameFieldRows(frame, ReceivedFieldLayout(80));
    std::size_t next = 0;
    for (const FieldRow& row : rows) {
        EXPECT_EQ(row.offset, next) << row.name;
        // Each row must start where the previous one ended, with no gap or overlap.
        next = row.offset + row.size;
    }
    EXPECT_EQ(next, frame.size());
    ASSERT_EQ(rows.size(), 3u + 12u + 2u);
    EXPECT_EQ(rows[1].value, "80");
    EXPECT_EQ(rows[2].value, "7");
    EXPECT_EQ(rows[10].name, "Transp.ID");
    EXPECT_EQ(rows[10].value, "123456");
    EXPECT_EQ(rows[12].value, "300");
    EXPECT_EQ(rows[14].value, "AABB");
    EXPECT_EQ(rows[15].name, "Checksum");
    EXPECT_EQ(rows[16].value, "0D0A");
}

// One case: the payload for a code, which row to read, and the text it must show.
struct ValueCase {
    const char* name;
    std::uint8_t code;
    std::vector<std::uint8_t> payload;
    std::size_t row;  // index among the rows
    std::string value;
};

class FieldValues : public testing::TestWithParam<ValueCase> {};

TEST_P(FieldValues, ShowAsTheLineDoes)
{
    const ValueCase& c = GetParam();
    const auto frame = FrameOf(c.code, c.payload);
    const auto rows = FrameFieldRows(frame, ReceivedFieldLayout(c.code));
    ASSERT_LT(c.row, rows.size());
    EXPECT_EQ(rows[c.row].value, c.value);
}

// With a total of 100000 (0x0186A0), a free value of 500 shows as a count. With a total of 100001,
// a free value of 0x0355 = 853 shows as 85.3%. Bytes FF FF FF FE read as signed give -2, volt byte
// 126 shows as 12.6, and the firmware text stops at its zero byte. Each case's name becomes its
// test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldValues,
    testing::Values(ValueCase{"ErrorType", 255, {3, 1, 0}, 4, "1 Checksum errato"},
                    ValueCase{"ErrorTypeBeyondTable", 255, {3, 7, 0}, 4, "7 "},
                    ValueCase{"Grouped", 130, {0, 1, 0x86, 0xA0, 0, 0, 0, 1}, 3, "100'000"},
                    ValueCase{
                        "FreeCountedUpToTheLargestCountedTotal", 130, {0, 1, 0x86, 0xA0, 0, 0, 1, 0xF4}, 4, "500"},
                    ValueCase{"FreeInTenthsOfAPercent", 130, {0, 1, 0x86, 0xA1, 0, 0, 3, 0x55}, 4, "85.3%"},
                    ValueCase{"ResendFinished", 138, {9}, 3, "Fine procedura!"},
                    ValueCase{"Volt", 81, {24, 5, 5, 1, 2, 3, 0, 0, 0, 9, 1, 50, 1, 5, 126, 0, 23, 1}, 14, "12.6"},
                    ValueCase{"NegativeTransponder", 83, {0xFF, 0xFF, 0xFF, 0xFE}, 3, "-2"},
                    ValueCase{"FirmwareText", 129, {'V', 'e', 'r', ':', ' ', '7', '.', '0', 0, 'x'}, 3, "Ver: 7.0"},
                    // Code 85 may come short: the missing field shows "?" and nothing past the
                    // payload is read.
                    ValueCase{"ShortContact", 85, {1, 2}, 3, "?"}),
    [](const testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

TEST(FieldTable, NineByteFrameEndsWithItsChecksumAndCrLf)
{
    const auto frame = FrameOf(134, {});
    ASSERT_EQ(frame.size(), 9u);
    const auto rows = FrameFieldRows(frame, ReceivedFieldLayout(134));
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[rows.size() - 2].name, "Checksum");
    EXPECT_EQ(rows[rows.size() - 2].offset, 3u);
    // With an empty payload, the checksum row starts right after the three header bytes.
    EXPECT_EQ(rows[rows.size() - 2].value, "141");
    EXPECT_EQ(rows.back().name, "Fine (CR LF)");
    EXPECT_EQ(rows.back().value, "0D0A");
}

TEST(FieldTable, ShortFramesKeepInsideTheirBytes)
{
    // Three bytes, header only, with code 0x50 = 80. The twelve field rows are still listed, and
    // each shows "?".
    const std::vector<std::uint8_t> head{0x00, 0x50, 0x01};
    const auto rows = FrameFieldRows(head, ReceivedFieldLayout(80));
    ASSERT_EQ(rows.size(), 3u + 12u);
    for (std::size_t i = 3; i < rows.size(); ++i) EXPECT_EQ(rows[i].value, "?");
}

}  // namespace
}  // namespace orvek
