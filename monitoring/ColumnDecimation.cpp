/*
 * Turns timestamped samples into one summary per pixel column over a time range, keeping each
 * column's first, last, lowest and highest value. ColumnOf picks a sample's column, and
 * DecimateColumns walks the samples once while a cursor moves through the sorted link-down times
 * in step with them.
 */
#include "monitoring/ColumnDecimation.h"

#include <algorithm>

namespace orvek {

int ColumnOf(std::int64_t timeMs, std::int64_t fromMs, std::int64_t toMs, int columns)
{
    // An empty or reversed range puts every time in column 0 rather than dividing by zero.
    if (toMs <= fromMs) return 0;
    const double share = static_cast<double>(timeMs - fromMs) / static_cast<double>(toMs - fromMs);
    // Example: from 0 to 1000 over 10 columns, time 1000 gives share 1.0 and index 10, clamped to
    // 9, so the range's end lands in the last column.
    return std::clamp(static_cast<int>(share * columns), 0, columns - 1);
}

std::vector<PlotColumn> DecimateColumns(std::span<const StatusSample> samples, StatusQuantity quantity,
                                        std::int64_t fromMs, std::int64_t toMs, int columns,
                                        std::span<const std::int64_t> linkDownsMs)
{
    std::vector<PlotColumn> plot(static_cast<std::size_t>(std::max(columns, 0)));
    if (columns <= 0) return plot;
    auto nextLinkDown = linkDownsMs.begin();
    for (const StatusSample& sample : samples) {
        if (sample.receivedMs < fromMs || sample.receivedMs > toMs) continue;
        const std::optional<double> value = QuantityOf(sample, quantity);
        if (!value) continue;
        // The link went down since the sample before this one.
        bool afterLinkDown = false;
        // The cursor only moves forward, so link-down times and kept samples must both be in time
        // order; skipped samples consume no link-downs.
        while (nextLinkDown != linkDownsMs.end() && *nextLinkDown <= sample.receivedMs) {
            afterLinkDown = true;
            ++nextLinkDown;
        }
        PlotColumn& column = plot[static_cast<std::size_t>(ColumnOf(sample.receivedMs, fromMs, toMs, columns))];
        if (!column.filled) {
            // Only a column's first sample sets joinsPrevious; a link-down consumed by a later
            // sample in the same column does not break the line.
            column = {true, *value, *value, *value, *value, !afterLinkDown};
            continue;
        }
        column.last = *value;
        column.lowest = std::min(column.lowest, *value);
        column.highest = std::max(column.highest, *value);
    }
    return plot;
}

}  // namespace orvek
