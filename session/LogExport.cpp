/*
 * Turns stored frames into the exported log. Text output reuses the log's frame-line markup with
 * its tags stripped, and adds an indented decoded line under each received frame. Csv output
 * writes one ';'-separated row of quoted fields per frame. ExportHeader is written once before the
 * first frame, and a header built with namesReaders needs the readerName overload of AppendExport
 * so that every row has the same columns. Checksum verdicts compare SumOf's result with the
 * frame's checksum field.
 */
#include "session/LogExport.h"

#include "decoding/DecodeFrame.h"
#include "decoding/Markup.h"
#include "protocol/Frame.h"
#include "protocol/LogLines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <span>
#include <string_view>

namespace orvek {

namespace {

constexpr std::string_view kDecodedIndent = "    ";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Code, reader ID and payload: what the log's CK values are computed over.
std::uint32_t SumOf(std::span<const std::uint8_t> frame)
{
    // Frames of 7 bytes or fewer get 0, since below that size - 7 would wrap as an unsigned value.
    // For a 9-byte frame the sum covers bytes 1 and 2 only: the code and the reader ID, with no
    // payload.
    return frame.size() > 7 ? FrameSum(frame, 1, frame.size() - 7) : 0;
}

void AppendField(std::string& out, std::string_view field)
{
    out += '"';
    for (const char c : field) {
        // Quotes inside a field are doubled so a spreadsheet reads them as text, e.g. a"b becomes
        // "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string CheckVerdict(std::uint32_t sum, std::uint32_t checksumField)
{
    if (sum == checksumField) return "ok";
    return "mismatch (field " + std::to_string(checksumField) + ", sum " + std::to_string(sum) + ")";
}

// The frame line: time stamp, then "[name] " when there is a name, then the direction word.
// The name goes into the plain text, never into markup, where a '<' of it could read as a tag.
void AppendFrameLine(std::string_view time, std::string_view linkName, const std::string& markup, std::string& out)
{
    const std::string line = markup::PlainText(markup);
    if (linkName.empty()) {
        out += line;
        return;
    }
    // Splits after the time stamp and the space that follows it, clamped to the line's length.
    // With a 29-character time, the name goes in at position 30, just before the direction word.
    const std::size_t word = std::min(time.size() + 1, line.size());
    out.append(line, 0, word);
    out += '[';
    out += linkName;
    out += "] ";
    out.append(line, word);
}

void AppendText(const StoredFrame& frame, std::string_view linkName, std::string& out)
{
    const std::string time = IsoLocalTime(frame.timeMs);
    const std::uint32_t sum = SumOf(frame.bytes);
    switch (frame.direction) {
        case Direction::Sent:
            AppendFrameLine(time, linkName, SentFrameLine(time, frame.bytes, sum), out);
            break;
        case Direction::NotSent:
            AppendFrameLine(time, linkName, NotSentFrameLine(time, frame.bytes, sum), out);
            break;
        // Only received frames carry a checksum field worth checking, so only they get a second,
        // indented decoded line.
        case Direction::Received: {
            const std::uint32_t field = ChecksumField(frame.bytes);
            AppendFrameLine(time, linkName, ReceivedFrameLine(time, frame.bytes, sum, field), out);
            out += '\n';
            out += kDecodedIndent;
            out += markup::PlainText(DecodedChildLine(DecodeFrame(frame.bytes).line, sum, field));
            break;
        }
    }
    out += '\n';
}

// readerName: the "reader" column's, when the header names readers.
void AppendCsv(const StoredFrame& frame, const std::string_view* readerName, std::string& out)
{
    const bool received = frame.direction == Direction::Received;
    const std::uint32_t sum = SumOf(frame.bytes);
    const auto byteAt = [&frame](std::size_t at) {
        // A frame too short to hold this byte gives an empty field, so the row keeps its column
        // count.
        return at < frame.bytes.size() ? std::to_string(frame.bytes[at]) : std::string();
    };
    AppendField(out, IsoLocalTime(frame.timeMs));
    out += ';';
    if (readerName) {
        AppendField(out, *readerName);
        out += ';';
    }
    AppendField(out, ToText(frame.direction));
    out += ';';
    AppendField(out, ToText(frame.link));
    out += ';';
    AppendField(out, byteAt(1));
    out += ';';
    AppendField(out, byteAt(2));
    out += ';';
    AppendField(out, HexDump(frame.bytes));
    out += ';';
    // Sent and not-sent rows leave the verdict and decoded columns empty, but still quoted, so the
    // columns stay aligned with the header.
    AppendField(out, received ? CheckVerdict(sum, ChecksumField(frame.bytes)) : std::string());
    out += ';';
    AppendField(out, received ? markup::PlainText(DecodeFrame(frame.bytes).line) : std::string());
    out += "\r\n";
}

}  // namespace

std::string ExportHeader(ExportFormat format, bool namesReaders)
{
    // Text output has no header at all, not even the byte-order mark.
    if (format == ExportFormat::Text) return {};
    std::string header(kByteOrderMark);
    const std::string_view names[] = {"time",     "direction", "link",     "code",
                                      "reader ID", "hex dump", "checksum", "decoded line"};
    for (const std::string_view name : names) {
        if (name != names[0]) header += ';';
        AppendField(header, name);
        // The "reader" column goes right after "time", the same place AppendCsv writes the name.
        if (name == names[0] && namesReaders) {
            header += ';';
            AppendField(header, "reader");
        }
    }
    header += "\r\n";
    return header;
}

void AppendExport(ExportFormat format, const StoredFrame& frame, std::string& out)
{
    if (format == ExportFormat::Text)
        AppendText(frame, {}, out);
    else
        AppendCsv(frame, nullptr, out);
}

void AppendExport(ExportFormat format, const StoredFrame& frame, std::string_view readerName, std::string& out)
{
    if (format == ExportFormat::Text)
        AppendText(frame, readerName, out);
    else
        AppendCsv(frame, &readerName, out);
}

std::string IsoLocalTime(std::int64_t msecsSinceEpoch)
{
    if (!IsStoredTime(msecsSinceEpoch)) return std::string(kInvalidTimeText);
    // Rounds toward minus infinity so the milliseconds stay in 0..999. For -1 ms: seconds = (-1 -
    // 999) / 1000 = -1 and millis = -1 + 1000 = 999, which is one millisecond before the epoch.
    const std::int64_t seconds = msecsSinceEpoch >= 0 ? msecsSinceEpoch / 1000 : (msecsSinceEpoch - 999) / 1000;
    const auto millis = static_cast<int>(msecsSinceEpoch - seconds * 1000);
    const auto when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&when, &local)) return std::string(kInvalidTimeText);
    // tm_gmtoff holds seconds east of UTC. An offset of -330 minutes prints as "-05:30", since 330
    // / 60 = 5 and 330 % 60 = 30.
    const long offsetMinutes = local.tm_gmtoff / 60;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis,
                  offsetMinutes < 0 ? '-' : '+', std::labs(offsetMinutes) / 60, std::labs(offsetMinutes) % 60);
    return text;
}

}  // namespace orvek
