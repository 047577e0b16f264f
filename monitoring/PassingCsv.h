#pragma once

#include "monitoring/PassingRecord.h"

#include <cstdint>
#include <string>

namespace orvek {

// One CSV layout for every export of passings (the console's and `orvek passings --csv`):
// received in UTC with milliseconds, the reader's own date and time as it sent them, numbers
// as the decoded lines show them (32-bit fields signed).
std::string PassingCsvHeader();
std::string PassingCsvRow(const PassingRecord& record);

// "2026-12-12T15:30:00.123Z"
std::string UtcTimeText(std::int64_t msSinceEpoch);
// "2026-12-12 15:30:00", the bytes as sent (a date that does not exist shows as it came).
std::string ReaderClockText(const ReaderClock& clock);
// "", "repeated" or "recovered"
std::string_view MarkName(PassingMark mark);

}  // namespace orvek
