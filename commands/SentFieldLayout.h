#pragma once

#include "protocol/FieldLayout.h"

#include <cstdint>
#include <span>

namespace orvek {

// The payload fields of a command frame with this code, from the catalogue's payload items
// (the set-clock command's seven bytes for code 3); empty for a code without a payload.
std::span<const FieldLayout> SentFieldLayout(std::uint8_t code);

}  // namespace orvek
