#pragma once

#include "trafficlog/ChunkedArray.h"

#include <cstddef>
#include <cstdint>

namespace orvek {

// The frames a filter shows: their numbers in log order, 4 bytes each (the top bit tells a
// frame of two rows), and every kBlock entries the row at which that block starts, so that a
// row is found with a binary search over blocks and a short scan inside one.
class FrameIndex {
public:
    static constexpr std::size_t kBlock = 256;

    void clear();
    // frame: above every frame appended so far; rows: 1 or 2.
    void append(std::uint32_t frame, int rows);

    std::size_t size() const { return m_entries.size(); }
    std::uint32_t frameAt(std::size_t position) const { return m_entries[position] & kFrameMask; }
    int rowsAt(std::size_t position) const { return (m_entries[position] & kTwoRows) ? 2 : 1; }
    int rowCount() const { return m_rowCount; }

    // A frame's line count changed (its decoded line folded or unfolded).
    void setRows(std::size_t position, int rows);
    // Every frame's line count again, from rowsOf(frame).
    template <typename RowsOf>
    void recount(RowsOf rowsOf)
    {
        m_rowCount = 0;
        for (std::size_t position = 0; position < m_entries.size(); ++position) {
            if (position % kBlock == 0) m_blockRows[position / kBlock] = static_cast<std::uint32_t>(m_rowCount);
            const int rows = rowsOf(frameAt(position));
            m_entries[position] = rows == 2 ? (frameAt(position) | kTwoRows) : frameAt(position);
            m_rowCount += rows;
        }
    }

    // The first row of the shown frame at position.
    int firstRowOf(std::size_t position) const;
    // The position of the shown frame that holds row (0 <= row < rowCount()).
    std::size_t positionOfRow(int row) const;
    // The position of frame, or of the first shown frame after it (size() when none).
    std::size_t lowerBound(std::uint32_t frame) const;

    std::size_t memoryBytes() const { return m_entries.capacityBytes() + m_blockRows.capacityBytes(); }

private:
    static constexpr std::uint32_t kTwoRows = 0x8000'0000u;
    static constexpr std::uint32_t kFrameMask = 0x7FFF'FFFFu;

    ChunkedArray<std::uint32_t> m_entries;
    ChunkedArray<std::uint32_t, 12> m_blockRows;  // first row of each block
    int m_rowCount = 0;
};

}  // namespace orvek
