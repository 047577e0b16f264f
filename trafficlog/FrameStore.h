#pragma once

#include "trafficlog/ChunkedArray.h"

#include <cstdint>
#include <span>

namespace orvek {

// The log's frames as compact records: time stamp, link and where the bytes lie, and apart from
// them the class bits, a byte a frame, which a filter by kind reads alone. Bytes go into 1 MiB
// chunks that a frame never straddles, records and classes into chunks of their own, so
// appending never copies what is held. About 17 bytes a frame besides its bytes.
class FrameStore {
public:
    static constexpr std::size_t kLargestFrame = 0xFFFF;
    // Links are the readers one window watches: a byte of the record tells them apart.
    static constexpr std::uint16_t kLastLink = 0xFF;

    // Gives back the frame's number; frames longer than kLargestFrame are cut there, and links
    // above kLastLink are kept as kLastLink.
    std::uint32_t append(std::int64_t msecsSinceEpoch, std::span<const std::uint8_t> frame, std::uint8_t frameClass,
                         std::uint16_t link = 0);
    void clear();

    std::size_t size() const { return m_records.size(); }
    std::span<const std::uint8_t> bytes(std::size_t frame) const;
    std::int64_t msecs(std::size_t frame) const { return m_records[frame].msecs; }
    std::uint8_t frameClass(std::size_t frame) const { return m_classes[frame]; }
    std::uint16_t link(std::size_t frame) const
    {
        return static_cast<std::uint16_t>((m_records[frame].place >> kLinkShift) & kLastLink);
    }
    // A received frame's decoded line folded away.
    bool collapsed(std::size_t frame) const { return (m_records[frame].place & kCollapsedBit) != 0; }
    void setCollapsed(std::size_t frame, bool collapsed);

    // Heap held, chunks not yet filled included.
    std::size_t memoryBytes() const;

private:
    static constexpr unsigned kByteChunkBits = 20;
    static constexpr std::size_t kByteChunkSize = std::size_t{1} << kByteChunkBits;

    struct Record {
        std::int64_t msecs;
        // Bits 25 and up: position of the first byte; 24: collapsed; 16 to 23: link; 0 to 15:
        // length.
        std::uint64_t place;
    };
    static constexpr unsigned kPositionShift = 25;
    static constexpr unsigned kLinkShift = 16;
    static constexpr std::uint64_t kCollapsedBit = std::uint64_t{1} << 24;

    ChunkedArray<Record> m_records;
    ChunkedArray<std::uint8_t> m_classes;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_byteChunks;
    std::size_t m_byteEnd = 0;  // position after the last frame's bytes
};

}  // namespace orvek
