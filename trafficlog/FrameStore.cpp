/*
 * Packs frames into large byte chunks. Each record's 64-bit place word holds the byte position,
 * the link, the collapsed bit and the length, so bytes, link and collapsed can each read their
 * field from one word. The classes are kept in a parallel array.
 */
#include "trafficlog/FrameStore.h"

#include <algorithm>
#include <cstring>

namespace orvek {

std::uint32_t FrameStore::append(std::int64_t msecsSinceEpoch, std::span<const std::uint8_t> frame,
                                 std::uint8_t frameClass, std::uint16_t link)
{
    // Longer frames are cut to kLargestFrame.
    const std::size_t length = std::min(frame.size(), kLargestFrame);
    std::size_t offset = m_byteEnd & (kByteChunkSize - 1);
    // A frame that would cross into the next chunk starts there instead.
    if (offset + length > kByteChunkSize) {
        // The tail of the old chunk stays unused, so a frame's bytes always form one contiguous
        // span.
        m_byteEnd += kByteChunkSize - offset;
        offset = 0;
    }
    const std::size_t chunk = m_byteEnd >> kByteChunkBits;
    // A chunk is allocated only when the write position reaches a chunk that does not exist yet.
    if (chunk == m_byteChunks.size()) m_byteChunks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kByteChunkSize));
    if (length > 0) std::memcpy(m_byteChunks[chunk].get() + offset, frame.data(), length);
    const std::uint64_t place =
        std::uint64_t{m_byteEnd} << kPositionShift | std::uint64_t{std::min(link, kLastLink)} << kLinkShift | length;
    m_byteEnd += length;
    m_records.push_back({msecsSinceEpoch, place});
    m_classes.push_back(frameClass);
    // The new frame's number is its index in m_records.
    return static_cast<std::uint32_t>(m_records.size() - 1);
}

void FrameStore::clear()
{
    m_records.clear();
    m_classes.clear();
    // Swapping with an empty vector frees every byte chunk.
    std::vector<std::unique_ptr<std::uint8_t[]>>().swap(m_byteChunks);
    m_byteEnd = 0;
}

std::span<const std::uint8_t> FrameStore::bytes(std::size_t frame) const
{
    const std::uint64_t place = m_records[frame].place;
    const std::size_t position = place >> kPositionShift;
    const std::uint8_t* chunk = m_byteChunks[position >> kByteChunkBits].get();
    return {chunk + (position & (kByteChunkSize - 1)), static_cast<std::size_t>(place & 0xFFFF)};
}

void FrameStore::setCollapsed(std::size_t frame, bool collapsed)
{
    std::uint64_t& place = m_records[frame].place;
    // Only the collapsed bit changes, so the position, link and length stay as they were.
    place = collapsed ? (place | kCollapsedBit) : (place & ~kCollapsedBit);
}

std::size_t FrameStore::memoryBytes() const
{
    return m_records.capacityBytes() + m_classes.capacityBytes() + m_byteChunks.size() * kByteChunkSize;
}

}  // namespace orvek
