#pragma once

#include <cstddef>

// Where the fields of the reports a reader sends on its own lie in the frame: shared by the
// decoded lines, the field tables and whatever reads passings and status reports.
namespace orvek {

// Passing (80, 90) and status (81) reports: the reader's clock, then its progressive.
namespace report_clock {
inline constexpr std::size_t kYear = 3;
inline constexpr std::size_t kMonth = 4;
inline constexpr std::size_t kDay = 5;
inline constexpr std::size_t kHours = 6;
inline constexpr std::size_t kMinutes = 7;
inline constexpr std::size_t kSeconds = 8;
inline constexpr std::size_t kProgressive = 9;
}  // namespace report_clock

namespace passing_report {
inline constexpr std::size_t kTransponder = 13;
inline constexpr std::size_t kTempo = 17;
inline constexpr std::size_t kRedundancy = 21;
inline constexpr std::size_t kBattery = 23;
inline constexpr std::size_t kReserved = 24;
}  // namespace passing_report

namespace status_report {
inline constexpr std::size_t kDisturbance = 13;
inline constexpr std::size_t kHumidity = 14;
inline constexpr std::size_t kExternalSign = 15;
inline constexpr std::size_t kExternalTemperature = 16;
inline constexpr std::size_t kSupply = 17;
inline constexpr std::size_t kInternalSign = 18;
inline constexpr std::size_t kInternalTemperature = 19;
inline constexpr std::size_t kAntenna = 20;
}  // namespace status_report

// Transponder standing on the antenna (83) and transponder contact (85).
namespace transponder_report {
inline constexpr std::size_t kTransponder = 3;
}  // namespace transponder_report

}  // namespace orvek
