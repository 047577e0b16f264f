#pragma once

#include "monitoring/PassingRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvek {

// One CSV layout for every export of passings (the console's and `orvek passings --csv`):
// received in UTC with milliseconds, the reader's own date and time as it sent them, numbers
// as the decoded lines show them (32-bit fields signed).
std::string PassingCsvHeader();
std::string PassingCsvRow(const PassingRecord& record);
// The layout when passings come from several readers: after the time received, the name the
// operator gave the reader ("reader_name"), quoted when it holds a comma, quote or line break.
std::string NamedPassingCsvHeader();
std::string NamedPassingCsvRow(const PassingRecord& record, std::string_view readerName);

// "2026-12-12T15:30:00.123Z"
std::string UtcTimeText(std::int64_t msSinceEpoch);
// "2026-12-12 15:30:00", the bytes as sent (a date that does not exist shows as it came).
std::string ReaderClockText(const ReaderClock& clock);
// "", "repeated" or "recovered"
std::string_view MarkName(PassingMark mark);

}  // namespace orvek
