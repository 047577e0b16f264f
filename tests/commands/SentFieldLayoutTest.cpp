#include "commands/Catalogue.h"
#include "commands/Payload.h"
#include "commands/SentFieldLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <variant>

namespace orvek {
namespace {

// Each dialog field typed with a value of its own: the layout must find that value at the
// field's place in the message the command builds, and cover the payload exactly.
TEST(SentFieldLayout, PlacesEveryDialogFieldWhereTheMessageCarriesIt)
{
    for (const Command& command : Catalogue()) {
        SCOPED_TRACE(std::string(command.caption));
        const auto layout = SentFieldLayout(static_cast<std::uint8_t>(command.number));
        if (command.kind == CommandKind::SetClock) {
            const auto message = SetClockMessage({2024, 5, 5, 14, 7, 9});
            ASSERT_EQ(layout.size(), message.size() - 1);
            EXPECT_EQ(layout.back().offset + layout.back().size, message.size() + 2);
            continue;
        }
        const auto typed = [&](std::string_view name) -> std::uint32_t {
            std::uint32_t value = 0;
            for (const char c : name) value = value * 31 + static_cast<unsigned char>(c);
            return value;
        };
        const auto built = BuildMessage(command, [&](std::string_view name) { return std::to_string(typed(name) % 200); });
        ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(built));
        const auto& message = std::get<std::vector<std::uint8_t>>(built);
        std::size_t end = 3;
        for (const FieldLayout& field : layout) {
            EXPECT_EQ(field.offset, end) << field.name;
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < field.size; ++i) value = value << 8 | message.at(field.offset - 2 + i);
            // The constant byte has no dialog field; every other field carries what was typed.
            const bool constant = field.name == "Riservato";
            EXPECT_EQ(value, constant ? 0 : typed(field.name) % 200) << field.name;
            end = field.offset + field.size;
        }
        EXPECT_EQ(end, message.size() + 2);
    }
}

TEST(SentFieldLayout, SetClockReadsOneByteForEachPart)
{
    // (3) for 26-12-12, weekday 6, 10:30:00, as the console sends it (half the sum).
    const std::vector<std::uint8_t> frame{0x00, 0x03, 0x01, 0x1A, 0x0C, 0x0C, 0x06, 0x0A,
                                          0x1E, 0x00, 0x00, 0x00, 0x00, 0x32, 0x0D, 0x0A};
    const auto layout = SentFieldLayout(3);
    const auto hours = std::find_if(layout.begin(), layout.end(), [](const FieldLayout& f) { return f.name == "Ore"; });
    ASSERT_NE(hours, layout.end());
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < hours->size; ++i) value = value << 8 | frame.at(hours->offset + i);
    EXPECT_EQ(value, 10u);
}

}  // namespace
}  // namespace orvek
