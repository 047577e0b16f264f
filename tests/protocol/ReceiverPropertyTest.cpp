/*
 * Property tests for SerialReceiver and TcpReceiver. Random valid frames, one of each known code
 * plus a hundred more, are streamed whole, cut into random reads, mixed with stray bytes or text,
 * or buried in line noise, and the frames handed out must match. Each seed drives one
 * std::mt19937, so every run with a seed is repeatable. Helpers build the frames and cuts, feed a
 * receiver read by read and require that it holds nothing afterwards. They then check each
 * handed-out frame's shape, sum and field.
 */
#include "protocol/Envelope.h"
#include "protocol/Frame.h"
#include "protocol/SerialReceiver.h"
#include "protocol/TcpReceiver.h"
#include "tests/protocol/TestFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace orvek {
namespace {

using test::Bytes;

// Largest frame a TCP envelope may carry: base64 of it plus the braces fits the pending cap.
constexpr std::size_t kTcpFrameLimit = (TcpReceiver::kPendingCap - 2) / 4 * 3;

// Codes that have a payload length entry, in ascending order.
std::vector<std::uint8_t> KnownCodes()
{
    std::vector<std::uint8_t> codes;
    for (int code = 0; code < 256; ++code) {
        if (ExpectedPayloadLength(static_cast<std::uint8_t>(code))) codes.push_back(static_cast<std::uint8_t>(code));
    }
    return codes;
}

// True when a CR appears anywhere before the final two bytes, the checksum field included.
bool HoldsCr(const Bytes& frame) { return std::find(frame.begin(), frame.end() - 2, 0x0D) != frame.end() - 2; }

// True when a CR LF pair ends before the final two bytes; the frame's own closing pair is not
// counted.
bool HoldsCrLf(const Bytes& frame)
{
    for (std::size_t i = 1; i + 2 < frame.size(); ++i) {
        if (frame[i - 1] == 0x0D && frame[i] == 0x0A) return true;
    }
    return false;
}

// How frames are made: serial ones of unchecked length end at their first CR LF, so they carry
// no CR before their end; beside line noise, no frame carries a CR LF before its end, since a
// noise candidate ending there could not be told from a frame with a bad sum.
enum class Make { Tcp, Serial, BesideNoise };

// A valid reader frame of this code with a random payload.
Bytes RandomFrame(std::mt19937& random, std::uint8_t code, std::size_t frameLimit, Make make)
{
    // A fixed length of 0 means a free length, drawn up to the frame limit less the overhead and
    // at most 120 bytes.
    const std::uint8_t fixed = *ExpectedPayloadLength(code);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> freeLength(0, std::min<std::size_t>(frameLimit - kFrameOverhead, 120));
    // Redraws until the frame meets the rule for its make. A serial free-length frame with a CR is
    // rejected, and so is a frame beside noise with an inner CR LF.
    while (true) {
        Bytes payload(fixed != 0 ? fixed : freeLength(random));
        for (std::uint8_t& b : payload) b = static_cast<std::uint8_t>(byte(random));
        // The reader ID is a random byte as well.
        Bytes frame = test::ReaderFrame(code, static_cast<std::uint8_t>(byte(random)), payload);
        if (make == Make::Serial && fixed == 0 && HoldsCr(frame)) continue;
        if (make == Make::BesideNoise && (HoldsCrLf(frame) || (fixed == 0 && HoldsCr(frame)))) continue;
        return frame;
    }
}

// Every known code at least once, then random ones, shuffled.
std::vector<Bytes> RandomFrames(std::mt19937& random, std::size_t frameLimit, Make make)
{
    const std::vector<std::uint8_t> codes = KnownCodes();
    std::vector<Bytes> frames;
    // One frame per known code comes first, so every code appears before the shuffle.
    for (std::uint8_t code : codes) frames.push_back(RandomFrame(random, code, frameLimit, make));
    std::uniform_int_distribution<std::size_t> anyCode(0, codes.size() - 1);
    for (int i = 0; i < 100; ++i) frames.push_back(RandomFrame(random, codes[anyCode(random)], frameLimit, make));
    std::shuffle(frames.begin(), frames.end(), random);
    return frames;
}

// Cuts [0, size) into reads of 1..maxRead bytes.
std::vector<std::size_t> RandomCuts(std::mt19937& random, std::size_t size, std::size_t maxRead)
{
    std::uniform_int_distribution<std::size_t> readSize(1, maxRead);
    std::vector<std::size_t> cuts;
    // Offsets start at 0 and step by 1 to maxRead, with size added last. For example, steps 4, 4,
    // 4 over 10 give {0, 4, 8, 10}, and the final read is 2 bytes.
    for (std::size_t at = 0; at < size; at += readSize(random)) cuts.push_back(at);
    cuts.push_back(size);
    return cuts;
}

// Each frame must start with the start byte, end in CR LF, carry a known code and have the fixed
// length when its code has one. It must also report the sum of bytes 1 through the byte before its
// four-byte field, along with that field.
void ExpectSound(const std::vector<ReceivedFrame>& frames, std::size_t frameLimit)
{
    for (const ReceivedFrame& frame : frames) {
        const Bytes& b = frame.bytes;
        ASSERT_GE(b.size(), kFrameOverhead);
        ASSERT_LE(b.size(), frameLimit);
        EXPECT_EQ(b.front(), kStartByte);
        EXPECT_EQ(b[b.size() - 2], 0x0D);
        EXPECT_EQ(b.back(), 0x0A);
        const std::optional<std::uint8_t> length = ExpectedPayloadLength(b[1]);
        ASSERT_TRUE(length) << "unknown code " << int{b[1]};
        if (*length != 0) {
            EXPECT_EQ(b.size(), *length + kFrameOverhead);
        }
        // For a 12-byte frame, b.size() - 7 is 5, since the four field bytes and CR LF take the
        // last six.
        EXPECT_EQ(frame.sum, FrameSum(b, 1, b.size() - 7));
        EXPECT_EQ(frame.checksumField, ChecksumField(b));
    }
}

std::vector<Bytes> BytesOf(const std::vector<ReceivedFrame>& frames)
{
    std::vector<Bytes> bytes;
    for (const ReceivedFrame& frame : frames) bytes.push_back(frame.bytes);
    return bytes;
}

// lineFallsSilent: the idle time-out passes after the last read.
std::vector<ReceivedFrame> FeedSerial(const Bytes& stream, const std::vector<std::size_t>& cuts,
                                      bool lineFallsSilent = false)
{
    SerialReceiver receiver;
    std::vector<ReceivedFrame> accepted;
    // Consecutive cut offsets give each read, and the receiver appends accepted frames to one
    // vector.
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        receiver.Feed(std::span<const std::uint8_t>(stream.data() + cuts[i], cuts[i + 1] - cuts[i]), accepted);
    }
    if (lineFallsSilent) receiver.TimeOut(accepted);
    // After the last read the receiver must hold no bytes, so every frame has been handed out or
    // dropped.
    EXPECT_EQ(receiver.HeldBytes(), 0u);
    return accepted;
}

std::vector<ReceivedFrame> FeedTcp(const std::string& text, const std::vector<std::size_t>& cuts)
{
    TcpReceiver receiver;
    std::vector<ReceivedFrame> accepted;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        receiver.Feed(std::string_view(text).substr(cuts[i], cuts[i + 1] - cuts[i]), accepted);
    }
    // Likewise, nothing may stay pending in the TCP receiver.
    EXPECT_EQ(receiver.PendingBytes(), 0u);
    return accepted;
}

// Line noise of up to pieces pieces: random bytes, start bytes, the code given and others, CR,
// LF, CR LF, and fake frame heads (start byte, known code, reader ID, a few bytes).
Bytes RandomNoise(std::mt19937& random, std::uint8_t code, int pieces)
{
    const std::vector<std::uint8_t> codes = KnownCodes();
    std::uniform_int_distribution<int> kind(0, 6);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> anyCode(0, codes.size() - 1);
    std::uniform_int_distribution<int> tail(0, 6);
    // Noise always opens with the start byte and the given code, so it begins as a candidate frame
    // of that code.
    Bytes noise{kStartByte, code};
    // Between 0 and pieces pieces are drawn.
    for (int piece = std::uniform_int_distribution<int>(0, pieces)(random); piece > 0; --piece) {
        switch (kind(random)) {
            case 0:
                noise.push_back(static_cast<std::uint8_t>(byte(random)));
                break;
            case 1:
                noise.push_back(kStartByte);
                break;
            case 2:
                noise.push_back(codes[anyCode(random)]);
                break;
            case 3:
                noise.push_back(0x0D);
                break;
            case 4:
                noise.push_back(0x0A);
                break;
            case 5:
                noise.insert(noise.end(), {0x0D, 0x0A});
                break;
            default:
                noise.insert(noise.end(),
                             {kStartByte, codes[anyCode(random)], static_cast<std::uint8_t>(byte(random))});
                // A fake head is followed by 0 to 6 random bytes.
                for (int n = tail(random); n > 0; --n) noise.push_back(static_cast<std::uint8_t>(byte(random)));
        }
    }
    return noise;
}

// frames in order within got; anything else got holds is a frame whose sum does not check.
void ExpectEveryFrameAmongNoise(const std::vector<ReceivedFrame>& got, const std::vector<Bytes>& frames)
{
    // next walks the expected frames in order; any received frame that is not the next one
    // expected must fail its sum.
    std::size_t next = 0;
    for (const ReceivedFrame& frame : got) {
        if (next < frames.size() && frame.bytes == frames[next]) {
            ++next;
        } else {
            EXPECT_FALSE(frame.ChecksumMatches()) << "a frame made of noise checks";
        }
    }
    EXPECT_EQ(next, frames.size()) << "frame " << next << " of " << frames.size() << " lost";
}

class ReceiverPropertyTest : public ::testing::TestWithParam<unsigned> {
protected:
    // The test's seed parameter seeds the generator afresh for each test instance.
    std::mt19937 m_random{GetParam()};
};

TEST_P(ReceiverPropertyTest, SerialStreamGivesTheSameFramesHoweverItIsRead)
{
    const std::vector<Bytes> frames = RandomFrames(m_random, kSerialFrameLimit, Make::Serial);
    Bytes stream;
    for (const Bytes& frame : frames) stream.insert(stream.end(), frame.begin(), frame.end());

    // A single read of the whole stream must already give the frames before the cut reads are
    // compared.
    const std::vector<ReceivedFrame> whole = FeedSerial(stream, {0, stream.size()});
    ExpectSound(whole, kSerialFrameLimit);
    ASSERT_EQ(BytesOf(whole), frames);
    for (std::size_t maxRead : {2u, 7u, 64u, 300u}) {
        const std::vector<ReceivedFrame> cut = FeedSerial(stream, RandomCuts(m_random, stream.size(), maxRead));
        ExpectSound(cut, kSerialFrameLimit);
        EXPECT_EQ(BytesOf(cut), frames) << "reads of up to " << maxRead << " bytes";
    }
}

TEST_P(ReceiverPropertyTest, SerialStrayBytesBetweenFramesLoseNoFrame)
{
    const std::vector<Bytes> frames = RandomFrames(m_random, kSerialFrameLimit, Make::Serial);
    std::uniform_int_distribution<int> strayCount(0, 12);
    // Stray bytes never take the value 0.
    std::uniform_int_distribution<int> strayByte(1, 255);
    Bytes stream;
    for (const Bytes& frame : frames) {
        // Zero to twelve stray bytes go before each frame.
        for (int n = strayCount(m_random); n > 0; --n) stream.push_back(static_cast<std::uint8_t>(strayByte(m_random)));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }

    for (std::size_t maxRead : {1u, 5u, 90u, 1000u}) {
        const std::vector<ReceivedFrame> got = FeedSerial(stream, RandomCuts(m_random, stream.size(), maxRead));
        ExpectSound(got, kSerialFrameLimit);
        EXPECT_EQ(BytesOf(got), frames) << "reads of up to " << maxRead << " bytes";
    }
}

// Noise with start bytes, every known code, CR and LF before each frame, on its own line or in
// the frame's envelope.
TEST_P(ReceiverPropertyTest, SerialNoiseWithStartBytesAndKnownCodesLosesNoFrame)
{
    const std::vector<Bytes> frames = RandomFrames(m_random, kSerialFrameLimit, Make::BesideNoise);
    const std::vector<std::uint8_t> codes = KnownCodes();
    Bytes stream;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Noise codes cycle through every known code in turn across the frames.
        const Bytes noise = RandomNoise(m_random, codes[i % codes.size()], 8);
        stream.insert(stream.end(), noise.begin(), noise.end());
        stream.insert(stream.end(), frames[i].begin(), frames[i].end());
    }
    // The line falls silent after the last frame: a noise candidate still holding it gives it
    // up at the idle time-out.
    for (std::size_t maxRead : {1u, 5u, 90u, 100000u}) {
        const std::vector<ReceivedFrame> got =
            FeedSerial(stream, RandomCuts(m_random, stream.size(), maxRead), /*lineFallsSilent=*/true);
        ExpectSound(got, kSerialFrameLimit);
        ExpectEveryFrameAmongNoise(got, frames);
    }
}

TEST_P(ReceiverPropertyTest, TcpNoiseWithStartBytesAndKnownCodesLosesNoFrame)
{
    const std::vector<Bytes> frames = RandomFrames(m_random, kTcpFrameLimit, Make::BesideNoise);
    const std::vector<std::uint8_t> codes = KnownCodes();
    std::string text;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Bytes noise = RandomNoise(m_random, codes[i % codes.size()], 8);
        // Noise and frame share one envelope, so the TCP receiver meets the noise inside the
        // decoded bytes.
        text += EncodeEnvelope(test::Join({noise, frames[i]}));
    }
    for (std::size_t maxRead : {1u, 13u, 400u, 100000u}) {
        const std::vector<ReceivedFrame> got = FeedTcp(text, RandomCuts(m_random, text.size(), maxRead));
        ExpectSound(got, kTcpFrameLimit);
        ExpectEveryFrameAmongNoise(got, frames);
    }
}

TEST_P(ReceiverPropertyTest, TcpEnvelopesGiveTheSameFramesHoweverTheyAreRead)
{
    const std::vector<Bytes> frames = RandomFrames(m_random, kTcpFrameLimit, Make::Tcp);
    std::string text;
    for (const Bytes& frame : frames) text += EncodeEnvelope(frame);

    const std::vector<ReceivedFrame> whole = FeedTcp(text, {0, text.size()});
    ExpectSound(whole, kTcpFrameLimit);
    ASSERT_EQ(BytesOf(whole), frames);
    for (std::size_t maxRead : {2u, 9u, 100u, 1500u}) {
        const std::vector<ReceivedFrame> cut = FeedTcp(text, RandomCuts(m_random, text.size(), maxRead));
        ExpectSound(cut, kTcpFrameLimit);
        EXPECT_EQ(BytesOf(cut), frames) << "reads of up to " << maxRead << " characters";
    }
}

TEST_P(ReceiverPropertyTest, TcpStrayTextBetweenEnvelopesLosesNoFrame)
{
    const std::vector<Bytes> frames = RandomFrames(m_random, kTcpFrameLimit, Make::Tcp);
    // Any character but the braces, CR LF and NUL included.
    std::uniform_int_distribution<int> strayCount(0, 20);
    std::uniform_int_distribution<int> strayChar(0, 255);
    std::string text;
    for (const Bytes& frame : frames) {
        // n drops only when a character is kept, so a drawn brace is redrawn and the count still
        // holds.
        for (int n = strayCount(m_random); n > 0;) {
            const char c = static_cast<char>(strayChar(m_random));
            if (c == '{' || c == '}') continue;
            text += c;
            --n;
        }
        text += EncodeEnvelope(frame);
    }

    for (std::size_t maxRead : {1u, 13u, 400u, 5000u}) {
        const std::vector<ReceivedFrame> got = FeedTcp(text, RandomCuts(m_random, text.size(), maxRead));
        ExpectSound(got, kTcpFrameLimit);
        EXPECT_EQ(BytesOf(got), frames) << "reads of up to " << maxRead << " characters";
    }
}

// Five seeds; each property test runs once per seed.
INSTANTIATE_TEST_SUITE_P(Seeds, ReceiverPropertyTest, ::testing::Values(1u, 42u, 2026u, 4140u, 99991u));

}  // namespace
}  // namespace orvek
