/*
 * Turns incoming link data into candidate command frames: raw serial bytes are gathered by
 * SerialCommandReader until a frame end is found, and TCP text is split into brace envelopes by
 * EnvelopeCommandReader and decoded. Both readers keep partial input between Feed calls and append
 * each finished frame to the caller's vector. Frame completion on serial depends on
 * CommandPayloadLength, which sizes a command's payload from the catalogue's field widths.
 */
#include "simulator/CommandFrameReader.h"

#include "commands/Catalogue.h"
#include "protocol/Envelope.h"
#include "protocol/Frame.h"

namespace orvek {

namespace {

constexpr std::uint8_t kGpsResetCode = 55;

bool EndsInCrLf(const FrameBytes& bytes)
{
    const std::size_t n = bytes.size();
    return n >= 2 && bytes[n - 2] == 0x0D && bytes[n - 1] == 0x0A;
}

}  // namespace

std::optional<std::size_t> CommandPayloadLength(std::uint8_t code)
{
    // Code 55 gets a fixed empty payload without a catalogue lookup.
    if (code == kGpsResetCode) return 0;
    const Command* command = FindCommand(code);
    if (command == nullptr) return std::nullopt;
    // The clock command's payload is a fixed seven bytes, whatever its catalogue items say.
    if (command->kind == CommandKind::SetClock) return 7;
    std::size_t length = 0;
    for (const PayloadItem& item : command->payload) {
        // Sums the field widths; for example items U8, U16 and U32 give 1 + 2 + 4 = 7.
        length += item.width == FieldWidth::U8 ? 1 : item.width == FieldWidth::U16 ? 2 : 4;
    }
    return length;
}

void SerialCommandReader::Feed(std::span<const std::uint8_t> bytes, std::vector<FrameBytes>& frames)
{
    for (const std::uint8_t byte : bytes) {
        // Nothing is held yet, so only a start byte can begin a frame.
        if (m_held.empty() && byte != kStartByte) continue;
        m_held.push_back(byte);
        if (m_held.size() >= kFrameOverhead && EndsInCrLf(m_held)) {
            const std::optional<std::size_t> length = CommandPayloadLength(m_held[1]);
            // An unknown code ends at its first CR LF; a known one only once the frame has reached
            // its payload length plus the fixed bytes, so an earlier CR LF inside the payload or
            // checksum keeps it held.
            if (!length || m_held.size() >= *length + kFrameOverhead) {
                frames.push_back(std::move(m_held));
                // A moved-from vector is left in an unspecified state, so it is cleared before
                // reuse.
                m_held.clear();
                continue;
            }
        }
        // A run reaching kLimit with no accepted end is discarded, and the next start byte begins
        // afresh.
        if (m_held.size() >= kLimit) m_held.clear();
    }
}

void SerialCommandReader::TimeOut(std::vector<FrameBytes>& frames)
{
    // What ends in CR LF is handed out even though it is short for its code, so the reader can
    // answer it; anything else held is dropped.
    if (m_held.size() >= kFrameOverhead && EndsInCrLf(m_held)) frames.push_back(std::move(m_held));
    m_held.clear();
}

void EnvelopeCommandReader::Feed(std::string_view text, std::vector<FrameBytes>& frames)
{
    for (const char c : text) {
        // A new opening brace restarts the envelope, discarding any text collected since the last
        // one.
        if (c == '{') {
            m_inside = true;
            m_pending.clear();
            continue;
        }
        if (!m_inside) continue;
        if (c != '}') {
            if (m_pending.size() < kLimit) {
                m_pending += c;
            } else {
                // An envelope that outgrows kLimit is abandoned; everything up to the next opening
                // brace is then skipped.
                m_inside = false;
                m_pending.clear();
            }
            continue;
        }
        m_inside = false;
        FrameBytes frame(DecodedCapacity(m_pending));
        // The buffer is sized for the largest decoding, then cut to the bytes actually decoded; a
        // result of zero bytes is not handed out.
        frame.resize(DecodeEnvelope(m_pending, frame));
        m_pending.clear();
        if (!frame.empty()) frames.push_back(std::move(frame));
    }
}

}  // namespace orvek
