#include "protocol/SerialReceiver.h"

#include <algorithm>
#include <cstring>

namespace orvek {

namespace {

bool EndsInCrLf(std::span<const std::uint8_t> bytes, std::size_t end)
{
    return bytes[end - 2] == 0x0D && bytes[end - 1] == 0x0A;
}

// Length of the frame that the receiver would take from bytes[start] on, if it were held from
// there; 0 when none ends within bytes.
std::size_t FrameLengthFrom(std::span<const std::uint8_t> bytes, std::size_t start)
{
    if (bytes[start] != kStartByte) return 0;
    const std::optional<std::uint8_t> length = ExpectedPayloadLength(bytes[start + 1]);
    if (!length) return 0;
    if (*length != 0) {
        const std::size_t end = start + *length + kFrameOverhead;
        return end <= bytes.size() && EndsInCrLf(bytes, end) ? end - start : 0;
    }
    for (std::size_t end = start + kFrameOverhead; end <= bytes.size(); ++end) {
        if (EndsInCrLf(bytes, end)) return end - start;
    }
    return 0;
}

}  // namespace

// Resynchronisation policy. A frame must begin with the start byte, so a byte that arrives
// while nothing is held and is not 00 is dropped at once. The held bytes are a candidate
// frame that is dropped as soon as it cannot become one: its code is not in the length table,
// its code has a length L != 0 and its L + 9th byte is not the LF of a CR LF, or it reaches
// 81 bytes with no end. After a drop, only the candidate's start byte is given up: the bytes
// held after it are fed again, so the next 00 among them starts the next candidate and a
// frame that follows a stray byte is still found. A length of L != 0 ends the frame exactly
// after L + 9 bytes; L = 0 ends it at the first CR LF once 9 bytes are held. A candidate that
// ends with a checksum field other than its sum may be line noise that swallowed a real frame:
// it is dropped like any other when a later start byte among its bytes begins a frame whose
// field equals its sum; otherwise it is accepted and shown red. The idle time-out, counted by
// the caller from the last byte received, ends the candidate held: a frame among its bytes
// whose field equals its sum (a real frame that noise in front of it kept waiting) is taken,
// the first from the left and then the next after it; everything else held is dropped.

SerialReceiver::Verdict SerialReceiver::Judge()
{
    if (m_buffer[0] != kStartByte) return Verdict::Dropped;
    if (m_count < 2) return Verdict::Incomplete;
    if (m_count == 2) {
        const std::optional<std::uint8_t> length = ExpectedPayloadLength(m_buffer[1]);
        // A fixed length beyond the serial limit could never be held.
        if (!length || *length + kFrameOverhead > kSerialFrameLimit) return Verdict::Dropped;
        m_fixedLength = *length == 0 ? 0 : *length + kFrameOverhead;
        return Verdict::Incomplete;
    }

    const bool endsInCrLf = m_count >= kFrameOverhead && m_buffer[m_count - 2] == 0x0D && m_buffer[m_count - 1] == 0x0A;
    if (m_fixedLength != 0) {
        if (m_count == m_fixedLength) return endsInCrLf ? JudgeEnded() : Verdict::Dropped;
    } else if (endsInCrLf) {
        return JudgeEnded();
    }
    return m_count >= kSerialFrameLimit ? Verdict::Dropped : Verdict::Incomplete;
}

SerialReceiver::Verdict SerialReceiver::JudgeEnded() const
{
    const std::span<const std::uint8_t> held(m_buffer.data(), m_count);
    if (ChecksumMatches(held)) return Verdict::Accepted;
    for (std::size_t start = 1; start + kFrameOverhead <= m_count; ++start) {
        const std::size_t length = FrameLengthFrom(held, start);
        if (length != 0 && ChecksumMatches(held.subspan(start, length))) return Verdict::Dropped;
    }
    return Verdict::Accepted;
}

void SerialReceiver::Feed(std::span<const std::uint8_t> bytes, std::vector<ReceivedFrame>& accepted)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Bytes before the last one of a fixed-length frame can neither end nor break it.
        if (m_count >= 2 && m_fixedLength != 0) {
            const std::size_t run = std::min(m_fixedLength - 1 - m_count, bytes.size() - at);
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), run,
                        m_buffer.begin() + static_cast<std::ptrdiff_t>(m_count));
            m_count += run;
            at += run;
            if (at == bytes.size()) break;
        }
        Take(bytes[at++], accepted);
    }
}

void SerialReceiver::Take(std::uint8_t incoming, std::vector<ReceivedFrame>& accepted)
{
    m_buffer[m_count++] = incoming;
    const Verdict verdict = Judge();
    if (verdict == Verdict::Accepted) {
        Accept(accepted);
    } else if (verdict == Verdict::Dropped) {
        Resynchronise(accepted);
    }
}

void SerialReceiver::Accept(std::vector<ReceivedFrame>& accepted)
{
    accepted.push_back(ToReceivedFrame(std::span<const std::uint8_t>(m_buffer.data(), m_count)));
    m_count = 0;
}

void SerialReceiver::Resynchronise(std::vector<ReceivedFrame>& accepted)
{
    // Bytes still to be judged: those given back by dropped candidates. Held plus waiting
    // never exceed the frame limit, since each drop gives up one byte.
    std::array<std::uint8_t, kSerialFrameLimit> waiting;
    std::size_t first = 0;
    std::size_t last = 0;
    while (true) {
        // The held candidate was dropped: all but its start byte go in front of the waiting bytes.
        const std::size_t givenBack = m_count - 1;
        std::memmove(waiting.data() + givenBack, waiting.data() + first, last - first);
        std::copy_n(m_buffer.begin() + 1, givenBack, waiting.begin());
        last = givenBack + last - first;
        first = 0;
        m_count = 0;
        Verdict verdict = Verdict::Incomplete;
        while (first < last && verdict != Verdict::Dropped) {
            m_buffer[m_count++] = waiting[first++];
            verdict = Judge();
            if (verdict == Verdict::Accepted) Accept(accepted);
        }
        if (verdict != Verdict::Dropped) return;
    }
}

void SerialReceiver::TimeOut(std::vector<ReceivedFrame>& accepted)
{
    const std::span<const std::uint8_t> held(m_buffer.data(), m_count);
    for (std::size_t start = 0; start + kFrameOverhead <= held.size();) {
        const std::size_t length = FrameLengthFrom(held, start);
        if (length != 0 && ChecksumMatches(held.subspan(start, length))) {
            accepted.push_back(ToReceivedFrame(held.subspan(start, length)));
            start += length;
        } else {
            ++start;
        }
    }
    m_count = 0;
}

}  // namespace orvek
