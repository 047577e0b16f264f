#pragma once

#include <cstdint>
#include <string_view>

namespace orvek {

// How a field's value is written: the same way the decoded line writes it.
enum class FieldFormat : std::uint8_t {
    Hex,            // the bytes as hexadecimal digits
    Unsigned,       // decimal, big-endian
    Signed,         // 32-bit signed decimal, big-endian
    Grouped,        // decimal with an apostrophe between groups of three digits
    TwoDigits,      // decimal, at least two digits
    Text,           // 8-bit characters up to the first zero byte
    Outcome,        // 0 "Eseguito", any other value "NON eseguito"
    ResendOutcome,  // 9 "Fine procedura!", otherwise as Outcome
    GpsAnswer,      // 0 "GPS non ha risposto", any other value "GPS risposto ok"
    ErrorType,      // the number and its error-type text
    Sign,           // 0 "+", any other value "-"
    Tenths,         // the value divided by 10, one decimal
    FreeMemory,     // grouped, or tenths of a percent when the Totale before it is 100001 or more
    NotShown,       // carried by the frame but not part of the decoded line
};

// One field of a frame: where it lies and how it is shown. A size of 0 runs to the end of
// the payload.
struct FieldLayout {
    std::uint16_t offset;
    std::uint8_t size;
    std::string_view name;
    FieldFormat format;
};

}  // namespace orvek
