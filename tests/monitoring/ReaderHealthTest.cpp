/*
 * Drives ReaderHealth through link events, frames and caller-set figures, then checks the
 * ReaderHealthRow that Snapshot returns for a given now and silence limit. Each table case starts
 * from a fresh ReaderHealth, replays its calls in order and reads one snapshot, so results depend
 * only on the call order and the times passed in. Link state, reconnection counts and down reasons
 * come from LinkConnecting, LinkUp and LinkDown. Frame rate, last-frame age, silence, reader IDs,
 * firmware and checksum mismatches come from AddFrame. Drift and passing counts are set directly
 * and read back unchanged.
 */
#include "monitoring/ReaderHealth.h"
#include "tests/decoding/Frames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvek {
namespace {

using namespace std::chrono_literals;

// Silence limit passed to every Snapshot; the age, silence and rate numbers below are worked
// against it.
constexpr auto kSilentAfter = 5s;

// One recorded link call; atMs is read only for Up and reason only for Down.
struct LinkEvent {
    enum Kind { Connecting, Up, Down } kind;
    std::int64_t atMs;
    std::string reason;
};

// Builders for the three kinds; fields a kind does not use are left at zero or empty.
LinkEvent Attempt() { return {LinkEvent::Connecting, 0, ""}; }
LinkEvent UpAt(std::int64_t atMs) { return {LinkEvent::Up, atMs, ""}; }
LinkEvent DownFor(std::string reason) { return {LinkEvent::Down, 0, std::move(reason)}; }

// Expected snapshot fields after replaying events; in these cases upSinceMs is empty whenever the
// link is not up.
struct StateCase {
    std::string name;
    std::vector<LinkEvent> events;
    LinkHealthState state;
    bool hasBeenUp;
    std::optional<std::int64_t> upSinceMs;
    std::uint32_t reconnections;
    std::string downReason;
};

TEST(ReaderHealth, LinkStatesAndReconnections)
{
    // Rules these cases pin down. Reconnections counts each up that follows a down, so three ups
    // with two downs give 2. A second up with no down between counts nothing and keeps the first
    // upSinceMs. hasBeenUp stays true once set. The last down reason survives a later reconnect,
    // and a down with an empty reason replaces it with empty.
    const std::vector<StateCase> cases = {
        {"never connected", {}, LinkHealthState::Down, false, std::nullopt, 0, ""},
        {"first attempt under way", {Attempt()}, LinkHealthState::Connecting, false, std::nullopt, 0, ""},
        {"up", {Attempt(), UpAt(1000)}, LinkHealthState::Up, true, 1000, 0, ""},
        {"first attempt refused",
         {Attempt(), DownFor("rifiutato")},
         LinkHealthState::Down,
         false,
         std::nullopt,
         0,
         "rifiutato"},
        {"lost and back: the reason stays",
         {Attempt(), UpAt(1000), DownFor("perso"), Attempt(), UpAt(5000)},
         LinkHealthState::Up,
         true,
         5000,
         1,
         "perso"},
        {"reconnecting after a loss",
         {UpAt(1000), DownFor("perso"), Attempt()},
         LinkHealthState::Connecting,
         true,
         std::nullopt,
         0,
         "perso"},
        {"up three times",
         {UpAt(1000), DownFor("perso"), UpAt(2000), DownFor("chiuso dal lettore"), UpAt(3000)},
         LinkHealthState::Up,
         true,
         3000,
         2,
         "chiuso dal lettore"},
        {"a repeated up is one up", {UpAt(1000), UpAt(2000)}, LinkHealthState::Up, true, 1000, 0, ""},
        {"closed here after a failure",
         {UpAt(1000), DownFor("perso"), DownFor("")},
         LinkHealthState::Down,
         true,
         std::nullopt,
         0,
         ""},
    };
    for (const StateCase& test : cases) {
        SCOPED_TRACE(test.name);
        ReaderHealth health;
        // Events are applied in table order; the switch maps each kind to its ReaderHealth call.
        for (const LinkEvent& event : test.events) {
            switch (event.kind) {
                case LinkEvent::Connecting:
                    health.LinkConnecting();
                    break;
                case LinkEvent::Up:
                    health.LinkUp(event.atMs);
                    break;
                case LinkEvent::Down:
                    health.LinkDown(event.reason);
                    break;
            }
        }
        // Every case reads the snapshot at 10000 ms, later than any event time in the table.
        const ReaderHealthRow row = health.Snapshot(10'000, kSilentAfter);
        EXPECT_EQ(row.state, test.state);
        EXPECT_EQ(row.hasBeenUp, test.hasBeenUp);
        EXPECT_EQ(row.upSinceMs, test.upSinceMs);
        EXPECT_EQ(row.reconnections, test.reconnections);
        EXPECT_EQ(row.downReason, test.downReason);
    }
}

// A run of frames evenly spaced from firstFrameMs, an optional up time, and the rate expected at
// nowMs.
struct RateCase {
    std::string name;
    std::optional<std::int64_t> upAtMs;
    std::int64_t firstFrameMs;
    int frames;
    std::int64_t intervalMs;
    std::int64_t nowMs;
    double framesPerSecond;
};

TEST(ReaderHealth, FrameRateOverTheLastSeconds)
{
    // The numbers fit a rate taken over the last five seconds, divided by the time covered and by
    // at least one second. Half the window quiet has frames 100 to 10000 read at 12500, so the 25
    // frames after 7500 over 5 s give 5. With no up, frames 1000 to 3000 are 21 over the 2 s since
    // the first frame, giving 10.5. The flood puts 50000 frames at 0 and reads at 10, giving 50000
    // over one second.
    const std::vector<RateCase> cases = {
        {"no frame", 0, 0, 0, 100, 3000, 0},
        {"ten a second for ten seconds", 0, 100, 100, 100, 10'000, 10},
        {"up two seconds: divided by two", 0, 100, 20, 100, 2000, 10},
        {"just up: divided by one second at least", 0, 10, 3, 10, 300, 3},
        {"quiet for the last five seconds", 0, 100, 20, 100, 8000, 0},
        {"half the window quiet", 0, 100, 100, 100, 12'500, 5},
        {"no link event: counted from the first frame", std::nullopt, 1000, 21, 100, 3000, 10.5},
        {"a flood", 0, 0, 50'000, 0, 10, 50'000},
        {"a frame stamped after now waits", 0, 1000, 1, 0, 900, 0},
    };
    for (const RateCase& test : cases) {
        SCOPED_TRACE(test.name);
        ReaderHealth health;
        if (test.upAtMs) health.LinkUp(*test.upAtMs);
        const auto frame = test::Frame(0x51, 1, {});
        // Frame i is stamped firstFrameMs + i * intervalMs; an interval of 0 stacks every frame on
        // one time.
        for (int i = 0; i < test.frames; ++i) health.AddFrame(frame, true, test.firstFrameMs + i * test.intervalMs);
        EXPECT_NEAR(health.Snapshot(test.nowMs, kSilentAfter).framesPerSecond, test.framesPerSecond, 1e-9);
    }
}

// Optional frame time, whether the link goes down after coming up, and the expected age and silent
// flag.
struct QuietCase {
    std::string name;
    std::optional<std::int64_t> lastFrameMs;
    bool down;
    std::int64_t nowMs;
    std::optional<std::int64_t> ageMs;
    bool silent;
};

TEST(ReaderHealth, LastFrameAgeAndSilence)
{
    // Every case comes up at 1000 and is silent past 5 s.
    const std::vector<QuietCase> cases = {
        {"no frame yet, up a moment", std::nullopt, false, 2000, std::nullopt, false},
        {"no frame since it came up", std::nullopt, false, 6001, std::nullopt, true},
        {"a recent frame", 6000, false, 7000, 1000, false},
        {"exactly the limit is not longer", 2000, false, 7000, 5000, false},
        {"past the limit", 2000, false, 7001, 5001, true},
        {"a frame from before it came up counts from the up", 500, false, 5500, 5000, false},
        {"down is never silent", 2000, true, 100'000, 98'000, false},
    };
    for (const QuietCase& test : cases) {
        SCOPED_TRACE(test.name);
        ReaderHealth health;
        // The frame is added before LinkUp(1000), so a case can stamp it earlier than the up: the
        // frame at 500 read at 5500 reports an age of 5000 from the frame itself and is not
        // silent.
        if (test.lastFrameMs) health.AddFrame(test::Frame(0x51, 1, {}), true, *test.lastFrameMs);
        health.LinkUp(1000);
        if (test.down) health.LinkDown("perso");
        const ReaderHealthRow row = health.Snapshot(test.nowMs, kSilentAfter);
        // Silence needs more than the limit: an age of 5000 is not silent, 5001 is. With no frame,
        // silence counts from the up at 1000, so 6001 is silent while the age stays empty.
        EXPECT_EQ(row.lastFrameAgeMs, test.ageMs);
        EXPECT_EQ(row.silent, test.silent);
    }
}

TEST(ReaderHealth, ReaderIdsAndFirmwareComeFromSoundFramesOnly)
{
    ReaderHealth health;
    health.LinkUp(0);
    health.AddFrame(test::Frame(0x51, 3, {}), true, 10);
    health.AddFrame(test::Frame(0x51, 1, {}), true, 20);
    health.AddFrame(test::Frame(0x51, 3, {}), true, 30);
    // Ten characters: the nine of text and a trailing NUL; the firmware read back compares equal
    // to the nine characters.
    health.AddFrame(test::Frame(129, 1, test::Bytes(std::string("Ver: 7.02", 10))), true, 40);
    // A flipped bit must not show as a reader or a firmware that do not exist.
    health.AddFrame(test::Frame(0x51, 9, {}), false, 50);
    health.AddFrame(test::Frame(129, 1, test::Bytes(std::string("Ver: 9.99", 10))), false, 60);
    health.AddFrame(std::vector<std::uint8_t>{0x00, 0x51}, true, 70);  // too short to name a reader

    const ReaderHealthRow row = health.Snapshot(1000, kSilentAfter);
    // Readers 3, 1, 3 give the sorted list {1, 3} with no repeat; reader 9 and firmware 9.99
    // arrive only in unsound frames and do not appear.
    EXPECT_EQ(row.readerIds, (std::vector<std::uint8_t>{1, 3}));
    EXPECT_EQ(row.firmware, "Ver: 7.02");
    // Both unsound frames count as mismatches, while the short sound frame still sets the last
    // frame time: 1000 - 70 = 930.
    EXPECT_EQ(row.checksumMismatches, 2u);
    EXPECT_EQ(row.lastFrameAgeMs, 930);
}

TEST(ReaderHealth, CallersFiguresPassThrough)
{
    ReaderHealth health;
    // No drift is reported until SetClockDrift is called.
    EXPECT_EQ(health.Snapshot(0, kSilentAfter).clockDriftSeconds, std::nullopt);
    health.SetClockDrift(-6.8);
    health.SetPassings(120, 3);
    const ReaderHealthRow row = health.Snapshot(0, kSilentAfter);
    EXPECT_EQ(row.clockDriftSeconds, -6.8);
    EXPECT_EQ(row.passings, 120u);
    EXPECT_EQ(row.lostPassings, 3u);
}

}  // namespace
}  // namespace orvek
