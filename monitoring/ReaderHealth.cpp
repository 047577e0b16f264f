/*
 * Keeps one reader link's health. Link events set the state and the up time. AddFrame counts every
 * frame into a ring of 100 ms slots and takes reader IDs and firmware from frames whose checksum
 * matches. The Set methods store figures worked out by the caller. Snapshot copies all of this
 * into a row at the caller's time and derives the rate, frame age, reconnections and silence from
 * it.
 */
#include "monitoring/ReaderHealth.h"

#include "decoding/DecodeFrame.h"
#include "decoding/FrameFields.h"

#include <algorithm>

namespace orvek {

namespace {

constexpr std::uint8_t kFirmwareReplyCode = 129;
constexpr std::int64_t kShortestRateSpanMs = 1000;

}  // namespace

void ReaderHealth::LinkConnecting()
{
    m_state = LinkHealthState::Connecting;
    m_upSinceMs.reset();
}

void ReaderHealth::LinkUp(std::int64_t atMs)
{
    // A repeated LinkUp keeps the first up time and is not counted again as a reconnection.
    if (m_state == LinkHealthState::Up) return;
    m_state = LinkHealthState::Up;
    m_upSinceMs = atMs;
    // The rate span restarts here, but the slot counts are kept, so frames from before the up
    // still count while they are inside the window.
    m_rateSinceMs = atMs;
    ++m_ups;
}

void ReaderHealth::LinkDown(std::string reason)
{
    m_state = LinkHealthState::Down;
    m_downReason = std::move(reason);
    m_upSinceMs.reset();
}

void ReaderHealth::AddFrame(std::span<const std::uint8_t> frame, bool checksumMatches, std::int64_t receivedMs)
{
    if (!m_rateSinceMs) m_rateSinceMs = receivedMs;
    // Only a later time moves it, so a frame with an older timestamp does not push the last-frame
    // time back.
    if (!m_lastFrameMs || receivedMs > *m_lastFrameMs) m_lastFrameMs = receivedMs;

    const std::int64_t slotIndex = receivedMs / kSlotMs;
    // The ring has 5000 / 100 = 50 slots. For example, receivedMs 12345 is slot index 123, at ring
    // position 23.
    RateSlot& slot = m_rateSlots[static_cast<std::size_t>(slotIndex % static_cast<std::int64_t>(kRateSlots))];
    // A frame older than what the slot holds now has left the window already.
    if (slot.index < slotIndex) slot = {slotIndex, 0};
    if (slot.index == slotIndex) ++slot.frames;

    if (!checksumMatches) {
        ++m_checksumMismatches;
        return;
    }
    if (frame.size() < FrameFields::kPayloadOffset) return;
    const FrameFields fields(frame);
    m_readerIdSeen[fields.ReaderId()] = true;
    if (fields.Code() == kFirmwareReplyCode) {
        if (auto firmware = DecodeFrame(frame).firmware) m_firmware = std::move(firmware->text);
    }
}

void ReaderHealth::SetClockDrift(std::optional<double> seconds) { m_clockDriftSeconds = seconds; }

void ReaderHealth::SetPassings(std::uint64_t passings, std::uint64_t lostPassings)
{
    m_passings = passings;
    m_lostPassings = lostPassings;
}

double ReaderHealth::FramesPerSecond(std::int64_t nowMs) const
{
    if (!m_rateSinceMs) return 0;
    const std::int64_t nowSlot = nowMs / kSlotMs;
    std::uint64_t frames = 0;
    for (const RateSlot& slot : m_rateSlots) {
        // Only slots from the last 50 indexes up to now count. Stale slots left in the ring are
        // skipped.
        if (slot.index <= nowSlot && slot.index > nowSlot - static_cast<std::int64_t>(kRateSlots))
            frames += slot.frames;
    }
    // For example, 3 frames with the link up 300 ms: the span clamps to 1000 ms, giving 3 frames a
    // second. After 8 s the span is 5000 ms.
    const std::int64_t spanMs = std::clamp(nowMs - *m_rateSinceMs, kShortestRateSpanMs, kRateWindow.count());
    return static_cast<double>(frames) * 1000.0 / static_cast<double>(spanMs);
}

ReaderHealthRow ReaderHealth::Snapshot(std::int64_t nowMs, std::chrono::milliseconds silentAfter) const
{
    ReaderHealthRow row;
    row.state = m_state;
    row.hasBeenUp = m_ups > 0;
    row.downReason = m_downReason;
    row.upSinceMs = m_upSinceMs;
    row.reconnections = m_ups > 0 ? m_ups - 1 : 0;
    row.framesPerSecond = FramesPerSecond(nowMs);
    row.checksumMismatches = m_checksumMismatches;
    if (m_lastFrameMs) row.lastFrameAgeMs = std::max<std::int64_t>(nowMs - *m_lastFrameMs, 0);
    row.firmware = m_firmware;
    for (std::size_t id = 0; id < m_readerIdSeen.size(); ++id) {
        if (m_readerIdSeen[id]) row.readerIds.push_back(static_cast<std::uint8_t>(id));
    }
    row.clockDriftSeconds = m_clockDriftSeconds;
    row.passings = m_passings;
    row.lostPassings = m_lostPassings;
    // Only LinkUp sets Up, and it sets m_upSinceMs at the same time, so the dereferences below
    // have a value.
    if (m_state == LinkHealthState::Up) {
        // Quiet since it came up counts as much as quiet since the last frame.
        const std::int64_t heardMs = std::max(*m_upSinceMs, m_lastFrameMs.value_or(*m_upSinceMs));
        row.silent = nowMs - heardMs > silentAfter.count();
    }
    return row;
}

}  // namespace orvek
