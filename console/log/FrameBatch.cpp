/*
 * Appends each frame's bytes to the one shared buffer and records where they end, so forEach can
 * cut them back out in order.
 */
#include "console/log/FrameBatch.h"

namespace orvek {

void FrameBatch::append(const StoredFrame& frame, std::uint16_t readerLink)
{
    m_bytes.insert(m_bytes.end(), frame.bytes.begin(), frame.bytes.end());
    m_records.push_back({frame.timeMs, m_bytes.size(), frame.direction, frame.link, readerLink});
}

void FrameBatch::clear()
{
    m_records.clear();
    m_bytes.clear();
}

}  // namespace orvek
