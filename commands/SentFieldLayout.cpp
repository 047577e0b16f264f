/*
 * Builds once, on first use, a table from all 256 message codes to the payload field layout of the
 * frame sent with that code. The labelled fields let a sent frame's bytes be shown by name.
 * Offsets come from each catalogue command's payload items, taken in order. Set-clock's seven
 * one-byte fields replace whatever its entry held after the catalogue pass.
 */
#include "commands/SentFieldLayout.h"

#include "commands/Catalogue.h"

#include <array>
#include <vector>

namespace orvek {

namespace {

// Payload bytes start at offset 3 of the frame.
constexpr std::uint16_t kPayloadOffset = 3;
constexpr std::uint8_t kSetClockCode = 3;

constexpr std::array kSetClockFields{
    FieldLayout{3, 1, "Anno (aa)", FieldFormat::Unsigned},    FieldLayout{4, 1, "Mese", FieldFormat::Unsigned},
    FieldLayout{5, 1, "Giorno", FieldFormat::Unsigned},       FieldLayout{6, 1, "Sett", FieldFormat::Unsigned},
    FieldLayout{7, 1, "Ore", FieldFormat::Unsigned},          FieldLayout{8, 1, "Minuti", FieldFormat::Unsigned},
    FieldLayout{9, 1, "Secondi", FieldFormat::Unsigned},
};

using Layouts = std::array<std::vector<FieldLayout>, 256>;

Layouts BuildLayouts()
{
    Layouts layouts;
    for (const Command& command : Catalogue()) {
        // The command number is cast to 8 bits to pick its slot.
        std::vector<FieldLayout>& fields = layouts[static_cast<std::uint8_t>(command.number)];
        std::uint16_t offset = kPayloadOffset;
        for (const PayloadItem& item : command.payload) {
            const std::uint8_t size = ByteCount(item.width);
            // A payload item without a field is the constant byte the reader expects there.
            const std::string_view name = item.fieldName.empty() ? std::string_view("Riservato") : item.fieldName;
            fields.push_back({offset, size, name, FieldFormat::Unsigned});
            // Items U8 then U16 give fields at 3 (one byte) and 4 (two bytes), leaving the next
            // offset at 6.
            offset = static_cast<std::uint16_t>(offset + size);
        }
    }
    layouts[kSetClockCode].assign(kSetClockFields.begin(), kSetClockFields.end());
    return layouts;
}

}  // namespace

std::span<const FieldLayout> SentFieldLayout(std::uint8_t code)
{
    // A function-local static is built on the first call, and the returned span points into it for
    // the rest of the program.
    static const Layouts layouts = BuildLayouts();
    return layouts[code];
}

}  // namespace orvek
