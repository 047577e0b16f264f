#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvek {

enum class LinkHealthState : std::uint8_t { Down, Connecting, Up };

// How one reader link stands at a given moment, as the readers' table shows it.
struct ReaderHealthRow {
    LinkHealthState state = LinkHealthState::Down;
    bool hasBeenUp = false;  // Connecting after this is a reconnection
    std::string downReason;  // why the link last went down, UTF-8; empty when it never did
    std::optional<std::int64_t> upSinceMs;
    std::uint32_t reconnections = 0;  // times it came up again after the first
    double framesPerSecond = 0;
    std::uint64_t checksumMismatches = 0;
    std::optional<std::int64_t> lastFrameAgeMs;
    std::string firmware;                 // the last firmware reply's text, UTF-8
    std::vector<std::uint8_t> readerIds;  // seen on this link, ascending
    std::optional<double> clockDriftSeconds;
    std::uint64_t passings = 0;
    std::uint64_t lostPassings = 0;
    bool silent = false;  // up, and no frame for longer than the caller's limit
};

// Follows one reader link: its state changes and the frames it brings. Callers pass every
// time in ms (the PC's clock, ms since the epoch); nothing here reads a clock.
//
// The frame rate counts frames in tenth-of-a-second slots over the last kRateWindow and divides
// by that window, or by the time since the link came up (since the first frame when no link
// event came) when that is shorter, but never by less than a second: a link that has just come
// up does not show a burst of three frames as thirty a second.
class ReaderHealth {
public:
    static constexpr std::chrono::milliseconds kRateWindow{5000};

    void LinkConnecting();
    void LinkUp(std::int64_t atMs);
    // reason: the window's words for why, empty when it was closed on purpose.
    void LinkDown(std::string reason);

    // Frames whose checksum does not match are counted, and lend neither reader ID nor firmware.
    void AddFrame(std::span<const std::uint8_t> frame, bool checksumMatches, std::int64_t receivedMs);

    void SetClockDrift(std::optional<double> seconds);
    void SetPassings(std::uint64_t passings, std::uint64_t lostPassings);

    ReaderHealthRow Snapshot(std::int64_t nowMs, std::chrono::milliseconds silentAfter) const;

private:
    static constexpr std::int64_t kSlotMs = 100;
    static constexpr std::size_t kRateSlots = kRateWindow.count() / kSlotMs;

    struct RateSlot {
        std::int64_t index = -1;  // receivedMs / kSlotMs
        std::uint32_t frames = 0;
    };

    double FramesPerSecond(std::int64_t nowMs) const;

    LinkHealthState m_state = LinkHealthState::Down;
    std::string m_downReason;
    std::optional<std::int64_t> m_upSinceMs;
    std::optional<std::int64_t> m_rateSinceMs;
    std::uint32_t m_ups = 0;
    std::uint64_t m_checksumMismatches = 0;
    std::optional<std::int64_t> m_lastFrameMs;
    std::string m_firmware;
    std::array<bool, 256> m_readerIdSeen{};
    std::array<RateSlot, kRateSlots> m_rateSlots{};
    std::optional<double> m_clockDriftSeconds;
    std::uint64_t m_passings = 0;
    std::uint64_t m_lostPassings = 0;
};

}  // namespace orvek
