/*
 * Turns reads of received text into printed frame lines. Serial input is parsed as hexadecimal
 * into bytes and framed by the serial receiver, TCP input is framed as envelopes directly, and
 * either way completed frames collect in m_frames until Print turns them into lines and empties
 * it.
 */
#include "cli/TrafficDecoder.h"

#include <utility>

namespace orvek {

TrafficDecoder::TrafficDecoder(TrafficKind kind, FrameStyle style, TimeStampSource timeStamp)
    : m_kind(kind), m_style(style), m_timeStamp(std::move(timeStamp))
{
}

std::optional<std::string> TrafficDecoder::Feed(std::string_view text, std::vector<std::string>& lines)
{
    std::optional<std::string> error;
    if (m_kind == TrafficKind::SerialHex) {
        m_bytes.clear();
        error = m_hex.Feed(text, m_bytes);
        // The serial receiver still gets the bytes parsed before a hex error, so their frames are
        // printed.
        m_serial.Feed(m_bytes, m_frames);
    } else {
        m_tcp.Feed(text, m_frames);
    }
    Print(lines);
    return error;
}

std::optional<std::string> TrafficDecoder::Finish(std::vector<std::string>& lines)
{
    if (m_kind == TrafficKind::TcpEnvelopes) {
        m_droppedAtEnd = m_tcp.PendingBytes();
        m_tcp.Reset();
        return std::nullopt;
    }
    const std::size_t held = m_serial.HeldBytes();
    m_serial.TimeOut(m_frames);
    std::size_t taken = 0;
    for (const ReceivedFrame& frame : m_frames) taken += frame.bytes.size();
    // For example, 12 bytes held and one 8-byte frame taken by the time-out gives 4 dropped.
    m_droppedAtEnd = held - taken;
    Print(lines);
    return m_hex.Finish();
}

void TrafficDecoder::Print(std::vector<std::string>& lines)
{
    if (m_frames.empty()) return;
    // Every frame of one read was read at the same moment.
    const std::string timeStamp = m_style == FrameStyle::Log ? m_timeStamp() : std::string();
    for (const ReceivedFrame& frame : m_frames) {
        for (std::string& line : FrameLines(frame, m_style, timeStamp)) lines.push_back(std::move(line));
        if (m_showFields) {
            for (std::string& line : FieldTableLines(frame.bytes)) lines.push_back(std::move(line));
        }
    }
    m_frames.clear();
}

}  // namespace orvek
