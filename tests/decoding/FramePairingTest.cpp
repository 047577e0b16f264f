/*
 * Feeds FramePairing a run of sent commands and received frames, numbered by their place in the
 * run, then asks Find for the outcome of each listed frame at a given time. The cases cover a
 * reply inside the two-second window, a reply just past it, an error reply matched through the
 * command code in its payload, and a command still waiting. They also cover two commands of one
 * code, a reply of a code no command was sent for, and Clear dropping all state.
 */
#include "decoding/FramePairing.h"
#include "tests/decoding/Frames.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace orvek {
namespace {

using Outcome = FramePairing::Outcome;

struct Sent {
    std::int64_t msecs;
    std::uint8_t code;
};
struct Received {
    std::int64_t msecs;
    std::uint8_t code;
    // Only the payload is given; test::Frame wraps it with the code and an id of 1.
    std::vector<std::uint8_t> payload;
};
using Event = std::variant<Sent, Received>;

struct Expected {
    std::uint32_t frame;
    Outcome outcome;
    // Checked only when the outcome is Paired; the other cases leave it 0.
    std::uint32_t partner;
};

struct PairingCase {
    const char* name;
    std::vector<Event> events;  // frame numbers in order, from 0
    std::int64_t now;
    std::vector<Expected> expected;
};

class Pairing : public testing::TestWithParam<PairingCase> {};

TEST_P(Pairing, FindsEachFramesPartner)
{
    const PairingCase& c = GetParam();
    FramePairing pairing;
    std::uint32_t frame = 0;
    for (const Event& event : c.events) {
        if (const auto* sent = std::get_if<Sent>(&event))
            pairing.AddSent(frame, sent->msecs, sent->code);
        else {
            const auto& received = std::get<Received>(event);
            pairing.AddReceived(frame, received.msecs, test::Frame(received.code, 1, received.payload));
        }
        ++frame;
    }
    for (const Expected& expected : c.expected) {
        // The outcome depends on now: a command with no reply is Waiting before the window has
        // passed and NoReply after, as StillWaiting at 1999 ms and NoReplyWithinTwoSeconds at 3000
        // ms show.
        const auto found = pairing.Find(expected.frame, c.now);
        EXPECT_EQ(found.outcome, expected.outcome) << "frame " << expected.frame;
        if (expected.outcome == Outcome::Paired) {
            EXPECT_EQ(found.partner, expected.partner) << "frame " << expected.frame;
        }
    }
}

// In ReplyAfterCommand the status frame 81 between command 5 and reply 133 pairs with nothing. In
// ErrorReplyNamesItsCommand the first payload byte, 4, ties the error reply to frame 0 rather than
// to the later frame 1 of code 13, which is still Waiting at 100 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pairing,
    testing::Values(
        PairingCase{"ReplyAfterCommand",
                    {Sent{1000, 5}, Received{1010, 81, std::vector<std::uint8_t>(18)}, Received{1042, 133, {}}},
                    5000,
                    {{0, Outcome::Paired, 2}, {2, Outcome::Paired, 0}, {1, Outcome::None, 0}}},
        PairingCase{"ErrorReplyNamesItsCommand",
                    {Sent{0, 4}, Sent{5, 13}, Received{30, 255, {4, 5, 1}}},
                    100,
                    {{0, Outcome::Paired, 2}, {2, Outcome::Paired, 0}, {1, Outcome::Waiting, 0}}},
        PairingCase{"NoReplyWithinTwoSeconds",
                    {Sent{0, 5}, Received{2001, 133, {}}},
                    3000,
                    {{0, Outcome::NoReply, 0}, {1, Outcome::None, 0}}},
        PairingCase{"ReplyAtTheWindowsEdge", {Sent{0, 5}, Received{2000, 133, {}}}, 3000, {{0, Outcome::Paired, 1}}},
        PairingCase{"StillWaiting", {Sent{0, 9}}, 1999, {{0, Outcome::Waiting, 0}}},
        // The reply goes to the later command; the earlier one is left without one, and a
        // second reply finds nothing pending.
        PairingCase{"TwoCommandsOfTheSameCode",
                    {Sent{0, 5}, Sent{100, 5}, Received{150, 133, {}}, Received{160, 133, {}}},
                    5000,
                    {{1, Outcome::Paired, 2}, {0, Outcome::NoReply, 0}, {3, Outcome::None, 0}}},
        PairingCase{"ReplyToAnotherCode", {Sent{0, 5}, Received{10, 132, {0}}}, 5000,
                    {{0, Outcome::NoReply, 0}, {1, Outcome::None, 0}}}),
    [](const testing::TestParamInfo<PairingCase>& info) { return info.param.name; });

TEST(Pairing, ClearForgetsEverything)
{
    FramePairing pairing;
    pairing.AddSent(0, 0, 5);
    pairing.Clear();
    EXPECT_EQ(pairing.Find(0, 10).outcome, Outcome::None);
    // A reply arriving after Clear finds no pending command, so it stays unpaired too.
    pairing.AddReceived(1, 10, test::Frame(133, 1, {}));
    EXPECT_EQ(pairing.Find(1, 10).outcome, Outcome::None);
}

}  // namespace
}  // namespace orvek
