#pragma once

#include "protocol/FieldLayout.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvek {

// The payload fields of a received frame with this code, in the order of their offsets;
// empty for a code without a decoded line.
std::span<const FieldLayout> ReceivedFieldLayout(std::uint8_t code);

// One row of a frame's field table.
struct FieldRow {
    std::size_t offset = 0;
    std::size_t size = 0;  // 0: the field lies beyond the frame's end
    std::string name;
    std::string value;  // as the decoded line writes it; "?" where the frame does not hold it
};

// Every part of frame, start byte through LF: the head (start byte, code, reader ID), the
// payload fields of payloadLayout, the payload bytes that no field covers, the checksum field
// and CR LF. frame must hold at least 3 bytes.
std::vector<FieldRow> FrameFieldRows(std::span<const std::uint8_t> frame, std::span<const FieldLayout> payloadLayout);

// The field's value as the decoded line writes it.
std::string FieldValueText(const FieldLayout& field, std::span<const std::uint8_t> frame);

}  // namespace orvek
