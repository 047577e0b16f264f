#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvek {

// Numbers typed on a command line: the whole text must be the number, within [least, most].

// Whole decimal number; nullopt for anything else.
std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t least, std::int64_t most);

// Decimal number with an optional fraction; nullopt for anything else.
std::optional<double> ParseDecimal(std::string_view text, double least, double most);

}  // namespace orvek
