/*
 * Builds CSV header and row text for passing records. Each row starts with the received time as
 * UTC text, then the reader name when one is given, then the shared tail of numbers and the mark.
 * Each header lists the same columns in the same order as its rows.
 */
#include "monitoring/PassingCsv.h"

#include <chrono>
#include <cstdio>

namespace orvek {

namespace {

// A field as RFC 4180 has it: quoted, with its quotes doubled, when it holds a separator.
std::string CsvField(std::string_view text)
{
    // A field with no comma, quote, CR or LF goes out unchanged; for example, a"b,c becomes
    // "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Every column after received.
std::string FieldsAfterReceived(const PassingRecord& record)
{
    char numbers[160];
    // The format string starts and ends with a comma, so the received field before it and the mark
    // after it need no separators of their own.
    std::snprintf(numbers, sizeof numbers, ",%d,%d,%d,%s,%d,%d,%d,%d,", record.readerId,
                  static_cast<std::int32_t>(record.progressive), static_cast<std::int32_t>(record.transponder),
                  ReaderClockText(record.clock).c_str(), static_cast<std::int32_t>(record.tempo), record.redundancy,
                  record.battery, record.code);
    // A Normal mark is empty, so its row ends with a trailing comma.
    return numbers + std::string(MarkName(record.mark));
}

}  // namespace

std::string PassingCsvHeader()
{
    return "received,reader,prog,transponder,reader_clock,tempo,redundancy,battery,code,mark";
}

std::string PassingCsvRow(const PassingRecord& record)
{
    return UtcTimeText(record.receivedMs) + FieldsAfterReceived(record);
}

std::string NamedPassingCsvHeader()
{
    return "received,reader_name,reader,prog,transponder,reader_clock,tempo,redundancy,battery,code,mark";
}

std::string NamedPassingCsvRow(const PassingRecord& record, std::string_view readerName)
{
    return UtcTimeText(record.receivedMs) + "," + CsvField(readerName) + FieldsAfterReceived(record);
}

std::string UtcTimeText(std::int64_t msSinceEpoch)
{
    using namespace std::chrono;
    // floor<days> rounds towards earlier times, so a negative count still gives a non-negative
    // time of day; for example, -1 ms gives 1969-12-31T23:59:59.999Z.
    const sys_time<milliseconds> time{milliseconds{msSinceEpoch}};
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> clock{time - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u" "T%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

std::string ReaderClockText(const ReaderClock& clock)
{
    char text[32];
    // The fields are printed behind a fixed "20" with no range check; for example, year 5 gives
    // 2005.
    std::snprintf(text, sizeof text, "20%02d-%02d-%02d %02d:%02d:%02d", clock.year, clock.month, clock.day, clock.hour,
                  clock.minute, clock.second);
    return text;
}

std::string_view MarkName(PassingMark mark)
{
    switch (mark) {
        case PassingMark::Normal:
            return "";
        case PassingMark::Repeated:
            return "repeated";
        case PassingMark::Recovered:
            return "recovered";
    }
    // Reached only for a value outside the three named ones, which also gives an empty name.
    return "";
}

}  // namespace orvek
