/*
 * Builds a compact PassingRecord from one received frame whose code is a passing (80) or a resent
 * passing (90). FrameFields reads each field, and a frame too short for any one of them yields
 * nullopt. The mark is left Normal here.
 */
#include "monitoring/PassingRecord.h"

#include "decoding/ReportFields.h"

namespace orvek {

std::optional<PassingRecord> PassingFromFrame(std::span<const std::uint8_t> frame, std::int64_t receivedMs)
{
    if (frame.size() < FrameFields::kPayloadOffset) return std::nullopt;
    const FrameFields fields(frame);
    if (fields.Code() != kPassingCode && fields.Code() != kResentPassingCode) return std::nullopt;
    const auto clock = ReadReaderClock(fields);
    const auto progressive = fields.Unsigned32(report_clock::kProgressive);
    const auto transponder = fields.Unsigned32(passing_report::kTransponder);
    const auto tempo = fields.Unsigned32(passing_report::kTempo);
    const auto redundancy = fields.Unsigned16(passing_report::kRedundancy);
    const auto battery = fields.Byte(passing_report::kBattery);
    // All six reads must succeed. One missing field drops the whole frame rather than keeping
    // zeros in the record.
    if (!clock || !progressive || !transponder || !tempo || !redundancy || !battery) return std::nullopt;
    PassingRecord record;
    record.receivedMs = receivedMs;
    record.progressive = *progressive;
    record.transponder = *transponder;
    record.tempo = *tempo;
    record.redundancy = *redundancy;
    record.readerId = fields.ReaderId();
    // Both codes decode with one layout, so the stored code is the only thing in the record that
    // tells a resend from an original.
    record.code = fields.Code();
    record.clock = *clock;
    record.battery = *battery;
    return record;
}

}  // namespace orvek
