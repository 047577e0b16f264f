/*
 * Parses a whole command-line text as one bounded number: anything std::from_chars leaves unread
 * makes it fail.
 */
#include "commands/NumberText.h"

#include <charconv>
#include <cmath>

namespace orvek {

std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t least, std::int64_t most)
{
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // A leading '+' or space fails because from_chars does not take them, while a leading '-' is
    // read; "12a" fails because ptr stops at 'a'.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    if (value < least || value > most) return std::nullopt;
    return value;
}

std::optional<double> ParseDecimal(std::string_view text, double least, double most)
{
    double value = 0;
    // The fixed format reads no exponent, so "1e3" stops at 'e' and fails; isfinite then rejects
    // any infinity or NaN that from_chars parses.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value) || value < least || value > most) return std::nullopt;
    return value;
}

}  // namespace orvek
