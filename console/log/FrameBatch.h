#pragma once

#include "session/Schema.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvek {

// Frames copied out of the window's hands for a thread that writes them: a record per frame
// and one buffer for every frame's bytes, so that a batch of thousands is a few allocations.
class FrameBatch {
public:
    void append(const StoredFrame& frame);
    void clear();

    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    // What the batch holds on the heap for its frames.
    std::size_t memoryBytes() const { return m_bytes.size() + m_records.size() * sizeof(Record); }

    // The frame's bytes stay valid until the batch changes.
    template <typename Visit>
    void forEach(Visit&& visit) const
    {
        std::size_t begin = 0;
        for (const Record& record : m_records) {
            visit(StoredFrame{
                record.timeMs, record.direction, record.link, {m_bytes.data() + begin, record.end - begin}});
            begin = record.end;
        }
    }

private:
    struct Record {
        std::int64_t timeMs;
        std::size_t end;  // in m_bytes
        Direction direction;
        LinkKind link;
    };

    std::vector<Record> m_records;
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace orvek
