#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace orvek {

// What one status report (81) tells, with its arrival time.
struct StatusSample {
    std::int64_t receivedMs = 0;  // the PC's clock, ms since the epoch
    // The reader's clock less the PC's local time at arrival, in ms; nullopt when the report's
    // date or time does not exist.
    std::optional<std::int64_t> clockDriftMs;
    std::int16_t internalTemperature = 0;
    std::int16_t externalTemperature = 0;
    std::uint8_t supplyTenthsOfVolt = 0;
    std::uint8_t humidity = 0;
    std::uint8_t disturbance = 0;
};

// The quantities a status plot can show.
enum class StatusQuantity : std::uint8_t {
    InternalTemperature,
    ExternalTemperature,
    SupplyVoltage,
    Humidity,
    Disturbance,
    ClockDrift,
};

inline constexpr std::uint8_t kStatusCode = 81;

// localOffsetSeconds: the PC's local time less UTC at arrival, since the reader keeps local
// civil time. nullopt for another code, a frame too short for its fields or one whose checksum
// does not match: a flipped bit must not show as a sudden drift or temperature.
std::optional<StatusSample> StatusFromFrame(std::span<const std::uint8_t> frame, std::int64_t receivedMs,
                                            std::int64_t localOffsetSeconds);

// The quantity in its unit (°C, V, %, level, s); nullopt where the sample has none.
std::optional<double> QuantityOf(const StatusSample& sample, StatusQuantity quantity);

}  // namespace orvek
