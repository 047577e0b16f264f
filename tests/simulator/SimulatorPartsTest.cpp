/*
 * Tests the simulator's parts directly, without a process. The serial and envelope command readers
 * must rebuild console frames from input cut at any point. The fault injector must turn one reply
 * frame into the writes put on a link, and option parsing must expand one set of options into
 * per-reader setups. Frames come from BuildFrame and EncodeEnvelope, and what a console would make
 * of the injector's writes is checked by feeding them to a TcpReceiver. Parsing returns a variant
 * of options or an error string; table-driven parameterized suites check exact error texts and
 * each reader's ID, seed, port, clock offset and link.
 */
#include "protocol/Envelope.h"
#include "protocol/SentFrame.h"
#include "protocol/TcpReceiver.h"
#include "simulator/CommandFrameReader.h"
#include "simulator/FaultInjector.h"
#include "simulator/SimulatorOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvek::test {
namespace {

using namespace std::chrono_literals;

// Full frame bytes for a message as a console would send it; readers' output is compared against
// these.
FrameBytes ConsoleFrame(std::vector<std::uint8_t> message) { return BuildFrame(message, 1).bytes; }

// (4) with Frequenza 3338 = 0D 0A: a CR LF inside the payload.
const FrameBytes kBeepWithCrLf = ConsoleFrame({4, 0x0D, 0x0A, 0x00, 0x5A, 0x00, 0x64});
const FrameBytes kReadClock = ConsoleFrame({5});

// Every cut from 0 to the stream's size, including an empty first or second part, must yield
// exactly the two frames. The leading noise is dropped and nothing is left held. The CR LF inside
// the first frame's payload must not end that frame early.
TEST(SerialCommandReader, FramesCutAnywhereComeOutWhole)
{
    std::vector<std::uint8_t> stream{0xFF, 0x13};  // line noise before the first frame
    stream.insert(stream.end(), kBeepWithCrLf.begin(), kBeepWithCrLf.end());
    stream.insert(stream.end(), kReadClock.begin(), kReadClock.end());
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SerialCommandReader reader;
        std::vector<FrameBytes> frames;
        reader.Feed(std::span(stream).first(cut), frames);
        reader.Feed(std::span(stream).subspan(cut), frames);
        EXPECT_EQ(frames, (std::vector<FrameBytes>{kBeepWithCrLf, kReadClock})) << "cut at " << cut;
        EXPECT_FALSE(reader.Holding());
    }
}

// The reader does not check a code's expected length; frames that are too long or too short are
// still handed on whole.
TEST(SerialCommandReader, WrongLengthsAreHandedOutForTheReaderToRefuse)
{
    SerialCommandReader reader;
    std::vector<FrameBytes> frames;
    const FrameBytes tooLong = ConsoleFrame({5, 0});
    reader.Feed(tooLong, frames);
    EXPECT_EQ(frames, std::vector<FrameBytes>{tooLong});

    // (13) without its byte: its CR LF comes before the length is reached, so only the idle
    // time-out tells.
    frames.clear();
    const FrameBytes tooShort = ConsoleFrame({13});
    reader.Feed(tooShort, frames);
    EXPECT_TRUE(frames.empty());
    // Holding means bytes are kept while the reader waits for more input or a time-out.
    EXPECT_TRUE(reader.Holding());
    reader.TimeOut(frames);
    EXPECT_EQ(frames, std::vector<FrameBytes>{tooShort});
}

// Bytes that never form a frame are discarded by TimeOut instead of being handed on. A run of
// kLimit bytes is discarded too, so the buffer stays bounded and a later frame still comes out.
TEST(SerialCommandReader, BytesWithoutAnEndAreDropped)
{
    SerialCommandReader reader;
    std::vector<FrameBytes> frames;
    reader.Feed(std::vector<std::uint8_t>{0x00, 0x05, 0x01}, frames);
    reader.TimeOut(frames);
    EXPECT_TRUE(frames.empty());
    EXPECT_FALSE(reader.Holding());

    reader.Feed(std::vector<std::uint8_t>(SerialCommandReader::kLimit, 0x00), frames);
    EXPECT_FALSE(reader.Holding());
    reader.Feed(kReadClock, frames);
    EXPECT_EQ(frames, std::vector<FrameBytes>{kReadClock});
}

// Noise before the first envelope, an unclosed "{broken " between the two and a tail with no end
// must all be dropped at every cut point, leaving only the two frames.
TEST(EnvelopeCommandReader, EnvelopesCutAnywhereComeOutWhole)
{
    const std::string text = "noise{" + EncodeEnvelope(kBeepWithCrLf).substr(1) + " {broken {" +
                             EncodeEnvelope(kReadClock).substr(1) + "tail";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        EnvelopeCommandReader reader;
        std::vector<FrameBytes> frames;
        reader.Feed(std::string_view(text).substr(0, cut), frames);
        reader.Feed(std::string_view(text).substr(cut), frames);
        EXPECT_EQ(frames, (std::vector<FrameBytes>{kBeepWithCrLf, kReadClock})) << "cut at " << cut;
    }
}

// An envelope longer than kLimit is thrown away and the reader recovers in time to decode the
// envelope right after it.
TEST(EnvelopeCommandReader, OversizedEnvelopeIsDropped)
{
    EnvelopeCommandReader reader;
    std::vector<FrameBytes> frames;
    reader.Feed("{" + std::string(EnvelopeCommandReader::kLimit + 1, 'A') + "}" + EncodeEnvelope(kReadClock), frames);
    EXPECT_EQ(frames, std::vector<FrameBytes>{kReadClock});
}

const FrameBytes kReply{0x00, 0xFF, 0x01, 0x05, 0x01, 0x00, 0x00, 0x00, 0x01, 0x06, 0x0D, 0x0A};

// Feeds every write in order to one TcpReceiver, so a frame split across writes is joined, as a
// console reading the link would see it.
std::vector<ReceivedFrame> ConsoleReceives(const std::vector<std::string>& writes)
{
    TcpReceiver receiver;
    std::vector<ReceivedFrame> frames;
    for (const std::string& write : writes) receiver.Feed(write, frames);
    return frames;
}

// With no faults each reply is a single write: the encoded envelope, or the frame's bytes
// unchanged for raw links.
TEST(FaultInjector, NoFaultsIsOneWrite)
{
    FaultInjector faults({}, 1);
    EXPECT_EQ(faults.Writes(kReply, LinkEncoding::Envelopes), std::vector<std::string>{EncodeEnvelope(kReply)});
    EXPECT_EQ(faults.Writes(kReply, LinkEncoding::RawBytes),
              std::vector<std::string>{std::string(kReply.begin(), kReply.end())});
}

// The two writes must concatenate to the unsplit envelope, and the receiver must rejoin them into
// one frame equal to the reply.
TEST(FaultInjector, SplitFramesAreTwoWritesOfTheSameText)
{
    FaultInjector faults({.splitFrames = true}, 1);
    const std::vector<std::string> writes = faults.Writes(kReply, LinkEncoding::Envelopes);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0] + writes[1], EncodeEnvelope(kReply));
    const std::vector<ReceivedFrame> frames = ConsoleReceives(writes);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, kReply);
}

// At rate 1 every frame is corrupted; it still arrives whole and of the same length, and only
// ChecksumMatches tells it apart.
TEST(FaultInjector, BadChecksumIsSeenAsMismatch)
{
    FaultInjector faults({.badChecksumRate = 1}, 1);
    const std::vector<ReceivedFrame> frames = ConsoleReceives(faults.Writes(kReply, LinkEncoding::Envelopes));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FALSE(frames[0].ChecksumMatches());
    EXPECT_EQ(frames[0].bytes.size(), kReply.size());
}

// At rate 1 every reply gets noise. Envelope writes grow yet still decode to exactly the reply,
// and raw writes put 1 to 4 noise bytes before the unchanged frame; e.g. a 15-byte write holds 3
// noise bytes and the 12 bytes of kReply. Twenty rounds exercise several draws.
TEST(FaultInjector, GarbageComesBeforeTheFrame)
{
    FaultInjector faults({.garbageRate = 1}, 7);
    for (int i = 0; i < 20; ++i) {
        const std::vector<std::string> envelope = faults.Writes(kReply, LinkEncoding::Envelopes);
        ASSERT_EQ(envelope.size(), 1u);
        EXPECT_GT(envelope[0].size(), EncodeEnvelope(kReply).size());
        const std::vector<ReceivedFrame> frames = ConsoleReceives(envelope);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].bytes, kReply);

        const std::string raw = faults.Writes(kReply, LinkEncoding::RawBytes)[0];
        const std::size_t noise = raw.size() - kReply.size();
        EXPECT_GE(noise, 1u);
        EXPECT_LE(noise, 4u);
        EXPECT_EQ(raw.substr(noise), std::string(kReply.begin(), kReply.end()));
    }
}

// One row of a parameterized option test; the name also becomes the generated test's suffix.
struct OptionsCase {
    std::string name;
    std::vector<std::string> args;
    std::string error;  // empty: parses
};

// Lets GoogleTest print a failing case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const OptionsCase& c) { return os << c.name; }

class SimulatorOptionsErrors : public ::testing::TestWithParam<OptionsCase> {};

// The parser's message has no program name or pointer to --help; the executable test expects those
// only in the process's stderr line.
TEST_P(SimulatorOptionsErrors, NameWhatIsWrong)
{
    auto parsed = ParseSimulatorOptions(GetParam().args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), GetParam().error);
}

// clang-format off
const OptionsCase kBadOptions[] = {
    {"Unknown", {"--fast"}, "Unknown option 'fast'"},
    {"Positional", {"4140"}, "unexpected argument '4140'"},
    {"ListenWithoutPort", {"--listen", "127.0.0.1"}, "bad --listen '127.0.0.1': expected ADDR:PORT, e.g. 127.0.0.1:4140"},
    {"ListenBadPort", {"--listen", "127.0.0.1:70000"}, "bad --listen '127.0.0.1:70000': expected ADDR:PORT, e.g. 127.0.0.1:4140"},
    {"IdTooLarge", {"--id", "256"}, "bad --id '256': expected a reader ID from 0 to 255"},
    {"FirmwareTooLong", {"--firmware", std::string(72, 'x')}, "bad --firmware: at most 71 characters, no zero byte"},
    {"StatusNegative", {"--status-every", "-1"}, "bad --status-every '-1': expected seconds from 0 to 86400"},
    {"RateNotANumber", {"--passings-per-second", "fast"}, "bad --passings-per-second 'fast': expected a rate from 0 to 1000"},
    {"GarbageAboveOne", {"--garbage", "1.5"}, "bad --garbage '1.5': expected a rate from 0 to 1"},
    {"BadChecksumMissing", {"--bad-checksum"}, "Missing value after '--bad-checksum'"},
    {"CloseAfterZero", {"--close-after", "0"}, "bad --close-after '0': expected a number of frames, 1 or more"},
    {"FloodZero", {"--flood", "0"}, "bad --flood '0': expected a number of passings from 1 to 100000000"},
    {"IdTwice", {"--id", "1", "--id=2"}, "option --id given twice"},
    {"SplitWithValue", {"--split-envelopes=yes"}, "Unexpected value after '--split-envelopes'"},
    {"LoseAboveOne", {"--lose-passings", "1.01"}, "bad --lose-passings '1.01': expected a rate from 0 to 1"},
    {"ClockOffsetFraction", {"--clock-offset", "7.5"}, "bad --clock-offset '7.5': expected whole seconds from -86400 to 86400"},
    {"ClockOffsetBeyondADay", {"--clock-offset=-86401"}, "bad --clock-offset '-86401': expected whole seconds from -86400 to 86400"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Bad, SimulatorOptionsErrors, ::testing::ValuesIn(kBadOptions),
                         [](const auto& info) { return info.param.name; });

// Values that each reader could take alone but not all of them together.
// clang-format off
const OptionsCase kBadReaderOptions[] = {
    {"ReadersZero", {"--readers", "0"}, "bad --readers '0': expected a number of readers from 1 to 64"},
    {"ReadersAboveMost", {"--readers", "65"}, "bad --readers '65': expected a number of readers from 1 to 64"},
    {"ReadersFraction", {"--readers", "2.5"}, "bad --readers '2.5': expected a number of readers from 1 to 64"},
    {"ReadersMissing", {"--readers"}, "Missing value after '--readers'"},
    {"ReadersTwice", {"--readers", "2", "--readers", "3"}, "option --readers given twice"},
    {"IdsPast255", {"--id", "254", "--readers", "3"}, "--id 254 with --readers 3 gives reader IDs up to 256, past 255"},
    {"PortsPast65535", {"--readers", "3", "--listen", "127.0.0.1:65534"},
     "--listen 127.0.0.1:65534 with --readers 3 gives ports up to 65536, past 65535"},
    {"ClockOffsetsPastADayAhead", {"--readers", "3", "--clock-offset", "86400"},
     "--clock-offset 86400 with --readers 3 gives clock offsets up to 86401, past 86400"},
    {"ClockOffsetsPastADayBehind", {"--readers", "3", "--clock-offset", "-86400"},
     "--clock-offset -86400 with --readers 3 gives clock offsets down to -86401, past -86400"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(BadReaders, SimulatorOptionsErrors, ::testing::ValuesIn(kBadReaderOptions),
                         [](const auto& info) { return info.param.name; });

// What one reader's setup should hold after expansion.
struct ReaderExpected {
    std::uint8_t id;
    std::uint32_t seed;
    std::uint16_t port;
    std::chrono::seconds clockOffset;
    std::string link;
};

struct ReadersCase {
    std::string name;
    std::vector<std::string> args;
    std::vector<ReaderExpected> readers;
};

std::ostream& operator<<(std::ostream& os, const ReadersCase& c) { return os << c.name; }

class SimulatorReaders : public ::testing::TestWithParam<ReadersCase> {};

// Expands the parsed options once per 0-based reader index and compares the per-reader fields;
// firmware, passing rate and loss rate must be copied unchanged.
TEST_P(SimulatorReaders, EachReaderHasItsOwnIdSeedPortClockAndLink)
{
    auto parsed = ParseSimulatorOptions(GetParam().args);
    ASSERT_TRUE(std::holds_alternative<SimulatorOptions>(parsed)) << std::get<std::string>(parsed);
    const SimulatorOptions& options = std::get<SimulatorOptions>(parsed);
    const std::vector<ReaderExpected>& expected = GetParam().readers;
    // Without --readers there is exactly one reader, so the expected table's length is the reader
    // count.
    ASSERT_EQ(options.readers, static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Reader i gets ID, seed and port of the first plus i; port 0 stays 0 for each, and the
        // seed wraps, so 4294967295 is followed by 0. The clock offset is the given one plus i
        // minus (n - 1) / 2 rounded down: three readers at 7 get 6, 7, 8, and four at -5 get -6 to
        // -3. Links get -1, -2 only when there are several readers.
        const ReaderSetup setup = SetupOfReader(options, static_cast<int>(i));
        SCOPED_TRACE("reader " + std::to_string(i + 1));
        EXPECT_EQ(setup.reader.id, expected[i].id);
        EXPECT_EQ(setup.reader.seed, expected[i].seed);
        EXPECT_EQ(setup.listenPort, expected[i].port);
        EXPECT_EQ(setup.reader.clockOffset, expected[i].clockOffset);
        EXPECT_EQ(setup.linkPath, expected[i].link);
        // Everything else is the same for every reader.
        EXPECT_EQ(setup.reader.firmware, options.reader.firmware);
        EXPECT_EQ(setup.reader.passingsPerSecond, options.reader.passingsPerSecond);
        EXPECT_EQ(setup.reader.losePassingsRate, options.reader.losePassingsRate);
    }
}

// clang-format off
const ReadersCase kReadersCases[] = {
    {"DefaultIsOneReader", {}, {{1, 1, 4140, 0s, ""}}},
    {"OneReaderKeepsWhatItWasGiven",
     {"--readers", "1", "--id", "9", "--seed", "5", "--listen", "127.0.0.1:4301", "--clock-offset", "7", "--link", "/tmp/r"},
     {{9, 5, 4301, 7s, "/tmp/r"}}},
    {"ConsecutivePortsAndIds", {"--listen", "127.0.0.1:4301", "--readers", "3"},
     {{1, 1, 4301, 0s, ""}, {2, 2, 4302, 0s, ""}, {3, 3, 4303, 0s, ""}}},
    {"PortZeroForEach", {"--listen", "127.0.0.1:0", "--readers", "2", "--id", "20", "--seed", "100"},
     {{20, 100, 0, 0s, ""}, {21, 101, 0, 0s, ""}}},
    {"ClocksSpreadAroundTheOffset", {"--clock-offset", "7", "--readers", "3"},
     {{1, 1, 4140, 6s, ""}, {2, 2, 4141, 7s, ""}, {3, 3, 4142, 8s, ""}}},
    {"EvenCountSpreadsTheHalfRoundedDown", {"--clock-offset", "-5", "--readers", "4"},
     {{1, 1, 4140, -6s, ""}, {2, 2, 4141, -5s, ""}, {3, 3, 4142, -4s, ""}, {4, 4, 4143, -3s, ""}}},
    {"LinksNumbered", {"--link", "/tmp/r", "--readers", "2"},
     {{1, 1, 4140, 0s, "/tmp/r-1"}, {2, 2, 4141, 0s, "/tmp/r-2"}}},
    {"LastIdPortAndClockInRange",
     {"--readers", "3", "--id", "253", "--listen", "127.0.0.1:65533", "--clock-offset", "86399"},
     {{253, 1, 65533, 86398s, ""}, {254, 2, 65534, 86399s, ""}, {255, 3, 65535, 86400s, ""}}},
    {"SeedWraps", {"--seed", "4294967295", "--readers", "2"}, {{1, 4294967295u, 4140, 0s, ""}, {2, 0, 4141, 0s, ""}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Readers, SimulatorReaders, ::testing::ValuesIn(kReadersCases),
                         [](const auto& info) { return info.param.name; });

// Sixty-four readers is allowed; the last, at index 63, gets ID 1 + 63 = 64 and port 4140 + 63.
TEST(SimulatorOptions, SixtyFourReadersAtMost)
{
    const std::vector<std::string> args{"--readers", "64"};
    // std::get throws std::bad_variant_access if parsing failed, which fails the test.
    const SimulatorOptions options = std::get<SimulatorOptions>(ParseSimulatorOptions(args));
    EXPECT_EQ(options.readers, kMostReaders);
    const ReaderSetup last = SetupOfReader(options, kMostReaders - 1);
    EXPECT_EQ(last.reader.id, 64);
    EXPECT_EQ(last.listenPort, 4140 + 63);
}

// With no arguments the simulator serves TCP on loopback port 4140, opens no pty, uses ID 1 and
// sends a status every 5 s.
TEST(SimulatorOptions, DefaultsServeLoopbackTcp)
{
    const SimulatorOptions options = std::get<SimulatorOptions>(ParseSimulatorOptions({}));
    EXPECT_TRUE(options.listen);
    EXPECT_EQ(options.listenAddress, "127.0.0.1");
    EXPECT_EQ(options.listenPort, 4140);
    EXPECT_FALSE(options.pty);
    EXPECT_EQ(options.reader.id, 1);
    EXPECT_EQ(options.reader.firmware, "ZTB Sim Ver: 7.02 build 2026");
    EXPECT_EQ(options.reader.statusEvery, 5000ms);
}

// Negative clock offsets are allowed and become whole seconds; the loss rate is a fraction from 0
// to 1.
TEST(SimulatorOptions, ClockOffsetAndLostPassings)
{
    const std::vector<std::string> args{"--clock-offset", "-7", "--lose-passings", "0.05"};
    const SimulatorOptions options = std::get<SimulatorOptions>(ParseSimulatorOptions(args));
    EXPECT_EQ(options.reader.clockOffset, -7s);
    EXPECT_DOUBLE_EQ(options.reader.losePassingsRate, 0.05);
}

// --link alone turns the pty on and the default TCP listen off; 0.5 s becomes 500 ms, and
// --garbage=0.25 parses the same as a separate value.
TEST(SimulatorOptions, PtyAloneServesNoTcpAndLinkImpliesPty)
{
    const std::vector<std::string> args{"--link",  "/tmp/reader", "--status-every", "0.5", "--garbage=0.25",
                                        "--flood", "10"};
    const SimulatorOptions linked = std::get<SimulatorOptions>(ParseSimulatorOptions(args));
    EXPECT_TRUE(linked.pty);
    EXPECT_FALSE(linked.listen);
    EXPECT_EQ(linked.linkPath, "/tmp/reader");
    EXPECT_EQ(linked.reader.statusEvery, 500ms);
    EXPECT_DOUBLE_EQ(linked.faults.garbageRate, 0.25);
    EXPECT_EQ(linked.flood, 10u);

    // Asking for both keeps both on, and an explicit port 0 is kept rather than replaced by the
    // default.
    const std::vector<std::string> both{"--pty", "--listen", "127.0.0.1:0"};
    const SimulatorOptions served = std::get<SimulatorOptions>(ParseSimulatorOptions(both));
    EXPECT_TRUE(served.pty);
    EXPECT_TRUE(served.listen);
    EXPECT_EQ(served.listenPort, 0);
}

}  // namespace
}  // namespace orvek::test
