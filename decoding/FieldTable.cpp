/*
 * Builds the field-by-field table of a received frame. A layout per frame code gives each payload
 * field's offset, size, name and format, and Row reads and formats one field. FrameFieldRows walks
 * the head, the layout's fields, any payload bytes between or after them, then the checksum and
 * end bytes, so each byte of a full frame lands in a row. Values are written through LineWriter,
 * and a field the frame does not fully hold shows LineWriter::kMissing.
 */
#include "decoding/FieldTable.h"

#include "decoding/FrameFields.h"
#include "decoding/LineWriter.h"
#include "decoding/MessageLines.h"
#include "decoding/ReportFields.h"

#include <algorithm>
#include <array>

namespace orvek {

namespace {

using enum FieldFormat;

// Offsets count from the frame's start. The reserved trailing bytes are listed in hex rather than
// being left to an undecoded row.
constexpr std::array kPassingReport{
    FieldLayout{report_clock::kYear, 1, "Anno (aa)", TwoDigits},
    FieldLayout{report_clock::kMonth, 1, "Mese (mm)", TwoDigits},
    FieldLayout{report_clock::kDay, 1, "Giorno (gg)", TwoDigits},
    FieldLayout{report_clock::kHours, 1, "Ore (hh)", TwoDigits},
    FieldLayout{report_clock::kMinutes, 1, "Minuti (mm)", TwoDigits},
    FieldLayout{report_clock::kSeconds, 1, "Secondi (ss)", TwoDigits},
    FieldLayout{report_clock::kProgressive, 4, "Prog", Signed},
    FieldLayout{passing_report::kTransponder, 4, "Transp.ID", Signed},
    FieldLayout{passing_report::kTempo, 4, "Tempo", Signed},
    FieldLayout{passing_report::kRedundancy, 2, "Ridond.", Unsigned},
    FieldLayout{passing_report::kBattery, 1, "Batt", Unsigned},
    FieldLayout{passing_report::kReserved, 2, "Riservato", NotShown},
};
constexpr std::array kStatusReport{
    FieldLayout{report_clock::kYear, 1, "Anno (aa)", TwoDigits},
    FieldLayout{report_clock::kMonth, 1, "Mese (mm)", TwoDigits},
    FieldLayout{report_clock::kDay, 1, "Giorno (gg)", TwoDigits},
    FieldLayout{report_clock::kHours, 1, "Ore (hh)", TwoDigits},
    FieldLayout{report_clock::kMinutes, 1, "Minuti (mm)", TwoDigits},
    FieldLayout{report_clock::kSeconds, 1, "Secondi (ss)", TwoDigits},
    FieldLayout{report_clock::kProgressive, 4, "Prog", Signed},
    FieldLayout{status_report::kDisturbance, 1, "Disturbo", Unsigned},
    FieldLayout{status_report::kHumidity, 1, "Umidità", Unsigned},
    FieldLayout{status_report::kExternalSign, 1, "Segno Temp.Ext", Sign},
    FieldLayout{status_report::kExternalTemperature, 1, "Temp.Ext", Unsigned},
    FieldLayout{status_report::kSupply, 1, "Volt", Tenths},
    FieldLayout{status_report::kInternalSign, 1, "Segno Temp.Int", Sign},
    FieldLayout{status_report::kInternalTemperature, 1, "Temp.Int", Unsigned},
    FieldLayout{status_report::kAntenna, 1, "Antenna", Unsigned},
};
constexpr std::array kTransponderReport{FieldLayout{transponder_report::kTransponder, 4, "Transp.ID", Signed}};
// Size 0 makes the text run to the payload's end, as FieldBytes reads it. FormatValue then stops
// it at its first zero byte.
constexpr std::array kFirmwareReply{FieldLayout{3, 0, "Ver", Text}};
// Libera is formatted using Totale's value as well, so Totale's offset here must stay equal to
// kTotalAt in FreeMemoryText.
constexpr std::array kFreeMemoryReply{FieldLayout{3, 4, "Totale", Grouped}, FieldLayout{7, 4, "Libera", FreeMemory}};
// Offset 3 is the first byte after the start byte, code and reader ID.
constexpr std::array kClockReply{
    FieldLayout{3, 1, "Anno (aa)", TwoDigits},    FieldLayout{4, 1, "Mese (mm)", TwoDigits},
    FieldLayout{5, 1, "Giorno (gg)", TwoDigits},  FieldLayout{6, 1, "Sett", Unsigned},
    FieldLayout{7, 1, "Ore (hh)", TwoDigits},     FieldLayout{8, 1, "Minuti (mm)", TwoDigits},
    FieldLayout{9, 1, "Secondi (ss)", TwoDigits}, FieldLayout{10, 4, "Riservato", NotShown},
};
constexpr std::array kPassingQueryReply{
    FieldLayout{3, 2, "Num", Unsigned},
    FieldLayout{5, 4, "Prog.Da", Signed},
    FieldLayout{9, 4, "Prog.A", Signed},
};
constexpr std::array kOutcomeReply{FieldLayout{3, 1, "Comando", Outcome}};
constexpr std::array kResendReply{FieldLayout{3, 1, "Comando", ResendOutcome}};
constexpr std::array kSensitivityReply{FieldLayout{3, 1, "Booster", Unsigned}, FieldLayout{4, 1, "Livello", Unsigned}};
constexpr std::array kGpsResetReply{FieldLayout{3, 1, "Comando", GpsAnswer}};
constexpr std::array kErrorReply{
    FieldLayout{3, 1, "Comando", Unsigned},
    FieldLayout{4, 1, "Tipo", ErrorType},
    FieldLayout{5, 1, "Parametro", Unsigned},
};

// The three head fields are read against the whole frame rather than the payload's end.
constexpr FieldLayout kStartByte{0, 1, "Inizio", Hex};
constexpr FieldLayout kCode{1, 1, "Codice", Unsigned};
constexpr FieldLayout kReaderId{2, 1, "ID reader", Unsigned};
constexpr std::string_view kChecksumName = "Checksum";
constexpr std::string_view kEndName = "Fine (CR LF)";
constexpr std::string_view kUncoveredName = "Dati non decodificati";

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Two upper-case digits per byte, high nibble first: bytes 0x0D 0x0A give "0D0A".
std::string HexText(std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0F];
    }
    return text;
}

std::size_t PayloadEnd(std::span<const std::uint8_t> frame)
{
    // The offset just past the payload, where the checksum starts. FrameFields decides how long
    // the payload is.
    return FrameFields::kPayloadOffset + FrameFields(frame).Payload().size();
}

// The bytes of the field that the frame holds: none unless all of them lie in the frame.
std::span<const std::uint8_t> FieldBytes(const FieldLayout& field, std::span<const std::uint8_t> frame, std::size_t end)
{
    // Size 0 means up to end: with end 20 and offset 3 that is 17 bytes, and none when offset is
    // at or past end.
    const std::size_t size = field.size == 0 ? (end > field.offset ? end - field.offset : 0) : field.size;
    // The test is size > end - offset rather than offset + size > end, so the sum cannot overflow.
    // A field only partly in range yields no bytes at all.
    if (field.offset > end || size > end - field.offset) return {};
    return frame.subspan(field.offset, size);
}

std::optional<std::uint32_t> BigEndian(std::span<const std::uint8_t> bytes)
{
    // More than four bytes would not fit 32 bits, so they read as no value. Bytes are taken most
    // significant first: 01 02 gives 258.
    if (bytes.empty() || bytes.size() > 4) return std::nullopt;
    std::uint32_t value = 0;
    for (const std::uint8_t byte : bytes) value = value << 8 | byte;
    return value;
}

void WriteNumber(FieldFormat format, std::uint32_t value, std::string& text);

std::string FormatValue(const FieldLayout& field, std::span<const std::uint8_t> bytes)
{
    std::string text;
    // A NotShown field still yields its raw bytes in hex here.
    if (field.format == Hex || field.format == NotShown) return HexText(bytes);
    if (field.format == Text) {
        // The text ends at the first zero byte, or at the field's end if there is none, and is
        // written through Latin1.
        const auto zero = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
        LineWriter(text).Latin1(std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::size_t>(zero - bytes.begin())));
        return text;
    }
    const std::optional<std::uint32_t> value = BigEndian(bytes);
    // Row never passes empty bytes, so this is reached for a numeric field longer than four bytes.
    if (!value) return std::string(LineWriter::kMissing);
    WriteNumber(field.format, *value, text);
    return text;
}

void WriteNumber(FieldFormat format, std::uint32_t value, std::string& text)
{
    // The one-byte formats use only the low byte of value.
    const auto byte = static_cast<std::uint8_t>(value);
    // The writer trims text to what it wrote when it goes, before text is handed back.
    LineWriter line(text);
    switch (format) {
        case Unsigned:
            line.Decimal(value);
            break;
        case Signed:
            // The 32 bits are reinterpreted as signed: FF FF FF FE shows -2.
            line.Decimal(static_cast<std::int32_t>(value));
            break;
        case Grouped:
            line.Grouped(value);
            break;
        case TwoDigits:
            line.TwoDigits(byte);
            break;
        case Outcome:
            line.Text(OutcomeText(byte));
            break;
        case ResendOutcome:
            // A byte of 9 is the resend's own end-of-procedure answer. Other bytes share
            // OutcomeText.
            line.Text(byte == 9 ? "Fine procedura!" : OutcomeText(byte));
            break;
        case GpsAnswer:
            line.Text(byte == 0 ? "GPS non ha risposto" : "GPS risposto ok");
            break;
        case ErrorType:
            // The number comes first, then a blank and its text: byte 3 gives "3 " followed by
            // ErrorTypeText(3).
            line.Decimal(byte).Text(" ").Text(ErrorTypeText(byte));
            break;
        case Sign:
            line.Sign(byte);
            break;
        case Tenths:
            line.Tenths(byte);
            break;
        // These write nothing. FreeMemory is written by FreeMemoryText, and Hex, Text and NotShown
        // are handled in FormatValue before this point.
        case FreeMemory:
        case Hex:
        case Text:
        case NotShown:
            break;
    }
}

// Libera of the free-memory reply: a count, or tenths of a percent of a large Totale.
std::string FreeMemoryText(std::span<const std::uint8_t> frame, std::uint32_t free)
{
    constexpr std::size_t kTotalAt = 3;
    constexpr std::uint32_t kLargestCountedTotal = 100000;
    // Totale is read again from the frame. If the frame lacks it, Libera is shown as a grouped
    // count.
    const auto total = FrameFields(frame).Unsigned32(kTotalAt);
    std::string text;
    // A Totale above 100000 turns Libera into tenths of a percent: a Libera of 523 shows as 52.3%.
    // At 100000 or below, Libera is grouped like Totale.
    if (total && *total > kLargestCountedTotal) {
        // As the decoded line: Libera in single precision, divided in double.
        LineWriter(text).OneDecimal(static_cast<float>(free) / 10.0).Text("%");
        return text;
    }
    WriteNumber(Grouped, free, text);
    return text;
}

FieldRow Row(const FieldLayout& field, std::span<const std::uint8_t> frame, std::size_t end)
{
    const std::span<const std::uint8_t> bytes = FieldBytes(field, frame, end);
    // bytes are non-empty here and hold the layout's four bytes, so BigEndian returns a value.
    if (field.format == FreeMemory && !bytes.empty())
        return {field.offset, bytes.size(), std::string(field.name), FreeMemoryText(frame, *BigEndian(bytes))};
    return {field.offset, bytes.size(), std::string(field.name),
            bytes.empty() ? std::string(LineWriter::kMissing) : FormatValue(field, bytes)};
}

}  // namespace

// Codes 80 and 90 share one layout, as do 83 and 85. Any other code gets the single outcome field
// when IsOutcomeReply accepts it, and an empty layout otherwise.
std::span<const FieldLayout> ReceivedFieldLayout(std::uint8_t code)
{
    switch (code) {
        case 80:
        case 90:
            return kPassingReport;
        case 81:
            return kStatusReport;
        case 83:
        case 85:
            return kTransponderReport;
        case 129:
            return kFirmwareReply;
        case 130:
            return kFreeMemoryReply;
        case 133:
            return kClockReply;
        case 137:
            return kPassingQueryReply;
        case 138:
            return kResendReply;
        case 182:
            return kSensitivityReply;
        case 183:
            return kGpsResetReply;
        case 255:
            return kErrorReply;
        default:
            return IsOutcomeReply(code) ? std::span<const FieldLayout>(kOutcomeReply) : std::span<const FieldLayout>();
    }
}

std::string FieldValueText(const FieldLayout& field, std::span<const std::uint8_t> frame)
{
    // Head fields are bounded by the whole frame and payload fields by the payload's end, so a
    // payload field never reads into the checksum.
    return Row(field, frame, field.offset < FrameFields::kPayloadOffset ? frame.size() : PayloadEnd(frame)).value;
}

std::vector<FieldRow> FrameFieldRows(std::span<const std::uint8_t> frame, std::span<const FieldLayout> payloadLayout)
{
    std::vector<FieldRow> rows;
    // The head rows are read against the whole frame, so a short frame shows missing only for the
    // head bytes it lacks.
    for (const FieldLayout& field : {kStartByte, kCode, kReaderId}) rows.push_back(Row(field, frame, frame.size()));

    const std::size_t payloadEnd = PayloadEnd(frame);
    // covered is the first payload byte that no row has shown yet.
    std::size_t covered = FrameFields::kPayloadOffset;
    // Adds one hex row for the bytes from covered up to until, clipped to the payload's end. It
    // adds nothing when there is no gap or the next field starts inside what is already covered.
    const auto addUncovered = [&](std::size_t until) {
        until = std::min(until, payloadEnd);
        if (covered >= until) return;
        rows.push_back(
            {covered, until - covered, std::string(kUncoveredName), HexText(frame.subspan(covered, until - covered))});
        covered = until;
    };
    for (const FieldLayout& field : payloadLayout) {
        addUncovered(field.offset);
        FieldRow row = Row(field, frame, payloadEnd);
        // A field the frame holds only in part comes back with size 0, so covered stays put and
        // its bytes appear in a later undecoded row. Taking the maximum keeps an overlapping field
        // from moving covered back.
        covered = std::max(covered, row.offset + row.size);
        rows.push_back(std::move(row));
    }
    // Shows any payload bytes after the last layout field.
    addUncovered(payloadEnd);

    // The checksum and CR LF rows are added only when the frame has room for a trailer. They sit
    // right after the payload: with payloadEnd 20, the checksum takes 20 to 23 and CR LF takes 24
    // and 25.
    if (frame.size() >= FrameFields::kPayloadOffset + FrameFields::kTrailerLength) {
        const auto checksumAt = static_cast<std::uint16_t>(payloadEnd);
        // The checksum is shown as a signed 32-bit number, read against the whole frame.
        rows.push_back(Row(FieldLayout{checksumAt, 4, kChecksumName, Signed}, frame, frame.size()));
        rows.push_back(
            Row(FieldLayout{static_cast<std::uint16_t>(payloadEnd + 4), 2, kEndName, Hex}, frame, frame.size()));
    }
    return rows;
}

}  // namespace orvek
