#include "decoding/DecodeFrame.h"

#include "decoding/Markup.h"
#include "decoding/MessageLines.h"

namespace orvek {

namespace {

// Room for the longest line (a passing report) without growing.
constexpr std::size_t kLineCapacity = 512;
constexpr std::uint8_t kFirmwareReplyCode = 129;

// The line of any code but the firmware reply's; the read-outs when it is a status report.
std::optional<StatusReadouts> WriteLine(const FrameFields& fields, LineWriter& line)
{
    switch (fields.Code()) {
        case 80:
        case 90:
            WritePassingReport(fields, line);
            return std::nullopt;
        case 81:
            return WriteStatusReport(fields, line);
        case 83:
        case 85:
            WriteTransponderReport(fields, line);
            return std::nullopt;
        default:
            WriteReply(fields, line);
            return std::nullopt;
    }
}

}  // namespace

DecodedFrame DecodeFrame(std::span<const std::uint8_t> frame)
{
    DecodedFrame decoded;
    DecodeFrame(frame, decoded);
    return decoded;
}

void DecodeFrame(std::span<const std::uint8_t> frame, DecodedFrame& decoded)
{
    decoded.readouts.reset();
    decoded.firmware.reset();
    if (frame.size() < FrameFields::kPayloadOffset) {
        decoded.line.clear();
        return;
    }

    const FrameFields fields(frame);
    decoded.line.reserve(kLineCapacity);
    // The line of the frame before, if any, is written over.
    LineWriter line(decoded.line, 0);
    if (fields.Code() == kFirmwareReplyCode)
        decoded.firmware = WriteFirmwareReply(fields, line);
    else
        decoded.readouts = WriteLine(fields, line);
}

void DecodePlainLine(std::span<const std::uint8_t> frame, std::string& line)
{
    if (frame.size() < FrameFields::kPayloadOffset) {
        line.clear();
        return;
    }
    const FrameFields fields(frame);
    // A firmware text may hold tags of its own, which the log shows as tags: it is read as shown.
    if (fields.Code() == kFirmwareReplyCode) {
        line = markup::PlainText(DecodeFrame(frame).line);
        return;
    }
    line.reserve(kLineCapacity);
    LineWriter plain(line, 0, LineWriter::Tags::LeftOut);
    WriteLine(fields, plain);
}

}  // namespace orvek
