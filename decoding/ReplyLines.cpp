/*
 * Turns a reply frame into one log line. WriteReply switches on the frame's code to a writer for
 * each reply with fields of its own. Any other code is looked up in kOutcomeReplies, whose replies
 * carry only a result byte at offset 3, and a code found in neither writes nothing. Every writer
 * starts with WriteHead's label and reader ID, except the error reply, which writes its own head.
 * Values go through LineWriter, so a field the frame lacks prints as kMissing, and markup goes
 * through Tag, so it drops out for plain text.
 */
#include "decoding/Markup.h"
#include "decoding/MessageLines.h"

#include <algorithm>
#include <array>
#include <optional>

namespace orvek {

namespace {

// Indexed by the error reply's type byte: index 0 is an empty text, and ErrorTypeText gives an
// empty text for any type of 7 or more.
constexpr std::array<std::string_view, 7> kErrorTypeTexts = {
    "",
    "Checksum errato",
    "ID messaggio sconosciuto",
    "Lunghezza messaggio errata",
    "Comando non valido",
    "Valore parametro fuori range",
    "Formato pacchetto non valido",
};

// A reply code and the label its line starts with.
struct OutcomeReply {
    std::uint8_t code;
    std::string_view label;
};

// Replies whose only field is the result byte.
constexpr std::array<OutcomeReply, 19> kOutcomeReplies = {{
    {131, "(3)Imposta orario"},          {132, "(4)Imposta Beep"},
    {134, "(6)Imposta Identificativo"},  {135, "(7)Reset timer"},
    {136, "(8)Reset memoria"},           {139, "(11)Invio automatico"},
    {140, "(12)Stop invio automatico"},  {141, "(13)Imposta ridondanze"},
    {142, "(14)Imposta tempo rilascio"}, {144, "(16)Start sessione"},
    {145, "(17)Stop sessione"},          {146, "(18)Imposta parametri fotocellula"},
    {147, "(19)Imposta modalità"},       {148, "(20)Imposta invio contatto transponder"},
    {178, "(50)Commitment cache"},       {179, "(51)Imposta autostart"},
    {181, "(53)Imposta sensibilità"},    {226, "(98)Configura hardware"},
    {227, "(98)Tipo protocollo"},
}};

// The result text, or kMissing when the frame does not hold the result byte.
std::string_view OutcomeOrMissing(std::optional<std::uint8_t> result)
{
    return result ? OutcomeText(*result) : LineWriter::kMissing;
}

// Appends "  Comando:" and the text between bold tags; with tags left out, only "  Comando:" and
// the text remain.
void WriteCommandResult(LineWriter& line, std::string_view text)
{
    line.Text("  Comando:").Tag(markup::kBold).Text(text).Tag(markup::kBoldEnd);
}

// Reply 130: an unsigned 32-bit total at offset 3 and an unsigned 32-bit free amount at offset 7.
void WriteFreeMemory(const FrameFields& fields, LineWriter& line)
{
    const auto total = fields.Unsigned32(3);
    const auto free = fields.Unsigned32(7);
    WriteHead(line, "(2)Memoria Libera", fields.ReaderId());
    line.Text("  Totale:").Tag(markup::kBold).Grouped(total).Tag(markup::kBoldEnd).Text("  Libera:").Tag(markup::kBold);
    // Large memories report Libera in tenths of a percent. The reader's own arithmetic takes
    // Libera in single precision and divides it in double.
    if (total && *total >= 100001) {
        // Example: total 200000 and free 1234 give 1234 / 10.0 = 123.4, printed "123.4%". A
        // missing free prints kMissing followed by "%". A total of 100000 or less, or a missing
        // one, takes the other branch: 65536 prints "65'536".
        std::optional<double> percent;
        if (free) percent = static_cast<float>(*free) / 10.0;
        line.OneDecimal(percent).Text("%").Tag(markup::kBoldEnd);
    } else {
        line.Grouped(free).Tag(markup::kBoldEnd);
    }
}

// Clock reply 133: the date at offsets 3 to 5, the time at 7 to 9, and the byte at 6 between them,
// written last as "Sett:".
void WriteClock(const FrameFields& fields, LineWriter& line)
{
    WriteHead(line, "(5)Leggi orario", fields.ReaderId());
    WriteDateAndTime(fields, line, 3, 7);
    line.Text("  Sett:").Tag(markup::kBold).Decimal(fields.Byte(6)).Tag(markup::kBoldEnd);
}

// Reply 137: a 16-bit count at offset 3, then two signed 32-bit numbers at offsets 5 and 9.
void WritePassingQuery(const FrameFields& fields, LineWriter& line)
{
    WriteHead(line, "(9)Interroga transiti", fields.ReaderId());
    line.Text("  Num:")
        .Tag(markup::kBold)
        .Decimal(fields.Unsigned16(3))
        .Tag(markup::kBoldEnd)
        .Text("  Prog.Da:")
        .Tag(markup::kBold)
        .Decimal(fields.Signed32(5))
        .Tag(markup::kBoldEnd)
        .Text("  Prog.A:")
        .Tag(markup::kBold)
        .Decimal(fields.Signed32(9))
        .Tag(markup::kBoldEnd);
}

void WriteResend(const FrameFields& fields, LineWriter& line)
{
    // A result byte of 9 gets its own text, so 9 never prints as "NON eseguito". A missing byte
    // compares unequal to 9 and prints kMissing through WriteCommandResult.
    constexpr std::uint8_t kResendFinished = 9;
    const auto result = fields.Byte(3);
    WriteHead(line, "(10)Rimanda passaggio", fields.ReaderId());
    if (result == kResendFinished)
        line.Text("  ").Tag(markup::kBold).Text("Fine procedura!").Tag(markup::kBoldEnd);
    else
        WriteCommandResult(line, OutcomeOrMissing(result));
}

void WriteSensitivity(const FrameFields& fields, LineWriter& line)
{
    // The two single bytes at offsets 3 and 4, written as plain decimals.
    WriteHead(line, "(54)Consulta sensibilità", fields.ReaderId());
    line.Text("  Booster:")
        .Tag(markup::kBold)
        .Decimal(fields.Byte(3))
        .Tag(markup::kBoldEnd)
        .Text("  Livello:")
        .Tag(markup::kBold)
        .Decimal(fields.Byte(4))
        .Tag(markup::kBoldEnd);
}

void WriteGpsReset(const FrameFields& fields, LineWriter& line)
{
    const auto answered = fields.Byte(3);
    WriteHead(line, "(55)Reset GPS", fields.ReaderId());
    // Here, unlike OutcomeText, a byte of 0 is the negative answer and any other value the
    // positive one.
    if (!answered)
        WriteCommandResult(line, LineWriter::kMissing);
    else
        WriteCommandResult(line, *answered == 0 ? "GPS non ha risposto" : "GPS risposto ok");
}

void WriteError(const FrameFields& fields, LineWriter& line)
{
    // Error reply 255: the code it refers to at offset 3, the error type at 4, the parameter at 5.
    const auto type = fields.Byte(4);
    // A missing type prints kMissing for the number and no text after it. A type past the table,
    // say 9, prints "9 " with an empty text, so the line keeps the space.
    const std::string_view typeText = type ? ErrorTypeText(*type) : "";
    line.Text("ERRORE!!  ID(")
        .Decimal(fields.ReaderId())
        .Text(")  Comando:")
        .Tag(markup::kBold)
        .Text("\"")
        .Decimal(fields.Byte(3))
        .Text("\"")
        .Tag(markup::kBoldEnd)
        .Text("  Tipo:")
        .Tag(markup::kBold)
        .Decimal(type)
        .Text(" ")
        .Text(typeText)
        .Tag(markup::kBoldEnd)
        .Text("  Parametro:")
        .Tag(markup::kBold)
        .Decimal(fields.Byte(5))
        .Tag(markup::kBoldEnd);
}

}  // namespace

std::string_view ErrorTypeText(std::uint8_t type) { return type < kErrorTypeTexts.size() ? kErrorTypeTexts[type] : ""; }

bool IsOutcomeReply(std::uint8_t code)
{
    // A linear search over the table. Codes handled by WriteReply's switch are not in it, so they
    // count as no outcome reply.
    return std::any_of(kOutcomeReplies.begin(), kOutcomeReplies.end(),
                       [&](const OutcomeReply& entry) { return entry.code == code; });
}

std::string_view OutcomeText(std::uint8_t result) { return result == 0 ? "Eseguito" : "NON eseguito"; }

void WriteHead(LineWriter& line, std::string_view label, std::uint8_t readerId)
{
    // Label in kLabelColour and "ID(n)" in kIdColour, each closed by kFontEnd. readerId is a plain
    // byte here, so this part never prints kMissing.
    line.Tag(markup::kLabelColour)
        .Text(label)
        .Tag(markup::kFontEnd)
        .Text(" ")
        .Tag(markup::kIdColour)
        .Text("ID(")
        .Decimal(readerId)
        .Text(")")
        .Tag(markup::kFontEnd);
}

void WriteDateAndTime(const FrameFields& fields, LineWriter& line, std::size_t dateAt, std::size_t timeAt)
{
    // Each byte is padded to two digits: a year byte of 5 prints "05", and a byte of 100 or more
    // prints all its digits. A missing byte prints kMissing, keeping the separators around it.
    line.Text("  data(aa-mm-gg):")
        .Tag(markup::kBold)
        .TwoDigits(fields.Byte(dateAt))
        .Text("-")
        .TwoDigits(fields.Byte(dateAt + 1))
        .Text("-")
        .TwoDigits(fields.Byte(dateAt + 2))
        .Tag(markup::kBoldEnd)
        .Text("  ora(hh.mm.ss):")
        .Tag(markup::kBold)
        .TwoDigits(fields.Byte(timeAt))
        .Text(".")
        .TwoDigits(fields.Byte(timeAt + 1))
        .Text(".")
        .TwoDigits(fields.Byte(timeAt + 2))
        .Tag(markup::kBoldEnd);
}

void WriteReply(const FrameFields& fields, LineWriter& line)
{
    // The switch is tried first; its codes are absent from kOutcomeReplies, so the table lookup
    // below is reached only for the rest.
    switch (fields.Code()) {
        case 130:
            WriteFreeMemory(fields, line);
            return;
        case 133:
            WriteClock(fields, line);
            return;
        case 137:
            WritePassingQuery(fields, line);
            return;
        case 138:
            WriteResend(fields, line);
            return;
        case 182:
            WriteSensitivity(fields, line);
            return;
        case 183:
            WriteGpsReset(fields, line);
            return;
        case 255:
            WriteError(fields, line);
            return;
        default:
            break;
    }
    const auto reply = std::find_if(kOutcomeReplies.begin(), kOutcomeReplies.end(),
                                    [&](const OutcomeReply& entry) { return entry.code == fields.Code(); });
    // A code in neither the switch nor the table, for example 128, leaves the line as it was.
    if (reply == kOutcomeReplies.end()) return;
    WriteHead(line, reply->label, fields.ReaderId());
    WriteCommandResult(line, OutcomeOrMissing(fields.Byte(3)));
}

}  // namespace orvek
