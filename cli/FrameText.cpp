/*
 * Turns received frames into the lines the command-line tool prints: a checksum verdict, one or
 * two lines per frame by style, a fixed-column field table, link labels and local time stamps.
 * FrameLines decodes each frame once, then picks plain text plus verdict, the traffic log's child
 * line, or both log lines.
 */
#include "cli/FrameText.h"

#include "decoding/DecodeFrame.h"
#include "decoding/FieldTable.h"
#include "decoding/Markup.h"
#include "protocol/LogLines.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cstdio>

namespace orvek {

std::string CheckVerdict(std::uint32_t sum, std::uint32_t checksumField)
{
    if (sum == checksumField) return " CK ok (sum " + std::to_string(sum) + ")";
    return " CK mismatch (field " + std::to_string(checksumField) + ", sum " + std::to_string(sum) + ")";
}

std::vector<std::string> FrameLines(const ReceivedFrame& frame, FrameStyle style, std::string_view timeStamp)
{
    const std::string decoded = DecodeFrame(frame.bytes).line;
    switch (style) {
        case FrameStyle::Plain: {
            // With no decoded line, plain style still names the frame by its code byte at index 1,
            // e.g. "code 80: no decoded line" followed by the verdict.
            std::string line =
                decoded.empty() ? "code " + std::to_string(frame.bytes[1]) + ": no decoded line" : markup::PlainText(decoded);
            return {line + CheckVerdict(frame.sum, frame.checksumField)};
        }
        case FrameStyle::Markup:
            return {DecodedChildLine(decoded, frame.sum, frame.checksumField)};
        case FrameStyle::Log:
            return {ReceivedFrameLine(timeStamp, frame.bytes, frame.sum, frame.checksumField),
                    DecodedChildLine(decoded, frame.sum, frame.checksumField)};
    }
    // Reached only for a value outside the enumerators; nothing is printed then.
    return {};
}

std::string LinkLabel(const StoredLink& link)
{
    return link.name.empty() ? "link " + std::to_string(link.id) : link.name;
}

std::vector<std::string> FieldTableLines(std::span<const std::uint8_t> frame)
{
    std::vector<std::string> lines;
    if (frame.size() < 3) return lines;
    for (const FieldRow& row : FrameFieldRows(frame, ReceivedFieldLayout(frame[1]))) {
        const std::string bytes = HexDump(frame.subspan(row.offset, row.size));
        std::array<char, 64> head{};
        std::snprintf(head.data(), head.size(), "  %4zu %3zu  ", row.offset, row.size);
        std::string line = head.data() + row.name;
        // The head is 12 characters, so a name such as "Prog" makes 16 and is padded to 36; a name
        // running past 36 still gets one space before the bytes.
        line.resize(std::max(line.size() + 1, std::size_t{36}), ' ');
        line += bytes;
        // The value column starts at 50 the same way, with at least one space after long byte
        // dumps.
        line.resize(std::max(line.size() + 1, std::size_t{50}), ' ');
        lines.push_back(line + row.value);
    }
    return lines;
}

std::string NowTimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toStdString();
}

}  // namespace orvek
