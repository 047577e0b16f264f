/*
 * Keeps the shown frames and the row where each block of kBlock entries begins. append and setRows
 * keep those block starts up to date, firstRowOf and positionOfRow turn positions into rows and
 * back through the block starts, and lowerBound binary-searches frame numbers, which relies on
 * append's ascending order.
 */
#include "trafficlog/FrameIndex.h"

namespace orvek {

void FrameIndex::clear()
{
    m_entries.clear();
    m_blockRows.clear();
    m_rowCount = 0;
}

void FrameIndex::append(std::uint32_t frame, int rows)
{
    // The first entry of each block records the rows before it. For example, entry 256 starts
    // block 1 at the row count of entries 0 to 255.
    if (m_entries.size() % kBlock == 0) m_blockRows.push_back(static_cast<std::uint32_t>(m_rowCount));
    m_entries.push_back(rows == 2 ? (frame | kTwoRows) : frame);
    m_rowCount += rows;
}

void FrameIndex::setRows(std::size_t position, int rows)
{
    const int change = rows - rowsAt(position);
    if (change == 0) return;
    m_entries[position] = rows == 2 ? (frameAt(position) | kTwoRows) : frameAt(position);
    // Only later blocks move, because the block holding position starts before it.
    for (std::size_t block = position / kBlock + 1; block < m_blockRows.size(); ++block)
        m_blockRows[block] = static_cast<std::uint32_t>(static_cast<int>(m_blockRows[block]) + change);
    m_rowCount += change;
}

int FrameIndex::firstRowOf(std::size_t position) const
{
    const std::size_t block = position / kBlock;
    int row = static_cast<int>(m_blockRows[block]);
    // At most kBlock - 1 entries are scanned after the block's recorded start.
    for (std::size_t at = block * kBlock; at < position; ++at) row += rowsAt(at);
    return row;
}

std::size_t FrameIndex::positionOfRow(int row) const
{
    // The last block that starts at or before row.
    std::size_t low = 0;
    std::size_t high = m_blockRows.size();
    // Binary search for the last block whose start is ≤ row. If block starts are 0, 300 and 560
    // and row is 400, it picks block 1.
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        if (static_cast<int>(m_blockRows[middle]) <= row)
            low = middle;
        else
            high = middle;
    }
    std::size_t position = low * kBlock;
    int first = static_cast<int>(m_blockRows[low]);
    // Walks forward while the next entry still starts at or before row, and stops at the last
    // entry.
    while (position + 1 < m_entries.size() && first + rowsAt(position) <= row) {
        first += rowsAt(position);
        ++position;
    }
    return position;
}

std::size_t FrameIndex::lowerBound(std::uint32_t frame) const
{
    std::size_t low = 0;
    std::size_t high = m_entries.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        // Correct only because frame numbers are appended in ascending order.
        if (frameAt(middle) < frame)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

}  // namespace orvek
