/*
 * Decodes a status report (code 81) into a StatusSample. It rejects frames that are too short,
 * have another code or fail the checksum. QuantityOf then turns a sample into any one plotted
 * quantity in display units. Drift compares the reader's civil seconds with the PC's local time at
 * arrival.
 */
#include "monitoring/StatusSample.h"

#include "decoding/ReportFields.h"
#include "monitoring/ReaderClock.h"
#include "protocol/Frame.h"

namespace orvek {

namespace {

// Any sign byte other than 0 means below zero.
std::int16_t SignedTemperature(std::uint8_t sign, std::uint8_t magnitude)
{
    // For example, sign 1 with magnitude 12 gives -12, and sign 0 gives 12. The byte promotes to
    // int before negation, so 255 gives -255.
    return static_cast<std::int16_t>(sign == 0 ? magnitude : -magnitude);
}

}  // namespace

std::optional<StatusSample> StatusFromFrame(std::span<const std::uint8_t> frame, std::int64_t receivedMs,
                                            std::int64_t localOffsetSeconds)
{
    if (frame.size() < FrameFields::kPayloadOffset) return std::nullopt;
    const FrameFields fields(frame);
    if (fields.Code() != kStatusCode || !ChecksumMatches(frame)) return std::nullopt;
    const auto clock = ReadReaderClock(fields);
    const auto disturbance = fields.Byte(status_report::kDisturbance);
    const auto humidity = fields.Byte(status_report::kHumidity);
    const auto externalSign = fields.Byte(status_report::kExternalSign);
    const auto external = fields.Byte(status_report::kExternalTemperature);
    const auto supply = fields.Byte(status_report::kSupply);
    const auto internalSign = fields.Byte(status_report::kInternalSign);
    const auto internal = fields.Byte(status_report::kInternalTemperature);
    if (!clock || !disturbance || !humidity || !externalSign || !external || !supply || !internalSign || !internal)
        return std::nullopt;
    StatusSample sample;
    sample.receivedMs = receivedMs;
    if (const auto readerSeconds = clock->CivilSeconds())
        sample.clockDriftMs = *readerSeconds * 1000 - (receivedMs + localOffsetSeconds * 1000);
    sample.internalTemperature = SignedTemperature(*internalSign, *internal);
    sample.externalTemperature = SignedTemperature(*externalSign, *external);
    sample.supplyTenthsOfVolt = *supply;
    sample.humidity = *humidity;
    sample.disturbance = *disturbance;
    return sample;
}

std::optional<double> QuantityOf(const StatusSample& sample, StatusQuantity quantity)
{
    switch (quantity) {
        case StatusQuantity::InternalTemperature:
            return sample.internalTemperature;
        case StatusQuantity::ExternalTemperature:
            return sample.externalTemperature;
        case StatusQuantity::SupplyVoltage:
            // For example, 124 tenths gives 12.4 V.
            return sample.supplyTenthsOfVolt / 10.0;
        case StatusQuantity::Humidity:
            return sample.humidity;
        case StatusQuantity::Disturbance:
            return sample.disturbance;
        case StatusQuantity::ClockDrift:
            // Drift is the only quantity that can be absent, when the report's date or time did
            // not exist.
            if (!sample.clockDriftMs) return std::nullopt;
            return *sample.clockDriftMs / 1000.0;
    }
    // Reached only for a value outside the enum's named cases.
    return std::nullopt;
}

}  // namespace orvek
