#include "cli/FrameText.h"

#include "decoding/DecodeFrame.h"
#include "decoding/Markup.h"
#include "protocol/LogLines.h"

#include <QDateTime>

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
    return {};
}

std::string NowTimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toStdString();
}

}  // namespace orvek
