#pragma once

#include "monitoring/StatusSample.h"

#include <cstdint>
#include <span>
#include <vector>

namespace orvek {

// What a plot needs of the samples that fall in one pixel column: the first and last value in
// time order (to join the neighbours) and the lowest and highest (the column's vertical line).
// Drawing these gives the same pixels as a line through every sample, whatever their number.
// A column whose first sample came after the link went down is not joined to the one before:
// the line shows a gap where nothing could be reported.
struct PlotColumn {
    bool filled = false;
    double first = 0;
    double last = 0;
    double lowest = 0;
    double highest = 0;
    bool joinsPrevious = true;
};

// samples in arrival order; the time range [fromMs, toMs] spread over columns pixel columns.
// Samples outside the range, or without the quantity, are left out. linkDownsMs: when the link
// went down, in time order; the line breaks between two samples with one of them in between.
std::vector<PlotColumn> DecimateColumns(std::span<const StatusSample> samples, StatusQuantity quantity,
                                        std::int64_t fromMs, std::int64_t toMs, int columns,
                                        std::span<const std::int64_t> linkDownsMs = {});

// The column of a time in that range: 0 to columns - 1, the range's end in the last one.
int ColumnOf(std::int64_t timeMs, std::int64_t fromMs, std::int64_t toMs, int columns);

}  // namespace orvek
