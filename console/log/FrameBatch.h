#pragma once

#include "session/Schema.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace orvek {

// Frames copied out of the window's hands for a thread that writes them: a record per frame
// and one buffer for every frame's bytes, so that a batch of thousands is a few allocations.
class FrameBatch {
public:
    // readerLink: the frame's reader among the window's (see TrafficLogModel::setReaders).
    void append(const StoredFrame& frame, std::uint16_t readerLink = 0);
    void clear();

    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    // What the batch holds on the heap for its frames.
    std::size_t memoryBytes() const { return m_bytes.size() + m_records.size() * sizeof(Record); }

    // visit(frame) or visit(frame, readerLink); the frame's bytes stay valid until the batch
    // changes.
    template <typename Visit>
    void forEach(Visit&& visit) const
    {
        std::size_t begin = 0;
        for (const Record& record : m_records) {
            const StoredFrame frame{
                record.timeMs, record.direction, record.link, {m_bytes.data() + begin, record.end - begin}};
            if constexpr (std::is_invocable_v<Visit, const StoredFrame&, std::uint16_t>)
                visit(frame, record.readerLink);
            else
                visit(frame);
            begin = record.end;
        }
    }

private:
    struct Record {
        std::int64_t timeMs;
        std::size_t end;  // in m_bytes
        Direction direction;
        LinkKind link;
        std::uint16_t readerLink;
    };

    std::vector<Record> m_records;
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace orvek
