#include "monitoring/PassingRecord.h"

namespace orvek {

namespace {

constexpr std::size_t kProgressiveOffset = 9;
constexpr std::size_t kTransponderOffset = 13;
constexpr std::size_t kTempoOffset = 17;
constexpr std::size_t kRedundancyOffset = 21;
constexpr std::size_t kBatteryOffset = 23;

}  // namespace

std::optional<PassingRecord> PassingFromFrame(std::span<const std::uint8_t> frame, std::int64_t receivedMs)
{
    if (frame.size() < FrameFields::kPayloadOffset) return std::nullopt;
    const FrameFields fields(frame);
    if (fields.Code() != kPassingCode && fields.Code() != kResentPassingCode) return std::nullopt;
    const auto clock = ReadReaderClock(fields);
    const auto progressive = fields.Unsigned32(kProgressiveOffset);
    const auto transponder = fields.Unsigned32(kTransponderOffset);
    const auto tempo = fields.Unsigned32(kTempoOffset);
    const auto redundancy = fields.Unsigned16(kRedundancyOffset);
    const auto battery = fields.Byte(kBatteryOffset);
    if (!clock || !progressive || !transponder || !tempo || !redundancy || !battery) return std::nullopt;
    PassingRecord record;
    record.receivedMs = receivedMs;
    record.progressive = *progressive;
    record.transponder = *transponder;
    record.tempo = *tempo;
    record.redundancy = *redundancy;
    record.readerId = fields.ReaderId();
    record.code = fields.Code();
    record.clock = *clock;
    record.battery = *battery;
    return record;
}

}  // namespace orvek
