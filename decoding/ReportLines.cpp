/*
 * Writes the lines of the reports a reader sends unprompted, taking every field offset from
 * ReportFields.h. Passing reports write their own head in pass colours and put the date, time,
 * tempo, redundancy and battery each on a coloured background. Status and transponder reports
 * reuse WriteHead from the reply lines. The status report also returns short read-outs of internal
 * temperature and supply voltage, each built by its own LineWriter on a separate string.
 */
#include "decoding/Markup.h"
#include "decoding/MessageLines.h"
#include "decoding/ReportFields.h"

namespace orvek {

namespace {

// A battery byte equal to this gets the kBatteryLow background. Any other value gets kPlainFont,
// and so does a missing byte, since an empty optional compares unequal.
constexpr std::uint8_t kBatteryLowFlag = 1;

// Writes the signed 32-bit ID between spaces, inside bold, inside the transponder colour; a
// missing ID prints kMissing there.
void WriteTransponderId(std::optional<std::int32_t> id, LineWriter& line)
{
    line.Text("  Transp.ID:")
        .Tag(markup::kTransponderId)
        .Tag(markup::kBold)
        .Text(" ")
        .Decimal(id)
        .Text(" ")
        .Tag(markup::kBoldEnd)
        .Tag(markup::kFontEnd);
}

}  // namespace

void WritePassingReport(const FrameFields& fields, LineWriter& line)
{
    // The code prints as received, e.g. "(90)PASS". FONT opens before B and closes after it, so
    // the tags nest.
    line.Tag(markup::kPassHead)
        .Tag(markup::kBold)
        .Text("(")
        .Decimal(fields.Code())
        .Text(")PASS")
        .Tag(markup::kBoldEnd)
        .Tag(markup::kFontEnd)
        .Text(" ")
        .Tag(markup::kIdColour)
        .Text("ID(")
        .Decimal(fields.ReaderId())
        .Text(")")
        .Tag(markup::kFontEnd);
    // The same date and time as WriteDateAndTime, but each value sits on kPassingValue with spaces
    // inside the colour, so that helper is not reused.
    line.Text("  data(aa-mm-gg):")
        .Tag(markup::kPassingValue)
        .Text(" ")
        .Tag(markup::kBold)
        .TwoDigits(fields.Byte(report_clock::kYear))
        .Text("-")
        .TwoDigits(fields.Byte(report_clock::kMonth))
        .Text("-")
        .TwoDigits(fields.Byte(report_clock::kDay))
        .Tag(markup::kBoldEnd)
        .Text(" ")
        .Tag(markup::kFontEnd)
        .Text("  ora(hh.mm.ss):")
        .Tag(markup::kPassingValue)
        .Text(" ")
        .Tag(markup::kBold)
        .TwoDigits(fields.Byte(report_clock::kHours))
        .Text(".")
        .TwoDigits(fields.Byte(report_clock::kMinutes))
        .Text(".")
        .TwoDigits(fields.Byte(report_clock::kSeconds))
        .Tag(markup::kBoldEnd)
        .Text(" ")
        .Tag(markup::kFontEnd)
        .Text("  Prog:")
        .Tag(markup::kBold)
        .Decimal(fields.Signed32(report_clock::kProgressive))
        .Tag(markup::kBoldEnd);
    WriteTransponderId(fields.Signed32(passing_report::kTransponder), line);
    line.Text("  Tempo:")
        .Tag(markup::kPassingValue)
        .Tag(markup::kBold)
        .Text(" ")
        .Decimal(fields.Signed32(passing_report::kTempo))
        .Text(" ")
        .Tag(markup::kBoldEnd)
        .Tag(markup::kFontEnd)
        .Text("  Ridond.:")
        .Tag(markup::kPassingValue)
        .Tag(markup::kBold)
        .Text(" ")
        .Decimal(fields.Unsigned16(passing_report::kRedundancy))
        .Text(" ")
        .Tag(markup::kBoldEnd)
        .Tag(markup::kFontEnd);
    // Read once so that the same value both picks the colour and is printed.
    const auto battery = fields.Byte(passing_report::kBattery);
    line.Text("  Batt:")
        .Tag(battery == kBatteryLowFlag ? markup::kBatteryLow : markup::kPlainFont)
        .Tag(markup::kBold)
        .Text(" ")
        .Decimal(battery)
        .Text(" ")
        .Tag(markup::kBoldEnd)
        .Tag(markup::kFontEnd);
}

StatusReadouts WriteStatusReport(const FrameFields& fields, LineWriter& line)
{
    // Read up front because they feed both the line and the read-outs returned below.
    const auto volt = fields.Byte(status_report::kSupply);
    const auto internalSign = fields.Byte(status_report::kInternalSign);
    const auto internalTemperature = fields.Byte(status_report::kInternalTemperature);

    WriteHead(line, "(81)Stato>", fields.ReaderId());
    // kYear is 3 and kHours is 6, so the date comes from offsets 3 to 5 and the time from 6 to 8.
    WriteDateAndTime(fields, line, report_clock::kYear, report_clock::kHours);
    line.Text("  Prog:")
        .Tag(markup::kBold)
        .Decimal(fields.Signed32(report_clock::kProgressive))
        .Tag(markup::kBoldEnd)
        .Text("  Disturbo:")
        .Tag(markup::kBold)
        .Decimal(fields.Byte(status_report::kDisturbance))
        .Tag(markup::kBoldEnd);
    // A sign byte of 1 and temperature 5 print "-5"; sign 0 prints "+5". A supply byte of 123
    // prints "12.3" through Tenths.
    line.Text("  Umidità:")
        .Tag(markup::kBold)
        .Decimal(fields.Byte(status_report::kHumidity))
        .Tag(markup::kBoldEnd)
        .Text("  Temp.Ext:")
        .Tag(markup::kBold)
        .Sign(fields.Byte(status_report::kExternalSign))
        .Decimal(fields.Byte(status_report::kExternalTemperature))
        .Tag(markup::kBoldEnd)
        .Text("  Volt:")
        .Tag(markup::kBold)
        .Tenths(volt)
        .Tag(markup::kBoldEnd);
    line.Text("  Temp.Int:")
        .Tag(markup::kBold)
        .Sign(internalSign)
        .Decimal(internalTemperature)
        .Tag(markup::kBoldEnd)
        .Text("  Antenna:")
        .Tag(markup::kBold)
        .Decimal(fields.Byte(status_report::kAntenna))
        .Tag(markup::kBoldEnd);

    // The read-outs show the internal temperature, not the external one.
    StatusReadouts readouts;
    // Each temporary writer is destroyed at the end of its statement, which trims its string
    // before the next statement and before the return. Example: sign 0 and 21 give "+21°", and a
    // supply of 123 gives "12.3V"; a missing value prints kMissing in its place.
    LineWriter(readouts.temperature).Sign(internalSign).Decimal(internalTemperature).Text("°");
    LineWriter(readouts.power).Tenths(volt).Text("V");
    return readouts;
}

void WriteTransponderReport(const FrameFields& fields, LineWriter& line)
{
    // Any code other than 83 gets the contact label, so only 83 and 85 should be passed here.
    const bool standing = fields.Code() == 83;
    WriteHead(line, standing ? "(83)Transponder fermo su antenna>" : "(85)Contatto transponder", fields.ReaderId());
    WriteTransponderId(fields.Signed32(transponder_report::kTransponder), line);
}

}  // namespace orvek
